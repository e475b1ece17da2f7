/*
 * Runs the built program's crpt command on a one-receipt export and checks the whole output. The
 * formatted report goes to stdout, followed by the code table as tab-separated text. A file with a
 * wrong magic, and a file that does not exist, each give exit code 1, an empty stdout and one
 * message on stderr.
 */
#include "support/CrptBuilder.h"
#include "support/TestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace crptfix;

TEST(CrptCli, PrintsTheReportThenTheCodeTable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("z.crpt");
    ASSERT_TRUE(testutil::writeAll(path, file({receipt(1700000000, 42,
                                                       item("Сигареты", 18900,
                                                            "0104601234567893215abcdefg\x1D"
                                                            "93dGVz"))})));
    // --data-dir points the program's own files at the temporary directory.
    const testutil::RunResult r = testutil::run({"--data-dir", dir.path(), "crpt", path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty());
    const QList<QByteArray> lines = r.out.split('\n');
    EXPECT_EQ(lines.value(0), "");
    EXPECT_EQ(lines.value(1), QByteArray(58, '='));
    EXPECT_EQ(lines.value(2), QString("Документ:").leftJustified(39).toUtf8() + " Кассовый чек");
    EXPECT_TRUE(
        r.out.contains("  | " + QString("Наименование товара").leftJustified(40).toUtf8() + "Сигареты\n"));
    // The table comes after the report: a kind line, a header row and one row per code, with 18900
    // kopecks shown as 189.00.
    EXPECT_TRUE(r.out.endsWith("kind\tCZ\n№\tКИ (код идентификации)\tДата\tНомер\tЦена\tНаименование\n"
                               "1\t0104601234567893215abcdefg\x1D"
                               "93dGVz\t14.11.2023\t42\t189.00\tСигареты\n"))
        << r.out.right(200).toStdString();

    // Only the first byte of a valid empty export changes, so the failure is the not-export
    // message and not a stream error.
    QByteArray notExport = file({});
    notExport[0] = 'X';
    ASSERT_TRUE(testutil::writeAll(path, notExport));
    const testutil::RunResult bad = testutil::run({"--data-dir", dir.path(), "crpt", path});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_EQ(QString::fromUtf8(bad.err).trimmed(),
              "Файл, который Вы пытаетесь открыть не является файлом выгрузки из ККТ");

    const testutil::RunResult missing =
        testutil::run({"--data-dir", dir.path(), "crpt", dir.filePath("none.crpt")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(missing.err).startsWith("При работе с потоком произошла ошибка "));
}
