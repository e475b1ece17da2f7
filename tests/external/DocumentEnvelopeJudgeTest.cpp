// A document sent in the True API envelope, judged by OpenSSL's cms tool with the gost engine:
// the detached signature verifies over the decoded product_document, which is the UTF-8 body.
// The send-doc verb takes the same road from the command line.
#include "gismt/DocumentApi.h"
#include "gismt/DocumentQueries.h"
#include "signature/Signer.h"
#include "support/GisStand.h"
#include "support/GostTools.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using testutil::readAll;
using testutil::writeAll;

namespace {

using Tool = testutil::RunResult;
using testutil::runWithOpensslConf;

// Checks from outside that documents sent in the True API envelope carry a detached GOST signature
// that OpenSSL's cms tool verifies over the exact decoded product_document bytes. The fixture
// skips when the gost engine or openssl is missing, makes a GOST certificate pair with a shell
// script, starts the stand over TLS with two trusted certificates, and takes the thumbprint of the
// one stored certificate. Each test drives either CreateDocTrueApi or the command-line send-doc
// verb against the stand and then reads what was actually sent from the stand's journal through
// lastEnvelope. The send-doc tests also pin the exit codes: 0 with three message lines on success,
// 1 for a missing argument or a refusal, 2 when the creation answer comes too late.
class GostDocuments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString reason;
        if (!Signer::loadGostEngine(&reason) || !testutil::haveProgram("openssl"))
            GTEST_SKIP() << "gost engine or openssl missing: " << reason.toStdString();
        // The same OpenSSL configuration, which brings in the gost engine, is used both for making
        // the certificates and for verifying, so both steps see the same algorithms.
        conf = testutil::writeGostOpensslConf(dir.filePath("openssl.cnf"));
        certs = dir.filePath("program/certs");
        const QString script = testutil::fixture("../../scripts/make-gost-cert.sh");
        const Tool made = runWithOpensslConf("sh", {script, certs, "Пароль 1"}, conf);
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        // The pair alone: its key opens without a password.
        QFile::remove(QDir(certs).filePath("participant.pfx"));
        caFile = QDir(certs).filePath("ca.crt");

        tls = testutil::makeTestCerts(dir.filePath("tls"));
        ASSERT_TRUE(tls.ok);
        ASSERT_TRUE(stand.start(tls, {}, {tls.caCert, caFile}));
        ScriptedDialogs dialogs;
        CertificateStore store(certs, dialogs);
        const QList<StoredCertificate> list = store.certificates();
        // Exactly one certificate must remain once the pfx is gone; its thumbprint is what the
        // session and the ini file select later.
        ASSERT_EQ(list.size(), 1);
        thumbprint = list[0].thumbprint;
    }

    Tool verify(const QString& sig, const QString& content)
    {
        // -binary keeps the content bytes unconverted so the UTF-8 body is compared exactly,
        // -content supplies the detached data, and -purpose any lets the test certificate pass
        // whatever its key usage.
        return runWithOpensslConf("openssl",
                                  {"cms", "-verify", "-binary", "-inform", "DER", "-in", sig, "-content",
                                   content, "-CAfile", caFile, "-purpose", "any"},
                                  conf);
    }

    QTemporaryDir dir;
    QString conf, certs, caFile, thumbprint;
    testutil::TestCerts tls;
    testutil::StandProcess stand;
};

// Scans the whole journal and keeps the last create request, so with several sends the newest
// envelope wins; with none it returns an empty object, whose fields decode to empty bytes.
QJsonObject lastEnvelope(testutil::StandProcess& stand)
{
    // Stays empty when no create request was journalled.
    QJsonObject found;
    for (const QJsonValue& v : stand.journal())
        if (v.toObject().value("path").toString() == "/gismt/api/v3/true-api/lk/documents/create")
            found = QJsonDocument::fromJson(v.toObject().value("body").toString().toUtf8()).object();
    return found;
}

} // namespace

