// The update check's pieces: the own version, the signature check and the replacement of the
// program beside which the new file is written.
#include "update/Update.h"
#include "support/Ed25519.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray fixtureBytes(const char* name)
{
    return testutil::readAll(testutil::fixture(QStringLiteral("update/") + QLatin1String(name)));
}

} // namespace

TEST(Update, VersionsAreCompletedToFourNumbers)
{
    const QList<QPair<QString, QString>> cases = {
        {"1.0.0", "1.0.0.0"}, {"2", "2.0.0.0"}, {"1.2.3.4", "1.2.3.4"}, {"1.2.3.4.5", "1.2.3.4"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(update::fourNumbers(in), out) << in.toStdString();
    EXPECT_EQ(update::ownVersion(), update::fourNumbers(QStringLiteral(TARVENKOL_VERSION)));
}

TEST(Update, OnlyASignatureOfTheTrustedKeyOverTheExactBytesVerifies)
{
    const QByteArray program = QByteArray("\x7f"
                                          "ELF new program") +
                               QByteArray(300, 'x');
    const QByteArray publicKey = fixtureBytes("vendor-test.pub");
    const QByteArray good = testutil::ed25519Sign(program, fixtureBytes("vendor-test.key"));
    ASSERT_EQ(good.size(), 64);
    EXPECT_TRUE(update::signatureVerifies(program, good, publicKey));

    QByteArray tampered = program;
    tampered[20] = 'y';
    EXPECT_FALSE(update::signatureVerifies(tampered, good, publicKey));
    EXPECT_FALSE(update::signatureVerifies(
        program, testutil::ed25519Sign(program, fixtureBytes("foreign.key")), publicKey));
    EXPECT_FALSE(update::signatureVerifies(program, good.left(63), publicKey));
    EXPECT_FALSE(update::signatureVerifies(program, good, QByteArray()));
    // The built-in key (the PEM the build was configured with) is not the test key.
    QString error;
    EXPECT_TRUE(update::trustedKey(QString(), &error).startsWith("-----BEGIN PUBLIC KEY-----\n"));
    EXPECT_FALSE(update::signatureVerifies(program, good, update::trustedKey(QString(), &error)));
    EXPECT_EQ(update::trustedKey(testutil::fixture(QStringLiteral("update/vendor-test.pub")), &error),
              publicKey);
}

TEST(Update, InstallKeepsTheRunningProgramAsOldAndReplacesAnOlderOne)
{
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("tarvenkol"));
    ASSERT_TRUE(testutil::writeAll(exe, "running program"));
    QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                   QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    ASSERT_TRUE(testutil::writeAll(dir.filePath(QStringLiteral("tarvenkolOld")), "much older program"));
    const QFileDevice::Permissions before = QFile::permissions(exe);

    QString why;
    ASSERT_TRUE(update::installProgram(exe, "new program", &why)) << why.toStdString();
    EXPECT_EQ(testutil::readAll(exe), QByteArray("new program"));
    EXPECT_EQ(testutil::readAll(dir.filePath(QStringLiteral("tarvenkolOld"))), QByteArray("running program"));
    EXPECT_EQ(QFile::permissions(exe), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"tarvenkol", "tarvenkolOld"}));
}

TEST(Update, AFailedInstallLeavesTheProgramAndNoDownloadBehind)
{
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("tarvenkol"));
    ASSERT_TRUE(testutil::writeAll(exe, "running program"));
    // Where the new file would go there is a folder that cannot be replaced.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tarvenkolNew/inside")));
    QString why;
    EXPECT_FALSE(update::installProgram(exe, "new program", &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(testutil::readAll(exe), QByteArray("running program"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("tarvenkolOld"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("tarvenkolOld.part"))));

    EXPECT_FALSE(update::installProgram(dir.filePath(QStringLiteral("absent")), "new program", &why));
}
