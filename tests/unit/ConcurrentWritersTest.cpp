// Several programs writing the settings and the secret file at once: each read-modify-write
// must see the one before it, so no key and no token is lost.
#include "core/IniFile.h"
#include "net/SecretStore.h"
#include "support/ChildRole.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int kWriters = 10;
constexpr int kKeysEach = 5;

// ARGS: ini file, secret file, writer number, go file. Says "ready", waits for the go file so
// that all writers start together, then writes its keys and its token.
int settingsWriter(const QStringList& args)
{
    if (args.size() != 4)
        return 2;
    printf("ready\n");
    fflush(stdout);
    while (!QFile::exists(args[3]))
        QThread::usleep(500);
    IniFile ini(args[0]);
    net::FileSecretStore secrets(args[1]);
    bool ok = true;
    for (int k = 0; k < kKeysEach; ++k)
        ok = ini.writeString(QStringLiteral("Race"), QStringLiteral("K%1_%2").arg(args[2]).arg(k),
                             QStringLiteral("v%1").arg(k)) &&
             ok;
    ok = secrets.write(QStringLiteral("token") + args[2], QStringLiteral("t") + args[2]) && ok;
    return ok ? 0 : 1;
}
const testutil::ChildRole writerRole("settings-writer", settingsWriter);

} // namespace

TEST(ConcurrentWriters, NoSettingOrTokenIsLost)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Tarvenkol.ini"));
    const QString secrets = dir.filePath(QStringLiteral("secrets.json"));
    const QString go = dir.filePath(QStringLiteral("go"));
    IniFile(ini).writeString(QStringLiteral("Ovner"), QStringLiteral("INN"), QStringLiteral("7707083893"));

    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < kWriters; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(testutil::selfProgram(),
                 testutil::childRoleArguments(QStringLiteral("settings-writer"),
                                              {ini, secrets, QString::number(i), go}));
        writers.push_back(std::move(p));
    }
    for (auto& p : writers)
        ASSERT_TRUE(p->waitForReadyRead(30000)) << "a writer did not start";
    QFile(go).open(QIODevice::WriteOnly);
    for (auto& p : writers) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }

    const IniFile result(ini);
    EXPECT_EQ(result.readString(QStringLiteral("Ovner"), QStringLiteral("INN")),
              QStringLiteral("7707083893"));
    EXPECT_EQ(result.keys(QStringLiteral("Race")).size(), kWriters * kKeysEach);
    net::FileSecretStore store(secrets);
    for (int i = 0; i < kWriters; ++i)
        EXPECT_EQ(store.read(QStringLiteral("token%1").arg(i)), QStringLiteral("t%1").arg(i)) << i;
}
