// The stand's own parts that later services rely on: the signature check and the vendor files.
#include "NetFixture.h"

#include "gismt/CurlTransport.h"
#include "support/TestUtil.h"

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
    gismt::CurlTransport t({10, NetFixture::certs().caCert});
    EXPECT_EQ(t.ApiRequest("GET", stand.base("/vendor/files/VersionTarvenkol.txt"), {}, {}).body,
              QStringLiteral("1.0.0.0"));
    stand.control("POST", "/control/vendor/files/VersionTarvenkol.txt", "2.0.1.7");
    EXPECT_EQ(t.ApiRequest("GET", stand.base("/vendor/files/VersionTarvenkol.txt"), {}, {}).body,
              QStringLiteral("2.0.1.7"));
    EXPECT_EQ(t.ApiRequest("GET", stand.base("/vendor/files/nothing.bin"), {}, {}).status, 404);
    stand.control("POST", "/control/vendor/files/VersionTarvenkol.txt", "1.0.0.0");
}
