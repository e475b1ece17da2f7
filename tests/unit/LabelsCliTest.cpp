#include "codes/CodeRules.h"
#include "support/PdfReadBack.h"
#include "support/TestUtil.h"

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
}
