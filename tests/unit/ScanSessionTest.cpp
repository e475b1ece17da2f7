// The matching of scanner reads against the code table: serial reads, the scanning window's
// reads and the phone's messages in every mode, and the comparison with a terminal export.
#include "scan/ScanSession.h"
#include "codes/CodeTable.h"
#include "doubles/ScriptedDialogs.h"
#include "platform/Keyboard.h"
#include "scan/TsdCompare.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

using scan::Mode;
using scan::Outcome;

namespace {

const QString G(QChar(0x1D));
const QString kUnit = QStringLiteral("010460123456789321AbCdEfG");                          // 25
const QString kBlockRead = kUnit + QStringLiteral("8005123456") + QStringLiteral("93dGx4"); // 41
const QString kBlockKey = G + QStringLiteral("8005123456") + G + QStringLiteral("93dGx4");
const QString kPack = QStringLiteral("04601234567893ABCDEFG12345678"); // 29

struct Rig
{
    CodeTable table;
    ScriptedDialogs dialogs;
    scan::ScanSession session{table, dialogs};
    QList<QPair<int, int>> progress;
    Rig()
    {
        session.hooks.progress = [this](int v, int m) { progress.append({v, m}); };
    }
    QStringList ids() const
    {
        QStringList out;
        for (int r = 0; r < table.rowCount(); ++r)
            out << table.cell(r, CodeTable::Id);
        return out;
    }
    QStringList balloons() const
    {
        QStringList out;
        for (const auto& b : dialogs.balloons)
            out << b.text;
        return out;
    }
};

class RecordingKeyboard final : public Keyboard
{
public:
    bool typeText(const QString& text) override
    {
        typed += text;
        return true;
    }
    QString typed;
};

} // namespace

TEST(ScanSession, SerialBlockCodeInControlNoiseIsSplitWithItsSeparators)
{
    Rig rig;
    const QByteArray noisy = "\x02\xE8" + kBlockRead.left(25).toLatin1() + "\x1D" +
                             kBlockRead.mid(25, 10).toLatin1() + "\x1D" + kBlockRead.mid(35).toLatin1() +
                             "\x03\r\n";
    EXPECT_EQ(rig.session.ProcessComRead(noisy), Outcome::Read);
    ASSERT_EQ(rig.table.rowCount(), 1);
    EXPECT_EQ(rig.table.cell(0, CodeTable::Id), kUnit);
    EXPECT_EQ(rig.table.cell(0, CodeTable::Key), kBlockKey);
    EXPECT_EQ(rig.table.cell(0, CodeTable::Number), QStringLiteral("1"));
    EXPECT_TRUE(rig.dialogs.balloons.isEmpty());
    // Nothing but control bytes is no read at all.
    EXPECT_EQ(rig.session.ProcessComRead("\x02\x03\r\n"), Outcome::Ignored);
}

TEST(ScanSession, ReadsThatAreNoMarkingCodeAreRefusedByLength)
{
    struct Case
    {
        const char* name;
        bool serial;
        QString read;
        QString balloon;
        int sounds;
        int msec; // how long the balloon stays
    };
    const QList<Case> cases = {
        {"EAN-13 on the serial scanner", true, QStringLiteral("4601234567893"), scan::kMsgEan, 1, 5000},
        {"EAN-8 in the window", false, QStringLiteral("46012345"), scan::kMsgEan, 1, 10000},
        {"28 characters on the serial scanner", true, kPack.left(28), scan::kMsgShortSerial, 0, 10000},
        {"21 characters pass the window but not the serial scanner", true, kPack.left(21),
         scan::kMsgShortSerial, 0, 10000},
        {"20 characters are an SSCC, 19 too short in the window", false, kPack.left(19),
         scan::kMsgShortWindow, 0, 10000},
    };
    for (const Case& c : cases) {
        Rig rig;
        if (c.serial)
            rig.session.ProcessComRead(c.read.toLatin1());
        else
            rig.session.ProcessScan(c.read);
        EXPECT_EQ(rig.balloons(), QStringList{c.balloon}) << c.name;
        EXPECT_EQ(rig.dialogs.balloons.value(0).title, scan::kTitleWarning) << c.name;
        EXPECT_EQ(rig.dialogs.sounds(), c.sounds) << c.name;
        EXPECT_EQ(rig.dialogs.balloons.value(0).msec, c.msec) << c.name;
        EXPECT_FALSE(rig.table.isFilled()) << c.name;
    }
}

