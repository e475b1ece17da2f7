// The stand's own parts that later services rely on: the signature check and the vendor files.
#include "NetFixture.h"

#include "core/IniFile.h"
#include "net/CurlTransport.h"
#include "support/TestUtil.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {
// openssl cms -sign with the stand's TLS key (signed by the test CA the stand trusts).
QByteArray sign(const QString& contentFile, bool detached)
{
    const auto& c = NetFixture::certs();
    QStringList args{"cms",       "-sign",   "-binary",    "-outform", "DER",      "-in",
                     contentFile, "-signer", c.serverCert, "-inkey",   c.serverKey};
    if (!detached)
        args << "-nodetach";
    QProcess p;
    p.start("openssl", args);
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}
} // namespace

TEST(Stand, ChecksCmsSignaturesAgainstTrustedCertificates)
{
    auto& stand = NetFixture::stand();
    QTemporaryDir dir;
    const QString file = dir.filePath("content.json");
    testutil::writeAll(file, QStringLiteral("{\"документ\":1}").toUtf8());
    auto verify = [&stand](const QJsonObject& o) {
        return QJsonDocument::fromJson(
                   stand.control("POST", "/control/verify-cms", QJsonDocument(o).toJson()).body.toUtf8())
            .object();
    };
    const QJsonObject attached = verify({{"signature", QString::fromLatin1(sign(file, false).toBase64())}});
    EXPECT_TRUE(attached.value("ok").toBool()) << attached.value("error").toString().toStdString();
    EXPECT_EQ(QByteArray::fromBase64(attached.value("content").toString().toLatin1()),
              testutil::readAll(file));
    EXPECT_TRUE(attached.value("signer").toString().contains("CN=127.0.0.1"));

    const QByteArray detached = sign(file, true).toBase64();
    EXPECT_TRUE(verify({{"signature", QString::fromLatin1(detached)},
                        {"content", QString::fromLatin1(testutil::readAll(file).toBase64())}})
                    .value("ok")
                    .toBool());
    EXPECT_FALSE(verify({{"signature", QString::fromLatin1(detached)},
                         {"content", QString::fromLatin1(QByteArray("{\"other\":2}").toBase64())}})
                     .value("ok")
                     .toBool());
    EXPECT_FALSE(verify({{"signature", "bm90IGEgc2lnbmF0dXJl"}}).value("ok").toBool());
}

TEST(Stand, ServesVendorFilesPutByTests)
{
    auto& stand = NetFixture::stand();
    net::CurlTransport t({10, NetFixture::certs().caCert});
    EXPECT_EQ(t.ApiRequest("GET", stand.base("/vendor/files/VersionTarvenkol.txt"), {}, {}).body,
              QStringLiteral("1.0.0.0"));
    stand.control("POST", "/control/vendor/files/VersionTarvenkol.txt", "2.0.1.7");
    EXPECT_EQ(t.ApiRequest("GET", stand.base("/vendor/files/VersionTarvenkol.txt"), {}, {}).body,
              QStringLiteral("2.0.1.7"));
    EXPECT_EQ(t.ApiRequest("GET", stand.base("/vendor/files/nothing.bin"), {}, {}).status, 404);
    stand.control("POST", "/control/vendor/files/VersionTarvenkol.txt", "1.0.0.0");
}

TEST(Stand, DemoStarterPointsTheProgramFolderAtARunningStand)
{
    QTemporaryDir data;
    // Whatever the folder held stays; only section Hosts is replaced.
    testutil::writeAll(data.filePath("Tarvenkol.ini"),
                       "[Ovner]\r\nUser=\xcf\xf0\xe8\xe2\xe5\xf2\r\n[HOSTS]\r\nGISMT_HOST=old\r\n");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BUILD_DIR", QFileInfo(QStringLiteral(TARVENKOL_STAND_EXE)).absolutePath());
    p.setProcessEnvironment(env);
    p.start("bash", {QStringLiteral(TARVENKOL_SCRIPTS "/demo-stand.sh"), data.path()});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    IniFile ini(data.filePath("Tarvenkol.ini"));
    EXPECT_EQ(ini.readString("Ovner", "User"), QStringLiteral("Привет"));
    const QString dadata = ini.readString("Hosts", "DADATA_HOST");
    EXPECT_TRUE(dadata.startsWith("https://127.0.0.1:") && dadata.endsWith("/dadata"))
        << dadata.toStdString();
    EXPECT_EQ(testutil::readAll(ini.path()).toLower().count("[hosts]"), 1);

    const auto r = testutil::run({"--data-dir", data.path(), "lookup-inn", "7707083893"});
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("ООО \"РОМАШКА\"\n")) << r.err.toStdString();

    // The stand started for this test ends with it.
    const QString pid = QString::fromLatin1(testutil::readAll(data.filePath("stand/stand.pid"))).trimmed();
    ASSERT_FALSE(pid.isEmpty());
    QProcess::execute("kill", {pid});
}
