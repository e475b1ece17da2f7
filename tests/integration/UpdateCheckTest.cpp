// "Проверить обновления" against the stand's vendor paths: the version text, the program file
// with its signature, and the replacement of a program copy in a folder of its own.
#include "NetFixture.h"

#include "core/IniFile.h"
#include "doubles/ScriptedDialogs.h"
#include "support/Ed25519.h"
#include "support/TestUtil.h"
#include "update/Update.h"
#include "update/ui/TNewVers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <unistd.h>

namespace {

// Reads a file from the update fixtures, so "vendor-test.key" is read from the fixture path
// "update/vendor-test.key".
QByteArray fixtureBytes(const char* name)
{
    return testutil::readAll(testutil::fixture(QStringLiteral("update/") + QLatin1String(name)));
}

// Returns the SHA-256 of the file's bytes, or an empty array when the file can't be opened. The
// tests compare these digests to tell whether a program copy was replaced.
QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// The program in a folder of its own, so that an update replaces this copy and not the build.
struct UpdateRig
{
    testutil::StandProcess& stand = NetFixture::stand();
    // The template sits beside the built program, so the folder is on the same file system as
    // TARVENKOL_EXE and the constructor can hard-link to it instead of copying.
    QTemporaryDir dir{QFileInfo(QStringLiteral(TARVENKOL_EXE)).absolutePath() +
                      QStringLiteral("/update-XXXXXX")};
    QString exe = dir.filePath(QStringLiteral("tarvenkol"));
    // The build's digest, taken once. Checks compare against it to show the folder's copy is
    // unchanged, or after an install that tarvenkolOld holds these bytes.
    QByteArray original = digest(QStringLiteral(TARVENKOL_EXE));
    // Made-up program bytes: "\x7f" plus the 23 characters that follow is 24 bytes, and the 250
    // 'n' bring the total to 274.
    const QByteArray newProgram = QByteArray("\x7f"
                                             "ELF the next Tarvenkol ") +
                                  QByteArray(250, 'n');

    UpdateRig()
    {
        // A hard link is tried first, with a copy when linking fails. Either way the tests run the
        // file named exe in this folder.
        if (::link(TARVENKOL_EXE, QFile::encodeName(exe).constData()) != 0)
            QFile::copy(QStringLiteral(TARVENKOL_EXE), exe);
        const QString ini = dir.filePath(QStringLiteral("Tarvenkol.ini"));
        // Points every host, VENDOR_HOST included, at the stand with a 30-second timeout, in the
        // folder's own settings file.
        stand.writeHosts(ini, 30);
        // The public key the program verifies Tarvenkol.exe.sig with. It pairs with
        // vendor-test.key, which the tests sign with.
        IniFile(ini).writeString(QStringLiteral("Update"), QStringLiteral("PublicKeyFile"),
                                 testutil::fixture(QStringLiteral("update/vendor-test.pub")));
    }
    // Publishes body on the stand as the vendor file name, through its control path.
    void put(const char* name, const QByteArray& body)
    {
        stand.control(QStringLiteral("POST"), QStringLiteral("/control/vendor/files/") + QLatin1String(name),
                      body);
    }
    // Takes a vendor file off the stand, so a later request for it finds nothing there.
    void remove(const char* name)
    {
        stand.control(QStringLiteral("DELETE"),
                      QStringLiteral("/control/vendor/files/") + QLatin1String(name));
    }
    // Runs the folder's copy with --data-dir on the folder, so it reads the Tarvenkol.ini written
    // by the constructor. The install case adds --install.
    testutil::RunResult check(bool install)
    {
        QStringList args{"--data-dir", dir.path(), "update-check"};
        if (install)
            args << "--install";
        return testutil::run(args, exe);
    }
    // The folder's files but the settings file and its lock, as one line.
    std::string files() const
    {
        // Hidden files are listed too, so a leftover dot-file would show. Any name starting with
        // "Tarvenkol.ini" is skipped, and the sort by name gives for example "tarvenkol
        // tarvenkolOld".
        QStringList out;
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            if (!f.startsWith(QLatin1String("Tarvenkol.ini")))
                out << f;
        return out.join(QLatin1Char(' ')).toStdString();
    }
};

} // namespace