TEST(ScanSession, ANewReadTakesDownThePreviousBalloon)
{
    Rig rig;
    rig.session.ProcessComRead("4601234567893");
    ASSERT_NE(rig.dialogs.shownBalloon(), nullptr);
    // A good read of either scanner shows nothing and leaves no balloon of the last one up.
    rig.session.ProcessComRead(kPack.toLatin1());
    EXPECT_EQ(rig.dialogs.shownBalloon(), nullptr);
    rig.session.ProcessScan(QStringLiteral("46012345"));
    ASSERT_NE(rig.dialogs.shownBalloon(), nullptr);
    rig.session.ProcessScan(kBlockRead);
    EXPECT_EQ(rig.dialogs.shownBalloon(), nullptr);
    // A refused read replaces the balloon with its own; an empty one leaves it.
    rig.session.ProcessScan(kPack);
    ASSERT_NE(rig.dialogs.shownBalloon(), nullptr);
    EXPECT_EQ(rig.dialogs.shownBalloon()->text, scan::kMsgDuplicate);
    rig.session.ProcessScan(QString());
    EXPECT_NE(rig.dialogs.shownBalloon(), nullptr);
}

TEST(ScanSession, AddRefusesADuplicateAndKeepsSsccWhole)
{
    Rig rig;
    rig.session.ProcessScan(kPack);
    rig.session.ProcessComRead(kPack.toLatin1());
    EXPECT_EQ(rig.ids(), QStringList{kPack.left(21)});
    EXPECT_EQ(rig.table.cell(0, CodeTable::Key), kPack.mid(21));
    EXPECT_EQ(rig.balloons(), QStringList{scan::kMsgDuplicate});
    EXPECT_EQ(rig.dialogs.sounds(), 1);

    // A bracketed row matches the plain read of the same code.
    Rig bracketed;
    bracketed.table.appendRow({QString(), QStringLiteral("(01)04601234567893(21)AbCdEfG"), QString()});
    bracketed.session.ProcessScan(kBlockRead);
    EXPECT_EQ(bracketed.table.rowCount(), 1);
    EXPECT_EQ(bracketed.balloons(), QStringList{scan::kMsgDuplicate});

    const QString sscc = QStringLiteral("00146012340000000019");
    rig.session.ProcessScan(sscc);
    EXPECT_EQ(rig.ids().last(), sscc);
    EXPECT_TRUE(rig.table.cell(1, CodeTable::Key).isEmpty());
    EXPECT_EQ(rig.table.kind(), QStringLiteral("CZ"));
}

TEST(ScanSession, VerifyMarksTheRowOfTheIdentificationPart)
{
    Rig rig;
    rig.table.appendRow({QString(), kPack.left(21), kPack.mid(21)});
    rig.table.appendRow({QString(), kUnit, kBlockKey});
    rig.session.mode = Mode::Verify;
    rig.session.prepareVerify();
    EXPECT_EQ(rig.table.columnCount(), 4);
    EXPECT_EQ(rig.table.width(CodeTable::Status), 0);

    rig.session.ProcessComRead(kBlockRead.toLatin1());
    EXPECT_EQ(rig.table.cell(1, CodeTable::Status), scan::kFound);
    EXPECT_TRUE(rig.table.cell(0, CodeTable::Status).isEmpty());
    EXPECT_TRUE(rig.dialogs.messages.isEmpty());

    rig.session.ProcessScan(QStringLiteral("010460123456789321ZZZZZZZ"));
    ASSERT_EQ(rig.dialogs.messages.size(), 1);
    EXPECT_EQ(rig.dialogs.lastText(), scan::kMsgNotFoundVerify);
    EXPECT_EQ(rig.table.rowCount(), 2);
}

