#include "core/IniFile.h"
#include "core/AppPaths.h"
#include "core/Cp1251.h"
#include "support/TestUtil.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testutil::readAll;
using testutil::writeAll;

TEST(Cp1251, RoundTripsRussianText)
{
    const QString text = QStringLiteral("Ёлка ёж АЯ аяъ №«»—");
    const QByteArray bytes = cp1251::encode(text);
    EXPECT_EQ(bytes, QByteArray("\xA8\xEB\xEA\xE0 \xB8\xE6 \xC0\xDF \xE0\xFF\xFA \xB9\xAB\xBB\x97"));
    EXPECT_EQ(cp1251::decode(bytes), text);
    EXPECT_EQ(cp1251::encode(QStringLiteral("中")), QByteArray("?"));
    EXPECT_EQ(cp1251::decode(QByteArray("\x1D", 1)), QString(QChar(0x1D)));
}

TEST(IniFile, ReadsWindowsRulesWithoutRegardToCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Tarvenkol.ini");
    writeAll(path, cp1251::encode(QStringLiteral(
                       "; comment\r\n[Ovner]\r\n INN = 7707083893 \r\nUser=ООО \"Ромашка\"\r\n"
                       "[Lembrovitsa]\r\nPathDir=C:\\Шаблоны\r\nQuoted=\"  x  \"\r\n"
                       "[CRPT]\r\nTG=abc\r\nHex=$1F\r\n[7707083893]\r\nshort_name=Ромашка\r\n")));
    IniFile ini(path);
    EXPECT_EQ(ini.readString("OVNER", "inn"), "7707083893");
    EXPECT_EQ(ini.readString("Ovner", "User"), QStringLiteral("ООО \"Ромашка\""));
    EXPECT_EQ(ini.readString("lembrovitsa", "PathDIR"), QStringLiteral("C:\\Шаблоны"));
    EXPECT_EQ(ini.readString("Lembrovitsa", "Quoted"), "  x  ");
    EXPECT_EQ(ini.readString("Lembrovitsa", "Missing", "def"), "def");
    EXPECT_EQ(ini.readString("NoSection", "INN", "d"), "d");
    EXPECT_EQ(ini.readInteger("CRPT", "TG", 0), 0); // unparsable -> default
    EXPECT_EQ(ini.readInteger("CRPT", "TG", 2), 2);
    EXPECT_EQ(ini.readInteger("CRPT", "Hex", 0), 31);
    EXPECT_EQ(ini.readString("7707083893", "short_name"), QStringLiteral("Ромашка"));
    EXPECT_EQ(IniFile(dir.filePath("absent.ini")).readInteger("CRPT", "TG", 1), 1);
}

TEST(IniFile, ReadLengthDependsOnTheReader)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    IniFile main(path, IniFile::kMainWindowReadLimit);
    const QString token(40000, 'x');
    ASSERT_TRUE(main.writeString("CRPT", "TokenCRPT", token));
    EXPECT_EQ(main.readString("CRPT", "TokenCRPT").size(), 32768);
    EXPECT_EQ(IniFile(path).readString("CRPT", "TokenCRPT").size(), 2047);
    main.writeString("CRPT", "Short", "abc");
    EXPECT_EQ(IniFile(path).readString("CRPT", "Short"), "abc");
}

TEST(IniFile, WritesInPlaceAtomicallyOwnerOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Tarvenkol.ini");
    writeAll(path, "[Ovner]\r\nINN=1\r\n; keep me\r\n\r\n[Other]\r\nA=1\r\n");
    IniFile ini(path);
    ASSERT_TRUE(ini.writeString("ovner", "inn", "7707083893"));
    ASSERT_TRUE(ini.writeString("Ovner", "User", QStringLiteral("Ромашка")));
    ASSERT_TRUE(ini.writeInteger("CRPT", "TG", 2));
    ASSERT_TRUE(ini.writeString("7707083893", "EAN13", "2900000000018"));
    EXPECT_EQ(readAll(path),
              cp1251::encode(QStringLiteral("[Ovner]\r\nINN=7707083893\r\nUser=Ромашка\r\n; keep me\r\n\r\n"
                                            "[Other]\r\nA=1\r\n\r\n[CRPT]\r\nTG=2\r\n\r\n[7707083893]\r\n"
                                            "EAN13=2900000000018\r\n")));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup),
              QFileDevice::Permissions());
    EXPECT_EQ(ini.readInteger("crpt", "tg"), 2);
    ASSERT_TRUE(ini.deleteKey("Ovner", "User"));
    EXPECT_FALSE(ini.hasKey("Ovner", "User"));
    ASSERT_TRUE(ini.writeDate("RECEIPT", "D", QDate(2026, 3, 9)));
    EXPECT_EQ(ini.readString("RECEIPT", "D"), "09.03.2026");
    EXPECT_EQ(ini.readDate("RECEIPT", "D"), QDate(2026, 3, 9));
}

TEST(IniFile, FailedWriteKeepsTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Tarvenkol.ini");
    writeAll(path, "[A]\r\nK=1\r\n");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner); // no new files in the folder
    IniFile ini(path);
    const bool written = ini.writeString("A", "K", "2");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (geteuid() != 0) { // root writes anyway
        EXPECT_FALSE(written);
    }
    EXPECT_EQ(ini.readString("A", "K").size(), 1);
}

TEST(AppPaths, DataDirAnywhereAmongArguments)
{
    QStringList args{"import", "--data-dir", "/tmp/x", "file.csv"};
    AppPaths p = AppPaths::fromArguments(args, "/opt/tarvenkol");
    EXPECT_EQ(p.programDir(), "/tmp/x");
    EXPECT_EQ(args, (QStringList{"import", "file.csv"}));
    QStringList args2{"--data-dir=/srv/t/", "a"};
    EXPECT_EQ(AppPaths::fromArguments(args2, "/opt").iniFile(), "/srv/t/Tarvenkol.ini");
    QStringList none{"a"};
    EXPECT_EQ(AppPaths::fromArguments(none, "/opt/tk").programDir(), AppPaths::userDataDir());
}

// Without --data-dir: the executable's folder only when it holds Tarvenkol.ini (portable use),
// else the user's own folder under the XDG data home, made owner-only on first start.
TEST(AppPaths, PortableFolderOrTheUsersOwn)
{
    QTemporaryDir exe, home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    const QString user = home.path() + QStringLiteral("/Tarvenkol");
    EXPECT_EQ(AppPaths::userDataDir(), user);
    EXPECT_EQ(AppPaths::defaultProgramDir(exe.path()), user);
    const AppPaths installed(AppPaths::defaultProgramDir(exe.path()));
    ASSERT_TRUE(installed.prepare());
    EXPECT_TRUE(QFileInfo(installed.templatesDir()).isDir());
    EXPECT_EQ(QFileInfo(user).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    QFile ini(exe.path() + QStringLiteral("/Tarvenkol.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    EXPECT_EQ(AppPaths::defaultProgramDir(exe.path()), exe.path());
    // A portable folder is used as it is: nothing is made in it.
    EXPECT_TRUE(AppPaths(exe.path()).prepare());
    EXPECT_FALSE(QFileInfo::exists(AppPaths(exe.path()).templatesDir()));
    qunsetenv("XDG_DATA_HOME");
}