TEST(UpdateCheck, ComparesThePublishedTextExactly)
{
    UpdateRig rig;
    const QString own = update::ownVersion();

    // With exactly the program's own version text, the check exits 0, writes nothing to stdout and
    // writes only the up-to-date message to stderr.
    rig.put("VersionTarvenkol.txt", own.toUtf8());
    testutil::RunResult r = rig.check(false);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.isEmpty()) << "no window when the versions are equal";
    EXPECT_EQ(QString::fromUtf8(r.err), QStringLiteral("Bы используете актуальную версию ") + own + "\n");

    // Only a trailing "\n" differs, and that is enough to count as another version. Both lines
    // then show the same text.
    rig.put("VersionTarvenkol.txt", own.toUtf8() + "\n");
    r = rig.check(false);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("Вы работаете с устаревшей версией: ") + own +
                                            QStringLiteral("\nДоступна новая версия программы : ") + own +
                                            "\n\n");
    EXPECT_TRUE(r.err.isEmpty());

    // The check is not written to the request log, even when the log is on.
    EXPECT_FALSE(QFile::exists(rig.dir.filePath(QStringLiteral("GridLog.txt"))));
    // The last request the stand recorded is the version file, so the check did reach the vendor
    // path although no GridLog.txt appeared.
    const QJsonArray journal = rig.stand.journal();
    ASSERT_FALSE(journal.isEmpty());
    EXPECT_EQ(journal.last().toObject().value("path").toString(),
              QStringLiteral("/vendor/files/VersionTarvenkol.txt"));
}

TEST(UpdateCheck, NoAnswerOrAnotherStatusShowsNothing)
{
    UpdateRig rig;
    // With no version file published, the check exits 1 and prints nothing on either stream.
    rig.remove("VersionTarvenkol.txt");
    testutil::RunResult r = rig.check(false);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

    rig.put("VersionTarvenkol.txt", "0.0.0.1");
    // A fault on the /vendor path with close set, sent through the stand's control path. Even with
    // --install the check then exits 1 silently and leaves the copy as it was.
    rig.stand.fault(R"({"path": "/vendor", "close": true, "times": -1})");
    r = rig.check(true);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(digest(rig.exe), rig.original);
}

TEST(UpdateCheck, InstallsASignedProgramAndKeepsTheRunningOneAsOld)
{
    UpdateRig rig;
    // A tarvenkolOld left by an earlier update; the install must overwrite it with the running
    // program's bytes.
    ASSERT_TRUE(testutil::writeAll(rig.dir.filePath(QStringLiteral("tarvenkolOld")), "an update before"));
    rig.put("VersionTarvenkol.txt", "9.0.0.1");
    rig.put("Tarvenkol.exe", rig.newProgram);
    // Signed with the private key matching the configured public key, so this signature should
    // verify.
    rig.put("Tarvenkol.exe.sig", testutil::ed25519Sign(rig.newProgram, fixtureBytes("vendor-test.key")));
    // Permissions are taken before the install and compared after it, to show the new program
    // keeps the mode of the file it replaced.
    const QFile::Permissions mode = QFile::permissions(rig.exe);

    const testutil::RunResult r = rig.check(true);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.err),
              QStringLiteral("Программа будет закрыта. Для обновления запустите ее заново\n"));
    EXPECT_EQ(testutil::readAll(rig.exe), rig.newProgram);
    EXPECT_EQ(QFile::permissions(rig.exe), mode);
    EXPECT_EQ(digest(rig.dir.filePath(QStringLiteral("tarvenkolOld"))), rig.original);
    // Only these two names remain, so no downloaded or temporary file was left behind.
    EXPECT_EQ(rig.files(), "tarvenkol tarvenkolOld");

    bool asked = false;
    // Scans every request for the program file. The last Accept header found on such a request
    // decides asked, so a later request with another Accept would turn it back to false.
    for (const QJsonValue& v : rig.stand.journal()) {
        const QJsonObject o = v.toObject();
        if (o.value("path").toString() != QStringLiteral("/vendor/files/Tarvenkol.exe"))
            continue;
        for (const QJsonValue& h : o.value("headers").toArray())
            if (h.toArray().at(0).toString().compare("Accept", Qt::CaseInsensitive) == 0)
                asked = h.toArray().at(1).toString() == QStringLiteral("application/exe");
    }
    EXPECT_TRUE(asked) << "the program file is asked for with Accept:application/exe";
}

