// Our CAdES-BES signatures judged by OpenSSL's own cms tool with the gost engine loaded, over
// certificates made by scripts/make-gost-cert.sh.
#include "core/Clock.h"
#include "core/IniFile.h"
#include "doubles/ScriptedDialogs.h"
#include "signature/CertificateList.h"
#include "signature/CertificateStore.h"
#include "signature/SignatureService.h"
#include "signature/SignatureVerifier.h"
#include "signature/Signer.h"
#include "support/GostTools.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testutil::readAll;
using testutil::writeAll;

namespace {

using Tool = testutil::RunResult;
using testutil::runWithOpensslConf;

class GostSignatures : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        QString reason;
        if (!Signer::loadGostEngine(&reason) || !testutil::haveProgram("openssl"))
            GTEST_SKIP() << "gost engine or openssl missing: " << reason.toStdString();
        conf = testutil::writeGostOpensslConf(dir.filePath("openssl.cnf"));
        certs = dir.filePath("certs");
        const QString script = testutil::fixture("../../scripts/make-gost-cert.sh");
        const Tool made =
            runWithOpensslConf("sh", {script, "-b", QString::number(GetParam()), certs, "Пароль 1"}, conf);
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        // The pair and the container hold one certificate; keep them apart to open each form.
        pfxOnly = dir.filePath("pfx");
        QDir().mkpath(pfxOnly);
        QFile::copy(QDir(certs).filePath("participant.pfx"), QDir(pfxOnly).filePath("participant.pfx"));
        QFile::remove(QDir(certs).filePath("participant.pfx"));
    }

    // Verifies a signature file (DER) with the cms tool; returns the content it yields.
    Tool verify(const QString& sig, const QString& content = {})
    {
        QStringList args = {"cms",      "-verify", "-binary",
                            "-inform",  "DER",     "-in",
                            sig,        "-CAfile", QDir(certs).filePath("ca.crt"),
                            "-purpose", "any"};
        if (!content.isEmpty())
            args << "-content" << content;
        return runWithOpensslConf("openssl", args, conf);
    }

    QTemporaryDir dir;
    QString conf, certs, pfxOnly;
    ScriptedDialogs dialogs;
    SystemClock clock;
};

} // namespace

TEST_P(GostSignatures, VerifyWithOpensslAndCarryTheSignedAttributes)
{
    const QByteArray data =
        QStringLiteral("{\"документ\":\"Ввод в оборот\",\"inn\":\"7707083893\"}\r\n").toUtf8();
    writeAll(dir.filePath("data.json"), data);

    for (const QString& folder : {certs, pfxOnly}) {
        SCOPED_TRACE(folder.toStdString());
        CertificateStore store(folder, dialogs);
        const QList<StoredCertificate> list = store.certificates(); // the container asks its password
        ASSERT_EQ(list.size(), 1);
        const CertificateLists lists = fillCertificateLists(list, {}, clock.now());
        ASSERT_EQ(lists.inns.size(), 1);
        EXPECT_EQ(lists.inns[0], "7707083893");
        EXPECT_EQ(lists.persons[0], QStringLiteral("Иванов Иван Иванович"));
        EXPECT_TRUE(lists.certificates[0].startsWith(QStringLiteral("ООО \"Ромашка\"   до ")));

        SignatureService service(store, dialogs, clock, dir.filePath("Tarvenkol.ini"));
        service.setSelectedThumbprint(list[0].thumbprint);
        dialogs.queuePassword(QStringLiteral("Пароль 1")); // opening the container's key
        const QString attached = service.CreateSignTached(data, false);
        ASSERT_FALSE(attached.isEmpty()) << service.lastError().toStdString();
        dialogs.queuePassword(QStringLiteral("Пароль 1"));
        const QString detached = service.CreateSign(data);
        ASSERT_FALSE(detached.isEmpty()) << service.lastError().toStdString();
        EXPECT_NE(attached, detached);
        for (const QString& s : {attached, detached})
            EXPECT_FALSE(s.contains('\r') || s.contains('\n'));

        // Our own verifier (the stand's) agrees with the cms tool.
        const QByteArray caPem = readAll(QDir(certs).filePath("ca.crt"));
        const VerifiedSignature own = verifySignature(attached.toLatin1(), {caPem});
        EXPECT_TRUE(own.ok) << own.error.toStdString();
        EXPECT_EQ(own.content, data);
        EXPECT_TRUE(verifySignature(detached.toLatin1(), {caPem}, data).ok);

        const QString att = dir.filePath("attached.p7s"), det = dir.filePath("detached.p7s");
        writeAll(att, QByteArray::fromBase64(attached.toLatin1()));
        writeAll(det, QByteArray::fromBase64(detached.toLatin1()));

        const Tool a = verify(att);
        EXPECT_EQ(a.exitCode, 0) << a.err.toStdString();
        EXPECT_EQ(a.out, data); // the attached one carries the data
        const Tool d = verify(det, dir.filePath("data.json"));
        EXPECT_EQ(d.exitCode, 0) << d.err.toStdString();
        EXPECT_EQ(d.out, data);
        EXPECT_NE(verify(det).exitCode, 0); // without the content there is nothing to check

        // Other bytes do not verify against the detached signature.
        writeAll(dir.filePath("other.json"), data + " ");
        EXPECT_NE(verify(det, dir.filePath("other.json")).exitCode, 0);

        const Tool printed =
            runWithOpensslConf("openssl", {"cms", "-cmsout", "-print", "-inform", "DER", "-in", det}, conf);
        ASSERT_EQ(printed.exitCode, 0) << printed.err.toStdString();
        const QString dump = QString::fromUtf8(printed.out);
        for (const char* attr : {"contentType", "messageDigest", "signingTime", "signingCertificateV2"})
            EXPECT_TRUE(dump.contains(attr)) << attr;
        EXPECT_TRUE(dump.contains("eContent: <ABSENT>"));
        // GOST R 34.11-2012 of the key's length as the digest.
        EXPECT_TRUE(dump.contains(GetParam() == 256 ? "(1.2.643.7.1.1.2.2)" : "(1.2.643.7.1.1.2.3)"));
        EXPECT_EQ(dump.count("cert_info:"), 2); // participant and CA
    }
}

