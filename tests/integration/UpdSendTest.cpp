// `upd --send` against the stand: the UPD uploaded to EDO Lite and signed over the bytes EDO Lite
// stores (the stand keeps its own copy, different from the upload); drafts and refusals.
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
#include <gtest/gtest.h>

namespace {

struct SendEnv
{
    testutil::GisStandShared& shared = testutil::GisStandShared::instance();
    QTemporaryDir dir;
    AppPaths paths{dir.path()};
    QString file = dir.filePath("codes.csv");

    SendEnv()
    {
        shared.stand.writeHosts(paths.iniFile());
        IniFile ini(paths.iniFile());
        ini.writeString("Ovner", "INN", "7707083893");
        ini.writeString("Ovner", "Person", "Иванов Иван Иванович");
        ini.writeString("CRPT", "TG", "0");
        ini.writeString("CRPT", "ThumbPrint", shared.thumbprint);
        ini.writeString("7707083893", "Post", "Директор");
        const QList<QPair<const char*, const char*>> seller = {
            {"full_name", "ООО \"Тест\""}, {"full_adress", "125009, г Москва, ул Тверская, д 7"},
            {"kpp", "770701001"},          {"postal_code", "125009"},
            {"region_code", "77"},         {"region", "г Москва"},
            {"street", "ул Тверская"},     {"house", "7"},
            {"Surname", "Иванов"}};
        for (const auto& [k, v] : seller)
            ini.writeString("7707083893", QString::fromUtf8(k), QString::fromUtf8(v));
        QDir().mkpath(dir.filePath("certs"));
        for (const QString& f : QDir(shared.certFolder).entryList(QDir::Files))
            QFile::copy(QDir(shared.certFolder).filePath(f), dir.filePath("certs/" + f));
        SystemClock clock;
        ScriptedDialogs dialogs;
        net::Network net(paths, clock, std::make_unique<net::FileSecretStore>(dir.filePath("secrets.json")));
        CertificateStore certs(dir.filePath("certs"), dialogs);
        gismt::GisSession session(net, certs, dialogs, clock);
        const net::ApiResult r = shared.stand.control("POST", "/control/token", R"({"inn":"7707083893"})");
        session.holdToken(QJsonDocument::fromJson(r.body.toUtf8()).object().value("token").toString(), true);
        session.secrets().write(net::kDadataApiKey, "test-key");
        shared.stand.clearFaults();
        // Codes as an account export lists them; their status comes from the stand.
        testutil::writeAll(file, "0104600000000017215abc001\r\n0104600000000017215abc002\r\n");
    }
    testutil::RunResult upd(const QStringList& args)
    {
        qputenv("TARVENKOL_SECRETS", dir.filePath("secrets.json").toUtf8());
        const testutil::RunResult r = testutil::run(
            QStringList{"--data-dir", dir.path(), "upd", "--buyer-inn", "7720123457", "--number", "15"} +
            args + QStringList{file});
        qunsetenv("TARVENKOL_SECRETS");
        return r;
    }
    QJsonObject stored(const QString& id)
    {
        const net::ApiResult r = shared.stand.control("GET", "/control/edo/outgoing");
        for (const QJsonValue& v :
             QJsonDocument::fromJson(r.body.toUtf8()).object().value("documents").toArray())
            if (v.toObject().value("id").toString() == id)
                return v.toObject();
        return {};
    }
};

} // namespace

