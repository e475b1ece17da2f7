#pragma once
// A program folder signed in to the stand as participant 7707083893 (remembered certificate,
// access token in the secret store), for the verbs that talk to EDO Lite.
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/IniFile.h"
#include "doubles/ScriptedDialogs.h"
#include "gismt/GisSession.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"
#include "support/GisStand.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

struct EdoStandEnv
{
    static inline const QString kInn = QStringLiteral("7707083893");
    testutil::GisStandShared& shared = testutil::GisStandShared::instance();
    QTemporaryDir dir;
    AppPaths paths{dir.path()};

    // more: further secrets written with the session that holds the token.
    explicit EdoStandEnv(const std::function<void(gismt::GisSession&)>& more = {})
    {
        shared.stand.writeHosts(paths.iniFile());
        IniFile ini(paths.iniFile());
        ini.writeString("Ovner", "INN", kInn);
        ini.writeString("Ovner", "Person", "Иванов Иван Иванович");
        ini.writeString("CRPT", "TG", "0");
        ini.writeString("CRPT", "ThumbPrint", shared.thumbprint);
        ini.writeString(kInn, "Post", "Директор");
        QDir().mkpath(dir.filePath("certs"));
        for (const QString& f : QDir(shared.certFolder).entryList(QDir::Files))
            QFile::copy(QDir(shared.certFolder).filePath(f), dir.filePath("certs/" + f));
        SystemClock clock;
        ScriptedDialogs dialogs;
        net::Network net(paths, clock, std::make_unique<net::FileSecretStore>(dir.filePath("secrets.json")));
        CertificateStore certs(dir.filePath("certs"), dialogs);
        gismt::GisSession session(net, certs, dialogs, clock);
        const net::ApiResult r = shared.stand.control("POST", "/control/token",
                                                      QStringLiteral(R"({"inn":"%1"})").arg(kInn).toUtf8());
        session.holdToken(QJsonDocument::fromJson(r.body.toUtf8()).object().value("token").toString(), true);
        if (more)
            more(session);
        shared.stand.clearFaults();
    }
    // The verb run with this folder and its secret store.
    testutil::RunResult verb(const QStringList& args)
    {
        qputenv("TARVENKOL_SECRETS", dir.filePath("secrets.json").toUtf8());
        const testutil::RunResult r = testutil::run(QStringList{"--data-dir", dir.path()} + args);
        qunsetenv("TARVENKOL_SECRETS");
        return r;
    }
    // One document of a /control listing {"documents": [...]} by its id.
    QJsonObject listed(const QString& controlPath, const QString& id)
    {
        const net::ApiResult r = shared.stand.control("GET", controlPath);
        for (const QJsonValue& v :
             QJsonDocument::fromJson(r.body.toUtf8()).object().value("documents").toArray())
            if (v.toObject().value("id").toString() == id)
                return v.toObject();
        return {};
    }
};
