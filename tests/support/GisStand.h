#pragma once
// A GIS MT session against a stand of its own that trusts a signing CA: the program folder
// with Tarvenkol.ini (Hosts, participant, product group, remembered certificate), a certificate
// folder with a participant certificate, and an access token held in the session.
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/IniFile.h"
#include "doubles/ManualClock.h"
#include "doubles/ScriptedDialogs.h"
#include "gismt/GisSession.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"
#include "support/Stand.h"
#include "support/TestCertificates.h"
#include "support/TestUtil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace testutil {

inline const QString kParticipantInn = QStringLiteral("7700000000");

// An EC signing CA and a participant certificate with its key, written as ca.crt and
// participant.crt/.key into folder. Returns the participant's thumbprint.
inline QString makeSigningCertificates(const QString& folder, const QString& caFile,
                                       const QString& inn = kParticipantInn)
{
    QDir().mkpath(folder);
    const testcert::Cert ca = testcert::make({{"CN", QStringLiteral("Тестовый УЦ")}}, -1, 365, nullptr, true);
    const testcert::Cert participant =
        testcert::make({{"CN", QStringLiteral("ООО \"Ромашка\"")}, {"1.2.643.100.4", inn}}, -1, 365, &ca);
    writeAll(caFile, testcert::certPem(ca));
    writeAll(QDir(folder).filePath("ca.crt"), testcert::certPem(ca));
    writeAll(QDir(folder).filePath("participant.crt"), testcert::certPem(participant));
    writeAll(QDir(folder).filePath("participant.key"), testcert::keyPem(participant));
    return QString::fromLatin1(
        QCryptographicHash::hash(testcert::certDer(participant), QCryptographicHash::Sha1).toHex().toUpper());
}

// One stand trusting the TLS CA and a signing CA, shared by the tests of a binary.
struct GisStandShared
{
    QTemporaryDir dir;
    TestCerts tls;
    QString signingCa;
    QString certFolder;
    QString thumbprint;
    StandProcess stand;
    bool ok = false;

    // The participant certificate carries inn.
    explicit GisStandShared(const QString& inn = kParticipantInn)
    {
        tls = makeTestCerts(dir.filePath(QStringLiteral("tls")));
        signingCa = dir.filePath(QStringLiteral("signing-ca.pem"));
        certFolder = dir.filePath(QStringLiteral("certs"));
        thumbprint = makeSigningCertificates(certFolder, signingCa, inn);
        ok = tls.ok && stand.start(tls, {}, {tls.caCert, signingCa});
    }
    static GisStandShared& instance()
    {
        static GisStandShared s;
        return s;
    }
};

// A program folder and a session signed in with a token of the stand.
struct GisSessionEnv
{
    explicit GisSessionEnv(StandProcess& stand, const QString& certFolder, const QString& thumbprint,
                           int timeoutSec = 90, const QString& group = QStringLiteral("0"),
                           const QString& inn = kParticipantInn)
        : stand(stand), paths(dir.path()), inn(inn)
    {
        stand.writeHosts(paths.iniFile(), timeoutSec);
        IniFile ini(paths.iniFile());
        ini.writeString(QStringLiteral("Ovner"), QStringLiteral("INN"), inn);
        ini.writeString(QStringLiteral("CRPT"), QStringLiteral("TG"), group);
        ini.writeString(QStringLiteral("CRPT"), QStringLiteral("ThumbPrint"), thumbprint);
        net = std::make_unique<net::Network>(
            paths, clock,
            std::make_unique<net::FileSecretStore>(dir.filePath(QStringLiteral("secrets/s.json"))));
        certificates = std::make_unique<CertificateStore>(certFolder, dialogs);
        session = std::make_unique<gismt::GisSession>(*net, *certificates, dialogs, clock);
        session->holdToken(token(), false);
    }

    QString token()
    {
        const net::ApiResult r = stand.control(QStringLiteral("POST"), QStringLiteral("/control/token"),
                                               QStringLiteral("{\"inn\":\"%1\"}").arg(inn).toUtf8());
        return QJsonDocument::fromJson(r.body.toUtf8()).object().value(QStringLiteral("token")).toString();
    }
    void control(const QString& path, const QJsonObject& body)
    {
        stand.control(QStringLiteral("POST"), path, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    // The journal entries whose path starts with prefix.
    QJsonArray requests(const QString& prefix)
    {
        QJsonArray out;
        for (const QJsonValue& v : stand.journal())
            if (v.toObject().value(QStringLiteral("path")).toString().startsWith(prefix))
                out.append(v);
        return out;
    }

    StandProcess& stand;
    QTemporaryDir dir;
    AppPaths paths;
    QString inn;
    ManualClock clock{QDateTime::currentDateTime()};
    ScriptedDialogs dialogs;
    std::unique_ptr<net::Network> net;
    std::unique_ptr<CertificateStore> certificates;
    std::unique_ptr<gismt::GisSession> session;
};

// Clears what an earlier test left in the stand.
inline void resetDocumentStand(StandProcess& stand)
{
    stand.clearFaults();
    stand.clearJournal();
    stand.control(QStringLiteral("DELETE"), QStringLiteral("/control/documents"));
}

} // namespace testutil
