#include "codes/CodeRules.h"
#include "support/PdfReadBack.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(LabelsCli, WritesAPdfRunOfTheCodeFile)
{
    QTemporaryDir dir;
    const QString gs(codes::GS);
    const QString block = QStringLiteral("0104601234567893") + QStringLiteral("21AbC!x+z") + gs +
                          QStringLiteral("8005123456") + gs + QStringLiteral("93dGx4");
    const QString pack = QStringLiteral("04601234567893XyZ-123AB12cd34");
    const QString codesFile = dir.filePath(QStringLiteral("codes.csv"));
    ASSERT_TRUE(testutil::writeAll(
        codesFile, (block + QStringLiteral("\r\n") + pack + QStringLiteral("\r\n")).toLatin1()));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const auto r = testutil::run(
        {"--data-dir", dir.path(), "labels", "--layout", "2", "--numbering", "100", "--pdf", pdf, codesFile});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(testutil::readPdfDataMatrix(pdf), (QStringList{block, pack}));

    // A code that cannot be printed refuses the run and names its row.
    ASSERT_TRUE(testutil::writeAll(codesFile, QByteArray("04601234567893XyZ-123AB12cd3\r\n")));
    const auto bad = testutil::run({"--data-dir", dir.path(), "labels", "--pdf", pdf, codesFile});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(bad.err).contains(QStringLiteral("ПЕЧАТЬ НЕ ВОЗМОЖНА!")));

    // A file without codes says so, not that code 1 has errors.
    ASSERT_TRUE(testutil::writeAll(codesFile, QByteArray()));
    const auto empty = testutil::run({"--data-dir", dir.path(), "labels", "--pdf", pdf, codesFile});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(empty.err), QStringLiteral("В файле нет кодов маркировки\n"));

    // Past a file-size limit the run reports the failed write instead of dying of the signal.
    ASSERT_TRUE(testutil::writeAll(codesFile, (pack + QStringLiteral("\r\n")).toLatin1()));
    const QString limited = dir.filePath(QStringLiteral("limited.pdf"));
    const auto big =
        testutil::run({"--data-dir", dir.path(), "labels", "--pdf", limited, codesFile}, {}, 60000, {}, 1000);
    EXPECT_EQ(big.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(big.err), QStringLiteral("Не удалось записать файл ") + limited + "\n");
    EXPECT_FALSE(QFile::exists(limited));
}

namespace {

// Printer jobs of the run land as PDF files in a folder, one printer "PDF".
struct PrintToPdf
{
    QTemporaryDir jobs;
    PrintToPdf() { qputenv("TARVENKOL_PRINT_TO_PDF", jobs.path().toLocal8Bit()); }
    ~PrintToPdf() { qunsetenv("TARVENKOL_PRINT_TO_PDF"); }
};

} // namespace

TEST(LabelsCli, PrintsThePageRangeToTheNamedPrinter)
{
    QTemporaryDir dir;
    PrintToPdf printer;
    QStringList codes;
    for (const char* serial : {"AAAAAAA", "BBBBBBB", "CCCCCCC", "DDDDDDD"})
        codes << QStringLiteral("04601234567893") + QLatin1String(serial) + QStringLiteral("AB12cd34");
    const QString codesFile = dir.filePath(QStringLiteral("codes.csv"));
    ASSERT_TRUE(testutil::writeAll(codesFile, codes.join(QStringLiteral("\r\n")).toLatin1()));
    auto labels = [&](const QStringList& extra) {
        return testutil::run(QStringList{"--data-dir", dir.path(), "labels", "--layout", "2", codesFile} +
                             extra);
    };

    const auto r = labels({"--printer", "PDF", "--range", "2-3"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString job = QDir(printer.jobs.path()).filePath(QStringLiteral("job1.pdf"));
    EXPECT_EQ(testutil::readPdfDataMatrix(job), codes.mid(1, 2));

    // Names the printers there are; refuses wrong ranges before anything is printed.
    const struct
    {
        QStringList args;
        const char* message;
    } refused[] = {
        {{"--printer", "Zebra ZD420"}, "Принтер \"Zebra ZD420\" не найден. Доступные принтеры: PDF"},
        {{"--printer", "PDF", "--range", "3-2"}, "Диапазон печати задается как A-B"},
        {{"--printer", "PDF", "--range", "0-2"}, "Диапазон печати задается как A-B"},
        {{"--printer", "PDF", "--range", "2"}, "Диапазон печати задается как A-B"},
        {{"--printer", "PDF", "--range", "a-b"}, "Диапазон печати задается как A-B"},
        {{"--printer", "PDF", "--range", "5-9"}, "Диапазон печати 5-9 вне страниц этой печати (всего 4)"},
        {{"--printer", "PDF", "--pdf", dir.filePath(QStringLiteral("x.pdf"))}, "Укажите либо файл PDF"},
        {{"--printer"}, "Неизвестный или неполный параметр --printer"},
    };
    for (const auto& c : refused) {
        const auto bad = labels(c.args);
        EXPECT_NE(bad.exitCode, 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(bad.err).contains(QString::fromUtf8(c.message)))
            << c.args.join(' ').toStdString() << ": " << bad.err.toStdString();
    }
    EXPECT_EQ(QDir(printer.jobs.path()).entryList(QDir::Files).size(), 1);
}

TEST(LabelsCli, UnknownSystemPrinterIsNamed)
{
    QTemporaryDir dir;
    const QString codesFile = dir.filePath(QStringLiteral("codes.csv"));
    ASSERT_TRUE(testutil::writeAll(codesFile, QByteArray("04601234567893XyZ-123AB12cd34\r\n")));
    const auto r =
        testutil::run({"--data-dir", dir.path(), "labels", "--printer", "Нет такого принтера", codesFile});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(
        QString::fromUtf8(r.err).contains(QStringLiteral("Принтер \"Нет такого принтера\" не найден")))
        << r.err.toStdString();
}

TEST(LabelsCli, NumberingGoesOnPastTheLargestInt)
{
    QTemporaryDir dir;
    const QString codesFile = dir.filePath(QStringLiteral("codes.csv"));
    ASSERT_TRUE(testutil::writeAll(
        codesFile, QByteArray("04601234567893AAAAAAAAB12cd34\r\n04601234567893BBBBBBBAB12cd34\r\n")));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const auto r = testutil::run({"--data-dir", dir.path(), "labels", "--layout", "0", "--numbering",
                                  "2147483647", "--pdf", pdf, codesFile});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(pdf));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->numPages(), 2);
    const auto words = [&doc](int page) {
        return std::unique_ptr<Poppler::Page>(doc->page(page))
            ->text({})
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    EXPECT_TRUE(words(0).contains(QStringLiteral("2147483647"))) << words(0).join(' ').toStdString();
    EXPECT_TRUE(words(1).contains(QStringLiteral("2147483648"))) << words(1).join(' ').toStdString();
}