INSTANTIATE_TEST_SUITE_P(KeyLengths, GostSignatures, ::testing::Values(256, 512));

// The verbs over one key length: the signing itself is judged above.
class GostVerbs : public GostSignatures
{
};
INSTANTIATE_TEST_SUITE_P(Key256, GostVerbs, ::testing::Values(256));

TEST_P(GostVerbs, CertsListsAndSignSigns)
{
    // The program folder with its certificate folder holding only the container.
    const QString program = dir.filePath("program");
    QDir().mkpath(program);
    QDir().rename(pfxOnly, QDir(program).filePath("certs"));
    QFile::copy(QDir(certs).filePath("ca.crt"), QDir(program).filePath("certs/ca.crt"));

    const auto listed = testutil::run({"certs", "--data-dir", program}, {}, 60000, "Пароль 1\n");
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QStringList lines = QString::fromUtf8(listed.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    const QStringList fields = lines[0].split('\t');
    ASSERT_EQ(fields.size(), 4);
    EXPECT_TRUE(fields[0].startsWith(QStringLiteral("ООО \"Ромашка\"   до ")));
    EXPECT_EQ(fields[1].size(), 40);
    EXPECT_EQ(fields[2], "7707083893");
    EXPECT_EQ(fields[3], QStringLiteral("Иванов Иван Иванович"));

    const QByteArray data = QStringLiteral("Данные для подписи").toUtf8();
    const QString dataFile = dir.filePath("challenge.txt");
    writeAll(dataFile, data);
    for (bool detached : {false, true}) {
        QStringList args = {"sign", "--data-dir", program, "--thumbprint", fields[1], dataFile};
        if (detached)
            args.insert(1, "--detached");
        const auto signedOut = testutil::run(args, {}, 60000, "Пароль 1\n");
        ASSERT_EQ(signedOut.exitCode, 0) << signedOut.err.toStdString();
        const QByteArray b64 = signedOut.out.trimmed();
        EXPECT_EQ(signedOut.out.count('\n'), 1);
        writeAll(dir.filePath("cli.p7s"), QByteArray::fromBase64(b64));
        const Tool v = verify(dir.filePath("cli.p7s"), detached ? dataFile : QString());
        EXPECT_EQ(v.exitCode, 0) << v.err.toStdString();
        EXPECT_EQ(v.out, data);
    }

    const auto missing = testutil::run({"sign", "--data-dir", program, "--thumbprint", "00AA", dataFile});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(missing.err)
                    .contains(QStringLiteral("Не найден сертификат, сохраненный в настройках")));
    const auto wrong = testutil::run({"sign", "--data-dir", program, "--thumbprint", fields[1], dataFile}, {},
                                     60000, "a\nb\nc\n");
    // A container that does not open for a wrong password says so, not that the certificate is missing.
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.out.isEmpty());
    EXPECT_TRUE(
        QString::fromUtf8(wrong.err).contains(QStringLiteral("Неверный пароль контейнера «participant.pfx»")))
        << wrong.err.toStdString();
    EXPECT_FALSE(QString::fromUtf8(wrong.err).contains(QStringLiteral("Не найден сертификат")));
}