TEST_F(GostDocuments, EnvelopeSignatureVerifiesOverTheDecodedDocument)
{
    testutil::GisSessionEnv env(stand, certs, thumbprint);
    // The comment holds Cyrillic letters, guillemets and a numero sign, so any re-encoding between
    // the body and the envelope would change the signed bytes.
    const QByteArray body =
        QStringLiteral("{\"participant_inn\":\"7700000000\",\"production_type\":\"OWN_PRODUCTION\","
                       "\"comment\":\"Сигареты «Ромашка», партия №7\"}")
            .toUtf8();
    const gismt::CreatedDocument r = gismt::CreateDocTrueApi(*env.session, body, "LP_INTRODUCE_GOODS");
    ASSERT_TRUE(r.created()) << env.dialogs.lastText().toStdString();
    EXPECT_EQ(r.docStatus, "CHECKED_OK"); // the stand's own check agrees

    const QJsonObject envelope = lastEnvelope(stand);
    const QByteArray document =
        QByteArray::fromBase64(envelope.value("product_document").toString().toLatin1());
    EXPECT_EQ(document, body); // Base64 of the UTF-8 bytes, nothing else
    writeAll(dir.filePath("document.json"), document);
    writeAll(dir.filePath("signature.p7s"),
             QByteArray::fromBase64(envelope.value("signature").toString().toLatin1()));

    const Tool ok = verify(dir.filePath("signature.p7s"), dir.filePath("document.json"));
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    // cms -verify writes the verified content to standard output, so it must equal the original
    // body byte for byte.
    EXPECT_EQ(ok.out, body);

    // The same signature does not cover other bytes (the body with a character less).
    writeAll(dir.filePath("other.json"), body.left(body.size() - 2) + "}");
    EXPECT_NE(verify(dir.filePath("signature.p7s"), dir.filePath("other.json")).exitCode, 0);
}

TEST_F(GostDocuments, SendDocSignsInAndPrintsTheMessages)
{
    const QString program = dir.filePath("program");
    // Points the program's ini file at the stand's address before the other keys are written into
    // it.
    stand.writeHosts(QDir(program).filePath("Tarvenkol.ini"));
    IniFile ini(QDir(program).filePath("Tarvenkol.ini"));
    ini.writeString("Ovner", "INN", "7707083893");
    ini.writeString("CRPT", "TG", "0");
    ini.writeString("CRPT", "ThumbPrint", thumbprint);
    // The stand learns the participant with the same INN the ini file gives the program.
    stand.control("POST", "/control/participant", R"({"inn":"7707083893"})");
    const QString file = dir.filePath("doc.json");
    writeAll(file, QStringLiteral("{\"comment\":\"Вывод из оборота\"}").toUtf8());

    // The variable is set only around the runs and removed after, so other tests in the same
    // process do not inherit it.
    qputenv("TARVENKOL_SECRETS", dir.filePath("secrets/secrets.json").toUtf8());
    const auto sent = testutil::run({"send-doc", "--data-dir", program, "--type", "LK_RECEIPT", file});
    // The same verb without the document file; checked below for exit status 1 and the usage hint
    // on standard error.
    const auto missing = testutil::run({"send-doc", "--data-dir", program, "--type", "LK_RECEIPT"});
    qunsetenv("TARVENKOL_SECRETS");

    ASSERT_EQ(sent.exitCode, 0) << sent.out.toStdString() << sent.err.toStdString();
    const QStringList lines = QString::fromUtf8(sent.out).split('\n', Qt::SkipEmptyParts);
    // Three lines: the creation message, the question, and the processing result; the program ends
    // the first with CRLF, so splitting on '\n' leaves the '\r' checked below.
    ASSERT_EQ(lines.size(), 3) << sent.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Документ Вывод из оборота № ")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" успешно создан в системе\r")));
    EXPECT_EQ(lines[1], QStringLiteral("Вы хотите узнать результат его обработки?"));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" успешно обработан")));
    EXPECT_EQ(QByteArray::fromBase64(lastEnvelope(stand).value("product_document").toString().toLatin1()),
              readAll(file));

    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(missing.err).contains(QStringLiteral("send-doc --type")));

    // The service's refusal is an error: on standard error, nothing on standard output, status 1.
    stand.fault(R"({"path":"/gismt/api/v3/true-api/lk/documents/create","status":400,)"
                R"("body":"{\"error_message\":\"bad document\"}"})");
    qputenv("TARVENKOL_SECRETS", dir.filePath("secrets/secrets.json").toUtf8());
    const auto refused = testutil::run({"send-doc", "--data-dir", program, "--type", "LK_RECEIPT", file});
    qunsetenv("TARVENKOL_SECRETS");
    stand.clearFaults();
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.isEmpty()) << refused.out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(refused.err).contains(QStringLiteral("Ошибка создания документа")))
        << refused.err.toStdString();
}