TEST(ScanSession, DeleteRemovesTheFirstMatchAndRenumbers)
{
    Rig rig;
    const QString other = QStringLiteral("010460123456789321OtherOn");
    rig.table.appendRow({QString(), other, QString()});
    rig.table.appendRow({QString(), kUnit, kBlockKey});
    rig.table.appendRow({QString(), kUnit, kBlockKey});
    rig.session.mode = Mode::Delete;
    rig.session.ProcessScan(kBlockRead);
    EXPECT_EQ(rig.ids(), (QStringList{other, kUnit}));
    EXPECT_EQ(rig.table.cell(1, CodeTable::Number), QStringLiteral("2"));

    rig.session.ProcessScan(QStringLiteral("010460123456789321Missing"));
    EXPECT_EQ(rig.balloons(), QStringList{scan::kMsgNotFoundDelete});
    EXPECT_EQ(rig.dialogs.sounds(), 1);
    EXPECT_EQ(rig.table.rowCount(), 2);
}

TEST(ScanSession, InformationModeAsksForTheCodeAndItsEan)
{
    Rig rig;
    rig.session.mode = Mode::Information;
    QStringList asked;
    rig.session.hooks.information = [&](const QString& code, const QString& ean) { asked << code << ean; };
    rig.session.ProcessScan(kBlockRead);
    rig.session.ProcessScan(QStringLiteral("146012340000000019"));
    EXPECT_EQ(asked, (QStringList{
                         kUnit, QStringLiteral("4601234567893"), QStringLiteral("146012340000000019"), {}}));
    EXPECT_FALSE(rig.table.isFilled());
}

TEST(ScanSession, PhoneBatchAddsEveryCodeAndDropsShortReadsSilently)
{
    Rig rig;
    EXPECT_EQ(rig.session.phoneMessage(QStringLiteral("_ACS_CFG_ 7778,host,192.168.0.2")), Outcome::Greeting);
    EXPECT_EQ(rig.balloons(), QStringList{scan::kMsgPhoneConnected});
    EXPECT_EQ(rig.dialogs.balloons.value(0).title, scan::kTitleInfo);

    EXPECT_EQ(rig.session.phoneMessage(QStringLiteral("TASK_KM_3")), Outcome::Task);
    EXPECT_TRUE(rig.session.batch());
    EXPECT_EQ(rig.session.phoneMessage(kPack + QStringLiteral("\r\n")), Outcome::Read);
    EXPECT_EQ(rig.session.phoneMessage(QString(QChar(0xE8)) + G + kBlockRead + QStringLiteral("\r\n")),
              Outcome::Read);
    EXPECT_EQ(rig.session.phoneMessage(kPack + QStringLiteral("\r\n")), Outcome::Read);
    rig.session.phoneMessage(QStringLiteral("4601234567893\r\n"));
    rig.session.phoneMessage(QStringLiteral("0104601234\r\n"));
    EXPECT_EQ(rig.session.phoneMessage(QStringLiteral("TASK_KM_END")), Outcome::Task);
    EXPECT_FALSE(rig.session.batch());

    EXPECT_EQ(rig.ids(), (QStringList{kPack.left(21), kUnit, kPack.left(21)}));
    EXPECT_EQ(rig.table.cell(1, CodeTable::Key), kBlockKey);
    EXPECT_EQ(rig.dialogs.balloons.size(), 1); // the greeting's only
    ASSERT_FALSE(rig.progress.isEmpty());
    EXPECT_EQ(rig.progress.first(), qMakePair(1, 3));
    EXPECT_EQ(rig.progress.last(), qMakePair(0, 0));

    // After the batch the duplicate test is back.
    rig.session.phoneMessage(kPack);
    EXPECT_EQ(rig.table.rowCount(), 3);
    EXPECT_EQ(rig.balloons().last(), scan::kMsgDuplicate);

    Rig odd;
    odd.session.phoneMessage(QStringLiteral("TASK_KM_many"));
    EXPECT_EQ(odd.progress.value(0), qMakePair(1, 2));
}

