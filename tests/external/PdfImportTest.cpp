// PDF label sheets: symbols drawn with zint onto PDF pages come back in page order.
#include "codes/Barcode.h"
#include "codes/CodeImport.h"
#include "codes/CodeRules.h"
#include "codes/CodeTable.h"
#include "codes/PdfCodeReader.h"
#include "labels/LabelLayout.h"
#include "labels/LabelRenderer.h"
#include "support/TestUtil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Tests reading DataMatrix label sheets back from PDF. sheetCodes builds deterministic GS1-shaped
// codes of three kinds, cycling by index, and writeSheet draws them onto A4 pages in an 11 by 13
// grid. The tests check that pdfcodes::readPdf returns the codes with separators in page and slot
// order, and that every built-in layout drawn by the label renderer reads back. They also check
// that importPdf and finishPdfImport split the codes into columns, flag a key without separators
// and write a CSV beside the PDF, and they pin the messages for an unreadable file and for a large
// one.
const QChar GS = codes::GS;

// Real-shaped GS1 codes of the three kinds a sheet carries: 29-character packs (no AIs),
// unit codes with AI 93, block codes with AI 8005 and AI 93.
QStringList sheetCodes(int count, int batch)
{
    static const QString serialChars =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!%&'()*+,-./:;<=>?_");
    QStringList out;
    for (int i = 0; i < count; ++i) {
        // n is unique per batch as long as count stays under 1000: batch 1, i = 5 gives 1005.
        const int n = batch * 1000 + i;
        // "0460" plus n mod 10^9 padded to nine digits makes 13 digits; the check digit is
        // computed over the last 12, giving a 14-character GTIN that starts with 0, e.g. n = 1005
        // gives "0460000001005" plus the check digit of "460000001005".
        QString gtin = QStringLiteral("0460%1").arg(n % 1000000000, 9, 10, QLatin1Char('0'));
        gtin += QString::number(codes::ean13CheckDigit(gtin.mid(1)));
        QString serial;
        for (int k = 0; k < 7; ++k)
            serial += serialChars[(n * 7 + k * 13 + k * n) % serialChars.size()];
        const QString tail = QStringLiteral("%1").arg((n * 37) % 10000, 4, 10, QLatin1Char('0'));
        // i % 3 picks the kind: 0 is AI 01, 21, GS, 93; 1 adds AI 8005 before 93; 2 is a pack of
        // 14 + 7 + 3 + 4 + 1 = 29 characters with no AIs.
        switch (i % 3) {
        case 0:
            out << QStringLiteral("01") + gtin + QStringLiteral("21") + serial + GS + QStringLiteral("93") +
                       tail;
            break;
        case 1:
            out << QStringLiteral("01") + gtin + QStringLiteral("21") + serial + GS + QStringLiteral("8005") +
                       QStringLiteral("%1").arg(100000 + n % 900000) + GS + QStringLiteral("93") + tail;
            break;
        default:
            out << gtin + serial + QStringLiteral("AbC") + tail.left(4) + QStringLiteral("x");
            break;
        }
    }
    return out;
}

// A4 pages of 11 x 13 labels, each with a 10 x 10 mm symbol and a line of text under it.
void writeSheet(const QString& path, const QStringList& codes, int perPage = 143)
{
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(600);
    QPainter p(&pdf);
    const double dotsPerMm = 600 / 25.4;
    for (int i = 0; i < codes.size(); ++i) {
        // A new page starts after every perPage labels; the default 143 is exactly 11 columns × 13
        // rows.
        if (i > 0 && i % perPage == 0)
            pdf.newPage();
        const int slot = i % perPage;
        const int col = slot % 11, row = slot / 11;
        // Columns are 18.5 mm apart from 5 mm and rows 22 mm apart from 6 mm: the last symbol ends
        // at 5 + 10 × 18.5 + 10 = 200 mm across, and the last text line sits at 6 + 12 × 22 + 13 =
        // 283 mm down, inside the 210 × 297 mm page.
        const double x = (5 + col * 18.5) * dotsPerMm, y = (6 + row * 22.0) * dotsPerMm;
        const barcode::Symbol s = barcode::dataMatrix(codes::dataMatrixData(codes[i]));
        ASSERT_TRUE(s.ok()) << s.error.toStdString();
        p.drawImage(QRectF(x, y, 10 * dotsPerMm, 10 * dotsPerMm), s.image);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 4));
        // Only the first 16 characters are printed, so a reader cannot take the full code from the
        // text.
        p.drawText(QPointF(x, y + 13 * dotsPerMm), codes[i].left(16));
    }
}

} // namespace

TEST(PdfImport, FullSheetComesBackInOrderWithSeparators)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    const QStringList codes = sheetCodes(143 + 20, 1); // a full page and part of a second
    writeSheet(path, codes);

    QList<int> pages;
    QElapsedTimer timer;
    timer.start();
    const pdfcodes::ReadResult read =
        pdfcodes::readPdf(path, [&](int done, int total) { pages << done << total; });
    // The read time is stored as a test property for reports; no limit is checked.
    RecordProperty("pdf_read_ms", int(timer.elapsed()));
    ASSERT_TRUE(read.opened);
    EXPECT_EQ(read.pages, 2);
    // The progress callback runs once per page with (done, total): (1, 2) then (2, 2).
    EXPECT_EQ(pages, (QList<int>{1, 2, 2, 2}));
    ASSERT_EQ(read.texts.size(), codes.size());
    for (int i = 0; i < codes.size(); ++i)
        EXPECT_EQ(read.texts[i], codes[i]) << "label " << i;
}