TEST_F(GostDocuments, SendDocWithoutTheCreationAnswerSaysItMayExistAndExitsTwo)
{
    const QString program = dir.filePath("program");
    stand.writeHosts(QDir(program).filePath("Tarvenkol.ini"), 2);
    IniFile ini(QDir(program).filePath("Tarvenkol.ini"));
    ini.writeString("Ovner", "INN", "7707083893");
    ini.writeString("CRPT", "TG", "0");
    ini.writeString("CRPT", "ThumbPrint", thumbprint);
    stand.control("POST", "/control/participant", R"({"inn":"7707083893"})");
    const QString file = dir.filePath("doc.json");
    writeAll(file, QStringLiteral("{\"comment\":\"Вывод из оборота\"}").toUtf8());
    // GIS MT creates the document, but its answer comes after the program gave up waiting.
    const QString createPath = "/gismt/api/v3/true-api/lk/documents/create";
    // The test relies on a 4000 ms hold on the create answer outlasting the program's wait, so the
    // document is created but the program never hears of it.
    stand.fault(R"({"path": "/gismt/api/v3/true-api/lk/documents/create", "delayMs": 4000})");

    qputenv("TARVENKOL_SECRETS", dir.filePath("secrets/secrets.json").toUtf8());
    const auto sent = testutil::run({"send-doc", "--data-dir", program, "--type", "LK_RECEIPT", file});
    qunsetenv("TARVENKOL_SECRETS");

    // Status 2 marks "may have been created", kept apart from a refusal, which exits 1.
    EXPECT_EQ(sent.exitCode, 2) << sent.out.toStdString() << sent.err.toStdString();
    EXPECT_TRUE(sent.out.isEmpty());
    EXPECT_EQ(QString::fromUtf8(sent.err).trimmed(),
              gismt::mayBeCreatedText(QStringLiteral("Вывод из оборота")));

    // The user looks it up in the registry instead of sending again: there is exactly one.
    auto created = [&] {
        for (const QJsonValue& v : stand.journal())
            if (v.toObject().value("path").toString() == createPath)
                return true;
        return false;
    };
    // The journal entry is written only after the delayed request finishes, so this polls for up
    // to 200 × 50 ms = 10 s before looking in the registry.
    for (int i = 0; i < 200 && !created(); ++i)
        QThread::msleep(50);
    stand.clearFaults();
    testutil::GisSessionEnv env(stand, certs, thumbprint);
    // A token fetched from the stand's control route is held on the session, so the registry query
    // runs without a fresh sign-in.
    const net::ApiResult token = stand.control("POST", "/control/token", R"({"inn":"7707083893"})");
    env.session->holdToken(QJsonDocument::fromJson(token.body.toUtf8()).object().value("token").toString(),
                           false);
    const QDate today = QDate::currentDate();
    // A window from yesterday to tomorrow, page 0, so today's document falls inside it.
    const gismt::RegistryPage page = gismt::readDocumentList(
        gismt::requestDocumentList(*env.session, today.addDays(-1), today.addDays(1), 0), today.addDays(-1),
        today.addDays(1));
    // A single row shows the program did not send the document a second time after giving up.
    EXPECT_EQ(page.rows.size(), 1) << page.messages.join('\n').toStdString();
}
