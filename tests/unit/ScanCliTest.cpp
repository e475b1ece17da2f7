// `tarvenkol scan --stdin` and `compare-tsd`: the table on stdout, every balloon and message
// on stderr in order.
#include "support/TestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Resolves a file name inside the scan test directory.
QString fx(const char* name)
{
    return testutil::fixture(QStringLiteral("scan/") + QLatin1String(name));
}

// These are the first two stdout lines of a CZ table: the kind line and the column captions, with
// no status column in add mode.
const QByteArray kHeader =
    QByteArray("kind\tCZ\n") + QStringLiteral("№\tКИ (код идентификации)\tКлюч\n").toUtf8();

} // namespace

// Both CR LF and LF end a read, and the final line with no newline is still read. A blank line
// produces nothing. The repeated code and the 13-digit EAN are refused with their messages on
// stderr, in the same order. A 25-character code keeps its tail as the key, with 0x1D inserted
// before 8005 and before 93. The 29-character read splits 21+8.
TEST(ScanCli, KeyboardScannerLinesAreReadsOfTheWindow)
{
    QTemporaryDir dir;
    const QByteArray input = "010460123456789321AbCdEfG8005123456930ABC\r\n"
                             "010460123456789321AbCdEfG8005123456930ABC\n"
                             "4601234567893\n"
                             "\n"
                             "04601234567893ABCDEFG12345678";
    const testutil::RunResult r =
        testutil::run({"--data-dir", dir.path(), "scan", "--stdin", "--mode", "add"}, {}, 60000, input);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, kHeader + "1\t010460123456789321AbCdEfG\t\x1d"
                               "8005123456\x1d"
                               "930ABC\n"
                               "2\t04601234567893ABCDEFG\t12345678\n");
    EXPECT_EQ(QString::fromUtf8(r.err),
              QStringLiteral("Код уже присутствует в таблице, по этому не добавлен\n"
                             "Вы отсканировали EAN, вместо DataMatrix\n"));
}

// Only two reads count. The first marks its row НАЙДЕН, and the second is not in the table and
// only yields the stderr message. The third read comes after --count, so its row keeps an empty
// status.
TEST(ScanCli, CountEndsTheRunAndVerifyWorksOnTheLoadedFile)
{
    QTemporaryDir dir;
    const QByteArray input = "010460123456789321HiJkLmN800512345693zz99\n"
                             "010460123456789321NotThere\n"
                             "010460123456789321AbCdEfG\n";
    const testutil::RunResult r = testutil::run({"--data-dir", dir.path(), "scan", "--stdin", "--mode",
                                                 "verify", "--count", "2", fx("table_codes.txt")},
                                                {}, 60000, input);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.split('\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[1].endsWith("\t")) << "the status column has no caption in verify mode";
    EXPECT_TRUE(lines[2].endsWith("\t")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("\tНАЙДЕН").toUtf8())) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].endsWith("\t")) << "the third read came after --count";
    EXPECT_EQ(QString::fromUtf8(r.err),
              QStringLiteral("Считанный код не найден в таблице. Попробуйте отсканировать его снова\n"));
}

// Each refusal exits with 1, leaves stdout empty and prints one message on stderr. The cases are
// an unopenable port, two scanner sources at once, an address that cannot be listened on, an
// unknown mode and a missing TSD export.
TEST(ScanCli, RefusesWhatItCannotUse)
{
    QTemporaryDir dir;
    struct Case
    {
        QStringList args;
        QString err;
    };
    const QList<Case> cases = {
        {{"scan", "--serial", "/nonexistent/ttyUSB9"}, "Error opening port /nonexistent/ttyUSB9"},
        {{"scan", "--stdin", "--serial", "/dev/null"},
         "Укажите один сканер: --serial УСТРОЙСТВО, --listen АДРЕС[:ПОРТ] или --stdin"},
        {{"scan", "--listen", "203.0.113.7:7778"},
         "Не удалось принимать подключения телефона на 203.0.113.7:7778"},
        {{"scan", "--stdin", "--mode", "information"}, "Режим сканера: add, verify или delete"},
        {{"compare-tsd", fx("table_codes.txt"), dir.filePath("absent.txt")},
         "Не удалось открыть файл выгрузки из ТСД"},
    };
    for (const Case& c : cases) {
        const testutil::RunResult r =
            testutil::run(QStringList{"--data-dir", dir.path()} + c.args, {}, 60000, {});
        EXPECT_EQ(r.exitCode, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString();
        EXPECT_EQ(QString::fromUtf8(r.err).trimmed(), c.err) << c.args.join(' ').toStdString();
    }
}

// The rebuilt table lists the code that is only in the TSD export first, as ЛИШНИЙ, and the three
// matched codes as НАЙДЕН. The summary goes to stderr with tab-aligned counts and CR LF between
// lines.
TEST(ScanCli, CompareTsdPrintsTheRebuiltTableAndTheResult)
{
    QTemporaryDir dir;
    const testutil::RunResult r =
        testutil::run({"--data-dir", dir.path(), "compare-tsd", fx("table_codes.txt"), fx("tsd_export.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("kind\tCZ\n№\tКИ (код идентификации)\tКлюч\tСтатус\n"
                                                       "1\t010460123456789321Extra01\t\tЛИШНИЙ\n"
                                                       "2\t010460123456789321AbCdEfG\t\tНАЙДЕН\n"
                                                       "3\t010460123456789321HiJkLmN\t\tНАЙДЕН\n"
                                                       "4\t010460123456789321OpQrStU\t\tНАЙДЕН\n"));
    EXPECT_EQ(QString::fromUtf8(r.err),
              QStringLiteral("Сверка кодов с ТСД проведена успешно: \r\nСовпадений : "
                             "\t\t\t\t3\r\nОтсутствуют: \t\t\t\t0\r\nЛишние в ТСД:\t\t\t\t1\n"));
}