TEST(UpdSend, SignsTheContentEdoLiteStores)
{
    SendEnv s;
    ASSERT_TRUE(s.shared.ok);
    // The code file is an account export without statuses: the check runs against the stand.
    s.shared.stand.control("POST", "/control/codes",
                           R"({"codes": [{"cis": "0104600000000017215abc001", "gtin": "04600000000017",
                                          "status": "INTRODUCED", "productName": "Сигареты", "packageType": "UNIT"},
                                         {"cis": "0104600000000017215abc002", "gtin": "04600000000017",
                                          "status": "INTRODUCED", "productName": "Сигареты", "packageType": "UNIT"}]})");
    const auto r = s.upd({"--send", "--all-price", "10"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString id = QString::fromUtf8(r.out).trimmed();
    const QJsonObject doc = s.stored(id);
    ASSERT_FALSE(doc.isEmpty()) << id.toStdString();
    EXPECT_EQ(doc.value("status").toInt(), 1); // the stand checked the signature over its own copy
    EXPECT_TRUE(doc.value("fileName").toString().startsWith("ON_NSCHFDOPPR_2LT-7720123457-"));
    EXPECT_TRUE(r.err.contains("Документ отгрузки успешно подписан и отправлен по ЭДО"));

    if (testutil::haveProgram("openssl")) {
        // The signature verifies over the stored content, without the content inside it.
        testutil::writeAll(s.dir.filePath("content.xml"),
                           QByteArray::fromBase64(doc.value("content").toString().toLatin1()));
        testutil::writeAll(s.dir.filePath("sig.p7s"),
                           QByteArray::fromBase64(doc.value("signature").toString().toLatin1()));
        const auto v =
            testutil::run({"cms", "-verify", "-binary", "-inform", "DER", "-in", s.dir.filePath("sig.p7s"),
                           "-content", s.dir.filePath("content.xml"), "-CAfile", s.shared.signingCa,
                           "-purpose", "any", "-out", s.dir.filePath("out.bin")},
                          "openssl");
        EXPECT_EQ(v.exitCode, 0) << v.err.toStdString();
    }
}

TEST(UpdSend, DraftsStayUnsignedAndRefusalsNameTheError)
{
    SendEnv s;
    ASSERT_TRUE(s.shared.ok);
    s.shared.stand.control("POST", "/control/codes",
                           R"({"codes": [{"cis": "0104600000000017215abc001", "gtin": "04600000000017",
                                          "status": "INTRODUCED", "productName": "Сигареты", "packageType": "UNIT"},
                                         {"cis": "0104600000000017215abc002", "gtin": "04600000000017",
                                          "status": "INTRODUCED", "productName": "Сигареты", "packageType": "UNIT"}]})");
    const auto draft = s.upd({"--send", "--edo-draft"});
    ASSERT_EQ(draft.exitCode, 0) << draft.err.toStdString();
    EXPECT_EQ(s.stored(QString::fromUtf8(draft.out).trimmed()).value("status").toInt(), 0);
    EXPECT_TRUE(draft.err.contains("Черновик УПД успешно сохранен в ЭДО лайт"));

    s.shared.stand.fault(R"({"path": "/edo/api/v1/outgoing-documents", "status": 400,
                             "body": "[{\"err_message\":\"Неверный формат файла\"}]"})");
    const auto refused = s.upd({"--send"});
    s.shared.stand.clearFaults();
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(refused.err).contains("Ошибка (400)! Неверный формат файла\r\n"))
        << refused.err.toStdString();
}

TEST(UpdSend, OwnEdoIdIsFoundAndStored)
{
    SendEnv s;
    ASSERT_TRUE(s.shared.ok);
    qputenv("TARVENKOL_SECRETS", s.dir.filePath("secrets.json").toUtf8());
    const auto found = testutil::run({"--data-dir", s.dir.path(), "edo-id"});
    IniFile(s.paths.iniFile()).writeString("Ovner", "INN", "7810001238"); // another operator's client
    const auto missing = testutil::run({"--data-dir", s.dir.path(), "edo-id"});
    qunsetenv("TARVENKOL_SECRETS");
    ASSERT_EQ(found.exitCode, 0) << found.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(found.out), "2LT-7707083893-770701001-202401010000000000002\n");
    EXPECT_EQ(IniFile(s.paths.iniFile()).readString("7707083893", "EDO_ID"),
              "2LT-7707083893-770701001-202401010000000000002");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_TRUE(IniFile(s.paths.iniFile()).readString("7810001238", "EDO_ID").isEmpty());
}