// The reader renders pages at a low resolution: the smallest symbols of every built-in label
// layout, drawn by the label renderer itself, must all still read.
TEST(PdfImport, EveryBuiltinLayoutReadsBack)
{
    QTemporaryDir dir;
    for (int index = 0; index < labels::kBuiltinCount; ++index) {
        SCOPED_TRACE(index);
        const labels::LabelLayout layout = labels::builtinLayout(index);
        // Multi-label layouts get one full page plus 7 codes, forcing a second page; single-label
        // layouts get 12 codes.
        const QStringList codes =
            sheetCodes(layout.labelsPerPage() > 1 ? layout.labelsPerPage() + 7 : 12, 3 + index);
        QVector<QStringList> rows;
        for (int i = 0; i < codes.size(); ++i) {
            // The key length is 21 for a 29-character pack (14 + 7) and 25 for a unit or block
            // code (01 + 14 digits + 21 + 7 serial characters).
            const int idLength = codes[i].size() == 29 ? 21 : 25;
            rows.append({QString::number(i + 1), codes[i].left(idLength), codes[i].mid(idLength)});
        }
        labels::LabelOptions options;
        options.logo = false;
        // The user layout's Code 39 takes a fixed EAN: a pack code's characters 4-16 hold
        // serial characters Code 39 cannot carry, and that label would be refused.
        options.userLayout = index == labels::kUserLayout;
        options.printEan = true;
        options.eanMode = labels::EanMode::Fixed;
        options.eanField = QStringLiteral("4600000000003");
        const labels::LabelSource src(rows, options);
        const QString path = dir.filePath(QStringLiteral("layout%1.pdf").arg(index));
        const QString written =
            labels::writePdf(path, layout, src, 1, labels::pageCount(layout, int(codes.size())));
        // writePdf returns an empty string on success, so any error text is shown by the
        // comparison.
        ASSERT_EQ(written.toStdString(), std::string());
        EXPECT_EQ(pdfcodes::readPdf(path).texts, codes);
    }
}

TEST(PdfImport, TableSplitTailCheckAndCsvBeside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("labels.pdf"));
    QStringList codes = sheetCodes(6, 2);
    // A key that lacks its separators is flagged after the import.
    codes << QStringLiteral("0104600000000017215abcdef8005123456");
    writeSheet(path, codes);

    const codes::ImportedTable imported = codes::importPdf(path);
    ASSERT_TRUE(imported.ok);
    CodeTable table;
    // The import's rows are placed into the table before the tail check runs.
    codes::applyImport(table, imported);
    ASSERT_EQ(table.rowCount(), codes.size());
    EXPECT_EQ(table.columnCount(), 4);
    // The fourth column is hidden and receives the check result, read below as "ERROR" for the bad
    // key.
    EXPECT_TRUE(table.isHidden(3));
    for (int i = 0; i < codes.size(); ++i) {
        const int idLength = codes[i].size() == 29 ? 21 : 25;
        EXPECT_EQ(table.cell(i, 1), codes[i].left(idLength));
        EXPECT_EQ(table.cell(i, 2), codes[i].mid(idLength));
    }
    const codes::PdfFinish done = codes::finishPdfImport(table, path, false);
    // The message names rows from 1, so the bad key at index 6 appears as 7.
    EXPECT_EQ(done.tailMessage, QStringLiteral("В кодах маркировки 7,  обнаружены ошибки\r\n"
                                               "Удалите эти коды или устраните ошибки"));
    EXPECT_EQ(table.cell(6, 3), QStringLiteral("ERROR"));
    EXPECT_TRUE(done.csvWritten);
    QByteArray expected;
    for (const QString& c : codes)
        expected += c.toLatin1() + "\r\n";
    EXPECT_EQ(testutil::readAll(path + QStringLiteral(".csv")), expected);
}

TEST(PdfImport, NotAPdfGivesTheMessageAndClearsTheTable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fake.pdf"));
    // Only the first 20 bytes are written: a PDF header followed by garbage, so opening fails even
    // though the file starts like a PDF.
    ASSERT_TRUE(testutil::writeAll(path, QByteArray("%PDF-1.4\n garbage \x01\x02\x03", 20)));
    const codes::ImportedTable t = codes::importPdf(path);
    EXPECT_FALSE(t.ok);
    EXPECT_TRUE(t.clearOnError);
    EXPECT_EQ(t.error, QStringLiteral("Ошибка! Не удалось открыть файл pdf"));
    // A file that does not exist fails too.
    EXPECT_FALSE(codes::importPdf(dir.filePath(QStringLiteral("missing.pdf"))).ok);
}

TEST(PdfImport, PatienceMessageOnlyForLargeFiles)
{
    // 5,000,000 bytes gives no message, while 12,345,678 bytes gives an estimate of 123 seconds.
    EXPECT_TRUE(codes::pdfPatienceMessage(5000000).isEmpty());
    EXPECT_EQ(codes::pdfPatienceMessage(12345678),
              QStringLiteral("Наберитесь терпения. Обработка pdf файла займет приблизительно 123 секунд"));
}