TEST(UpdateCheck, RefusesAProgramWhoseSignatureDoesNotVerify)
{
    UpdateRig rig;
    rig.put("VersionTarvenkol.txt", "9.0.0.1");
    rig.put("Tarvenkol.exe", rig.newProgram);
    QByteArray tampered = rig.newProgram;
    // One byte changed at index 10, so a signature over tampered does not match the published
    // program.
    tampered[10] = 'X';
    const QByteArray key = fixtureBytes("vendor-test.key");
    struct Case
    {
        const char* name;
        QByteArray signature; // empty: the server has none
    };
    const QList<Case> cases = {
        {"signed other bytes", testutil::ed25519Sign(tampered, key)},
        {"signed by a foreign key", testutil::ed25519Sign(rig.newProgram, fixtureBytes("foreign.key"))},
        {"no signature at all", {}},
    };
    // The cases run in order on the same rig. The published program stays; only the .sig is
    // replaced or removed.
    for (const Case& c : cases) {
        if (c.signature.isEmpty())
            rig.remove("Tarvenkol.exe.sig");
        else
            rig.put("Tarvenkol.exe.sig", c.signature);
        const testutil::RunResult r = rig.check(true);
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_EQ(QString::fromUtf8(r.err),
                  QStringLiteral(
                      "He удалось обновить Tarvenkol автоматически. Обновите программу самостоятельно\n"))
            << c.name;
        EXPECT_EQ(digest(rig.exe), rig.original) << c.name;
        // The program is the only file left, so a refused download leaves nothing behind.
        EXPECT_EQ(rig.files(), "tarvenkol") << c.name;
    }
}

TEST(UpdateCheck, TheWindowDownloadsOnItsThreadAndReplacesTheProgram)
{
    UpdateRig rig;
    // The window works on a program file of its own, not on the test binary.
    const QString program = rig.dir.filePath(QStringLiteral("program"));
    ASSERT_TRUE(testutil::writeAll(program, "the running program"));
    rig.put("Tarvenkol.exe", rig.newProgram);
    ScriptedDialogs dialogs;
    // The window reads the folder's settings, which carry the stand's hosts and the public key.
    TNewVers window(dialogs, IniFile(rig.dir.filePath(QStringLiteral("Tarvenkol.ini"))));
    window.programPath = program;
    int quits = 0;
    // quit is counted rather than carried out, so the test process stays alive when the window
    // asks to close.
    window.quit = [&quits] { ++quits; };
    window.setVersions(update::ownVersion(), QStringLiteral("9.0.0.1"));
    window.show();
    auto* bar = window.findChild<QProgressBar*>(QStringLiteral("pbDownload"));
    int largestMaximum = 0;
    // Keeps the bar's maximum only while a positive value is set, that is during a download.
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
        if (value > 0)
            largestMaximum = std::max(largestMaximum, bar->maximum());
    });

    // First a program signed by someone else: refused, nothing replaced.
    rig.put("Tarvenkol.exe.sig", testutil::ed25519Sign(rig.newProgram, fixtureBytes("foreign.key")));
    // The spy collects each finished(bool). takeFirst removes the entry, so the second wait sees
    // only the second attempt.
    QSignalSpy done(&window, &TNewVers::finished);
    window.findChild<QPushButton*>(QStringLiteral("btnUpdate"))->click();
    // Checked right after click() returns, before the wait runs the event loop.
    EXPECT_TRUE(bar->isVisible());
    ASSERT_TRUE(done.wait(30000));
    EXPECT_FALSE(done.takeFirst().at(0).toBool());
    EXPECT_EQ(
        dialogs.lastText(),
        QStringLiteral("He удалось обновить Tarvenkol автоматически. Обновите программу самостоятельно"));
    // The refused attempt left the program file as it was and did not ask to quit.
    EXPECT_EQ(testutil::readAll(program), QByteArray("the running program"));
    EXPECT_EQ(quits, 0);

    // The same window is used again, now with a signature from the matching key.
    rig.put("Tarvenkol.exe.sig", testutil::ed25519Sign(rig.newProgram, fixtureBytes("vendor-test.key")));
    window.findChild<QPushButton*>(QStringLiteral("btnUpdate"))->click();
    ASSERT_TRUE(done.wait(30000));
    EXPECT_TRUE(done.takeFirst().at(0).toBool());
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("Программа будет закрыта. Для обновления запустите ее заново"));
    EXPECT_EQ(testutil::readAll(program), rig.newProgram);
    // The replaced program is kept as tarvenkolOld, in the same folder as programPath.
    EXPECT_EQ(testutil::readAll(rig.dir.filePath(QStringLiteral("tarvenkolOld"))),
              QByteArray("the running program"));
    EXPECT_FALSE(bar->isVisible());
    // 274 bytes / 100 = 2 by integer division.
    EXPECT_EQ(largestMaximum, int(rig.newProgram.size() / 100)) << "a bar step for every 100 bytes";
    EXPECT_EQ(quits, 1);
}