TEST(ScanSession, KeyboardEmulationTypesCodesButNotTheGreeting)
{
    Rig rig;
    RecordingKeyboard keyboard;
    rig.session.keyboardEmulation = true;
    rig.session.keyboard = &keyboard;
    EXPECT_EQ(rig.session.phoneMessage(QStringLiteral("_ACS_CFG_ 7778,host,10.0.0.2")), Outcome::Greeting);
    EXPECT_EQ(rig.session.phoneMessage(kPack + QStringLiteral("\r\n")), Outcome::Read);
    EXPECT_EQ(keyboard.typed, kPack + QStringLiteral("\r\n"));
    EXPECT_FALSE(rig.table.isFilled());
}

TEST(TsdCompare, RebuildsTheTableWithMissingExtraAndMatchedCodes)
{
    const QByteArray tsd = testutil::readAll(testutil::fixture(QStringLiteral("scan/tsd_export.txt")));
    ASSERT_FALSE(tsd.isEmpty());
    const QString a = QStringLiteral("010460123456789321AbCdEfG");
    const QString b = QStringLiteral("010460123456789321HiJkLmN");
    const QString c = QStringLiteral("010460123456789321OpQrStU");
    const QString extra = QStringLiteral("010460123456789321Extra01");
    const QString gone = QStringLiteral("010460123456789321Gone000");

    struct Case
    {
        const char* name;
        QStringList table;
        QStringList rows; // "code status"
        int matched, missing, extra;
    };
    const QList<Case> cases = {
        {"the table's codes plus one more",
         {a, b, c, a},
         {extra + " ЛИШНИЙ", a + " НАЙДЕН", b + " НАЙДЕН", c + " НАЙДЕН"},
         3,
         0,
         1},
        {"one code the terminal lacks",
         {c, gone, a},
         {gone + " НЕ НАЙДЕН", extra + " ЛИШНИЙ", b + " ЛИШНИЙ", a + " НАЙДЕН", c + " НАЙДЕН"},
         2,
         1,
         2},
    };
    for (const Case& k : cases) {
        CodeTable table;
        for (const QString& code : k.table)
            table.appendRow({QString(), code, G + QStringLiteral("93ab12")});
        const scan::TsdComparison r = scan::compareWithTsd(table, tsd);
        ASSERT_TRUE(r.ok) << k.name;
        QStringList rows;
        for (int i = 0; i < table.rowCount(); ++i) {
            EXPECT_EQ(table.cell(i, CodeTable::Number), QString::number(i + 1)) << k.name;
            EXPECT_TRUE(table.cell(i, CodeTable::Key).isEmpty()) << k.name;
            rows << table.cell(i, CodeTable::Id) + QLatin1Char(' ') + table.cell(i, CodeTable::Status);
        }
        EXPECT_EQ(rows.join(QLatin1Char('\n')).toStdString(), k.rows.join(QLatin1Char('\n')).toStdString())
            << k.name;
        EXPECT_EQ(table.header(CodeTable::Status), QStringLiteral("Статус")) << k.name;
        EXPECT_TRUE(table.isHidden(CodeTable::Key)) << k.name;
        EXPECT_EQ(table.width(CodeTable::Status), 100) << k.name;
        EXPECT_EQ(r.message,
                  QStringLiteral("Сверка кодов с ТСД проведена успешно: \r\nСовпадений : \t\t\t\t%1\r\n"
                                 "Отсутствуют: \t\t\t\t%2\r\nЛишние в ТСД:\t\t\t\t%3")
                      .arg(k.matched)
                      .arg(k.missing)
                      .arg(k.extra))
            << k.name;
    }
}

TEST(TsdCompare, AnUnreadableFileChangesNothing)
{
    CodeTable table;
    table.appendRow({QString(), kUnit, kBlockKey});
    for (const QString& path : {QStringLiteral("/nonexistent/tsd.txt")}) {
        const scan::TsdComparison r = scan::compareWithTsdFile(table, path);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, QStringLiteral("Не удалось открыть файл выгрузки из ТСД"));
    }
    const scan::TsdComparison binary = scan::compareWithTsd(table, QByteArray("abc\0def", 7));
    EXPECT_FALSE(binary.ok);
    EXPECT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.cell(0, CodeTable::Key), kBlockKey);
}
