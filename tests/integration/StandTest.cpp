// The stand's own parts that later services rely on: the signature check and the vendor files.
#include "NetFixture.h"

#include "core/IniFile.h"
#include "net/CurlTransport.h"
#include "support/TestUtil.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

namespace {
// openssl cms -sign with the stand's TLS key (signed by the test CA the stand trusts).
QByteArray sign(const QString& contentFile, bool detached)
{
    // Signs with the stand's own server certificate and key, so a signature made here chains to
    // the test CA that the stand trusts. The DER bytes are the whole of standard output because no
    // -out file is given.
    const auto& c = NetFixture::certs();
    QStringList args{"cms",       "-sign",   "-binary",    "-outform", "DER",      "-in",
                     contentFile, "-signer", c.serverCert, "-inkey",   c.serverKey};
    // openssl cms signs detached by default, so -nodetach is added only for the attached form,
    // which embeds the content inside the DER structure.
    if (!detached)
        args << "-nodetach";
    QProcess p;
    p.start("openssl", args);
    // Waits at most 30 seconds. The exit code is not read, and only standard output is returned.
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}
} // namespace

TEST(Stand, ChecksCmsSignaturesAgainstTrustedCertificates)
{
    auto& stand = NetFixture::stand();
    QTemporaryDir dir;
    const QString file = dir.filePath("content.json");
    // The key holds non-ASCII text, so comparing the returned content with the file checks the
    // bytes after the base64 round trip, not just ASCII text.
    testutil::writeAll(file, QStringLiteral("{\"документ\":1}").toUtf8());
    // Posts the request object to the stand's verify endpoint and parses the reply body as a JSON
    // object. A reply that is not a JSON object gives an empty object, and ok then reads false.
    auto verify = [&stand](const QJsonObject& o) {
        return QJsonDocument::fromJson(
                   stand.control("POST", "/control/verify-cms", QJsonDocument(o).toJson()).body.toUtf8())
            .object();
    };
    // Attached form: only the signature is sent, and the stand must take the content from inside
    // it and return it in base64 next to the signer.
    const QJsonObject attached = verify({{"signature", QString::fromLatin1(sign(file, false).toBase64())}});
    EXPECT_TRUE(attached.value("ok").toBool()) << attached.value("error").toString().toStdString();
    EXPECT_EQ(QByteArray::fromBase64(attached.value("content").toString().toLatin1()),
              testutil::readAll(file));
    // The signer is the server certificate used in sign(), whose subject must hold CN=127.0.0.1.
    EXPECT_TRUE(attached.value("signer").toString().contains("CN=127.0.0.1"));

    // One detached signature serves both cases below, so only the supplied content differs between
    // the one that passes and the one that fails.
    const QByteArray detached = sign(file, true).toBase64();
    EXPECT_TRUE(verify({{"signature", QString::fromLatin1(detached)},
                        {"content", QString::fromLatin1(testutil::readAll(file).toBase64())}})
                    .value("ok")
                    .toBool());
    // Same signature over other bytes must fail: the stand compares the signed digest with the
    // given content, not only the signer's chain.
    EXPECT_FALSE(verify({{"signature", QString::fromLatin1(detached)},
                         {"content", QString::fromLatin1(QByteArray("{\"other\":2}").toBase64())}})
                     .value("ok")
                     .toBool());
    // A base64 value not produced by sign() must be refused rather than rejected with an error
    // status.
    EXPECT_FALSE(verify({{"signature", "bm90IGEgc2lnbmF0dXJl"}}).value("ok").toBool());
}

TEST(Stand, ServesVendorFilesPutByTests)
{
    auto& stand = NetFixture::stand();
    // The transport trusts the test CA, so the stand's HTTPS certificate is accepted.
    net::CurlTransport t({10, NetFixture::certs().caCert});
    EXPECT_EQ(t.ApiRequest("GET", stand.base("/vendor/files/VersionTarvenkol.txt"), {}, {}).body,
              QStringLiteral("1.0.0.0"));
    // The control endpoint replaces the served body of this vendor file until it is set again.
    stand.control("POST", "/control/vendor/files/VersionTarvenkol.txt", "2.0.1.7");
    EXPECT_EQ(t.ApiRequest("GET", stand.base("/vendor/files/VersionTarvenkol.txt"), {}, {}).body,
              QStringLiteral("2.0.1.7"));
    // A name that was never put gives 404, not an empty body.
    EXPECT_EQ(t.ApiRequest("GET", stand.base("/vendor/files/nothing.bin"), {}, {}).status, 404);
    // Puts the default back, because the stand from NetFixture::stand() is the same object in
    // other tests and would keep serving 2.0.1.7.
    stand.control("POST", "/control/vendor/files/VersionTarvenkol.txt", "1.0.0.0");
}

