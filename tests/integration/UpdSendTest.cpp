// `upd --send` against the stand: the UPD uploaded to EDO Lite and signed over the bytes EDO Lite
// stores (the stand keeps its own copy, different from the upload); drafts and refusals.
#include "EdoStandEnv.h"

#include <gtest/gtest.h>

namespace {

// Builds on EdoStandEnv, whose setup callback stores the suggestion-service key in the session's
// secrets before any run.
struct SendEnv : EdoStandEnv
{
    QString file = dir.filePath("codes.csv");

    SendEnv()
        : EdoStandEnv(
              [](gismt::GisSession& session) { session.secrets().write(net::kDadataApiKey, "test-key"); })
    {
        IniFile ini(paths.iniFile());
        // The seller's requisites go under kInn, the owner's section.
        const QList<QPair<const char*, const char*>> seller = {
            {"full_name", "ООО \"Тест\""}, {"full_adress", "125009, г Москва, ул Тверская, д 7"},
            {"kpp", "770701001"},          {"postal_code", "125009"},
            {"region_code", "77"},         {"region", "г Москва"},
            {"street", "ул Тверская"},     {"house", "7"},
            {"Surname", "Иванов"}};
        for (const auto& [k, v] : seller)
            ini.writeString(kInn, QString::fromUtf8(k), QString::fromUtf8(v));
        // Codes as an account export lists them; their status comes from the stand.
        testutil::writeAll(file, "0104600000000017215abc001\r\n0104600000000017215abc002\r\n");
    }
    // The buyer INN and document number are fixed, the test's options go in the middle, and the
    // code file comes last.
    testutil::RunResult upd(const QStringList& args)
    {
        return verb(QStringList{"upd", "--buyer-inn", "7720123457", "--number", "15"} + args +
                    QStringList{file});
    }
    // Looks the document id up in the stand's list of outgoing documents. The test asserts the
    // result is not empty before using it.
    QJsonObject stored(const QString& id) { return listed("/control/edo/outgoing", id); }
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
    // On success, stdout carries the id of the uploaded document.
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
        // Detached verification: -content supplies the stored bytes, -binary keeps line endings
        // untouched, and -purpose any skips the certificate purpose check. Exit code 0 means the
        // signature matched.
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
    // A draft is stored with status 0, while the signed upload in the previous test has status 1.
    EXPECT_EQ(s.stored(QString::fromUtf8(draft.out).trimmed()).value("status").toInt(), 0);
    EXPECT_TRUE(draft.err.contains("Черновик УПД успешно сохранен в ЭДО лайт"));

    // The fault hits only the upload path and is cleared right after the run, so later steps are
    // unaffected.
    s.shared.stand.fault(R"({"path": "/edo/api/v1/outgoing-documents", "status": 400,
                             "body": "[{\"err_message\":\"Неверный формат файла\"}]"})");
    const auto refused = s.upd({"--send"});
    s.shared.stand.clearFaults();
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.isEmpty());
    // The expected stderr pairs the status code with the err_message of the first element in the
    // answer array.
    EXPECT_TRUE(QString::fromUtf8(refused.err).contains("Ошибка (400)! Неверный формат файла\r\n"))
        << refused.err.toStdString();
}

TEST(UpdSend, OwnEdoIdIsFoundAndStored)
{
    SendEnv s;
    ASSERT_TRUE(s.shared.ok);
    // The secrets path stays set for both edo-id runs.
    qputenv("TARVENKOL_SECRETS", s.dir.filePath("secrets.json").toUtf8());
    const auto found = testutil::run({"--data-dir", s.dir.path(), "edo-id"});
    // Switches the owner to an INN the stand serves through another operator, so the second lookup
    // must fail.
    IniFile(s.paths.iniFile()).writeString("Ovner", "INN", "7810001238"); // another operator's client
    const auto missing = testutil::run({"--data-dir", s.dir.path(), "edo-id"});
    qunsetenv("TARVENKOL_SECRETS");
    ASSERT_EQ(found.exitCode, 0) << found.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(found.out), "2LT-7707083893-770701001-202401010000000000002\n");
    EXPECT_EQ(IniFile(s.paths.iniFile()).readString("7707083893", "EDO_ID"),
              "2LT-7707083893-770701001-202401010000000000002");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    // The failed lookup stores no EDO_ID for the second INN.
    EXPECT_TRUE(IniFile(s.paths.iniFile()).readString("7810001238", "EDO_ID").isEmpty());
}
