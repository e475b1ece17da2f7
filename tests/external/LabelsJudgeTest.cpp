// Labels judged by outside tools: poppler's pdftoppm draws the PDF run and libdmtx's dmtxread
// reads every label back, with FNC1 shown as GS, so a GS1 DataMatrix starts with GS.
#include "codes/CodeRules.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Prints a three-label run to PDF with layouts 0, 2 and 5 through the labels verb, renders every
// page to PNG with pdftoppm at 400 dpi, and reads each page back with dmtxread, expecting one
// label per page in file order. The run holds a GS1 block code with separators, a 29-character
// pack code, and the block code again. The test is skipped when either tool is missing.
TEST(LabelsJudge, DmtxreadReadsEveryLabelOfAPdfRun)
{
    if (!testutil::haveProgram(QStringLiteral("pdftoppm")) ||
        !testutil::haveProgram(QStringLiteral("dmtxread")))
        GTEST_SKIP() << "pdftoppm or dmtxread missing";
    QTemporaryDir dir;
    // The GS byte (0x1D) that separates the variable-length fields of the block code.
    const QByteArray gs(1, char(0x1D));
    const QByteArray block = QByteArray("0104601234567893") + "21AbC!x+z" + gs + "8005123456" + gs + "93dGx4";
    const QByteArray pack = "04601234567893XyZ-123AB12cd34";
    const QString codesFile = dir.filePath(QStringLiteral("codes.csv"));
    ASSERT_TRUE(testutil::writeAll(codesFile, block + "\r\n" + pack + "\r\n" + block + "\r\n"));
    const QString pdf = dir.filePath(QStringLiteral("run.pdf"));
    for (const char* layout : {"0", "2", "5"}) {
        SCOPED_TRACE(layout);
        const auto made =
            testutil::run({"--data-dir", dir.path(), "labels", "--layout", layout, "--pdf", pdf, codesFile});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        // A separate prefix per layout keeps the PNGs of earlier layouts out of this layout's file
        // filter.
        const QString prefix = dir.filePath(QStringLiteral("page%1").arg(QLatin1String(layout)));
        ASSERT_EQ(testutil::run({"-r", "400", "-png", pdf, prefix}, QStringLiteral("pdftoppm")).exitCode, 0);
        QStringList pages =
            QDir(dir.path()).entryList({QStringLiteral("page%1*.png").arg(QLatin1String(layout))});
        // pdftoppm numbers the pages with equal-width digits, so sorting the names gives page
        // order for the three pages.
        pages.sort();
        ASSERT_EQ(pages.size(), 3);
        // As the expected values show, the GS1 block reads with a leading GS from its FNC1, while
        // the pack code reads back without one.
        const QList<QByteArray> expected = {gs + block, pack, gs + block};
        for (int i = 0; i < pages.size(); ++i) {
            const auto read = testutil::run({"-n", "-N", "1", "-G", "29", dir.filePath(pages[i])},
                                            QStringLiteral("dmtxread"));
            QByteArray text = read.out;
            // Only one trailing newline is removed, so any other difference in the decoded text
            // still fails.
            if (text.endsWith('\n'))
                text.chop(1);
            EXPECT_EQ(text, expected[i]) << pages[i].toStdString();
        }
    }
}