namespace {
// Runs demo-stand.sh under bash with BUILD_DIR set to the folder of the stand executable.
// DEMO_STAND_OWNER is removed, so a value inherited from the caller cannot reach the script. If
// the script is still running after 60 seconds, the default RunResult comes back without output.
testutil::RunResult demoStand(const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BUILD_DIR", QFileInfo(QStringLiteral(TARVENKOL_STAND_EXE)).absolutePath());
    env.remove("DEMO_STAND_OWNER");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start("bash", QStringList{QStringLiteral(TARVENKOL_SCRIPTS "/demo-stand.sh")} + args);
    testutil::RunResult r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// An empty pid must count as dead, since "/proc/" alone always exists and would otherwise read as
// a live process.
bool alive(const QString& pid)
{
    return !pid.isEmpty() && QFileInfo::exists("/proc/" + pid);
}
} // namespace

TEST(Stand, DemoStarterLeavesARunningStandThatKnowsTheSamples)
{
    // The INI is seeded with raw non-UTF-8 bytes in User, an empty INN and an upper-case [HOSTS]
    // section, to check that the script keeps bytes, fills blanks and replaces the section
    // whatever its case.
    QTemporaryDir data;
    // Whatever the folder held stays; only section Hosts is replaced, and the demo participant
    // fills what is still empty.
    testutil::writeAll(data.filePath("Tarvenkol.ini"),
                       "[Ovner]\r\nUser=\xcf\xf0\xe8\xe2\xe5\xf2\r\nINN=\r\n[HOSTS]\r\nGISMT_HOST=old\r\n");
    const testutil::RunResult started = demoStand({data.path()});
    ASSERT_EQ(started.exitCode, 0) << started.err.toStdString();
    EXPECT_TRUE(started.out.contains("--stop")) << started.out.toStdString();
    // The script leaves the stand's process id in stand/stand.pid under the data folder. It is
    // trimmed because the file ends with a line break.
    const QString pid = QString::fromLatin1(testutil::readAll(data.filePath("stand/stand.pid"))).trimmed();
    EXPECT_TRUE(alive(pid));

    IniFile ini(data.filePath("Tarvenkol.ini"));
    EXPECT_EQ(ini.readString("Ovner", "User"), QStringLiteral("Привет"));
    EXPECT_EQ(ini.readString("Ovner", "INN"), QStringLiteral("7707083893"));
    // Only the length is fixed here; the thumbprint value comes from the certificate the script
    // generates.
    EXPECT_EQ(ini.readString("CRPT", "ThumbPrint").size(), 40);
    const QString dadata = ini.readString("Hosts", "DADATA_HOST");
    EXPECT_TRUE(dadata.startsWith("https://127.0.0.1:") && dadata.endsWith("/dadata"))
        << dadata.toStdString();
    // Counting "[hosts]" in the lower-cased file proves the old [HOSTS] was replaced, not joined
    // by a second section that differs only in case.
    EXPECT_EQ(testutil::readAll(ini.path()).toLower().count("[hosts]"), 1);

    // The sample code file checks at once, with the remembered certificate, and shows a mix.
    qputenv("TARVENKOL_SECRETS", data.filePath("secrets/s.json").toUtf8());
    // TARVENKOL_SECRETS points into the data folder only for this one run, so the command finds
    // the certificate the script remembered there.
    const auto check =
        testutil::run({"--data-dir", data.path(), "check-codes", TARVENKOL_SCRIPTS "/../demo/codes.txt"});
    qunsetenv("TARVENKOL_SECRETS");
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    const QString out = QString::fromUtf8(check.out);
    for (const char* word : {"В ОБОРОТЕ", "НАНЕСЕН", "ВЫПУЩЕН", "ВЫБЫЛ", "СПИСАН", "НЕ НАЙДЕН"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(word))) << word << "\n" << out.toStdString();

    // Run again: the old stand goes, quietly, and a new one takes its place.
    const testutil::RunResult again = demoStand({data.path()});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    // An empty error stream shows the earlier stand was stopped without any message.
    EXPECT_EQ(again.err, QByteArray());
    const QString pid2 = QString::fromLatin1(testutil::readAll(data.filePath("stand/stand.pid"))).trimmed();
    EXPECT_TRUE(alive(pid2));
    // Polls up to 50 times at 100 ms, so the old process gets about 5 seconds to disappear.
    for (int i = 0; i < 50 && alive(pid); ++i)
        QThread::msleep(100);
    EXPECT_FALSE(alive(pid));

    const testutil::RunResult stopped = demoStand({"--stop", data.path()});
    EXPECT_EQ(stopped.exitCode, 0) << stopped.err.toStdString();
    EXPECT_TRUE(stopped.out.contains("stopped")) << stopped.out.toStdString();
    EXPECT_FALSE(alive(pid2));
    // Kills the second stand if --stop left it running, so a failed check does not leave a process
    // behind.
    if (alive(pid2))
        QProcess::execute("kill", {pid2});
}
