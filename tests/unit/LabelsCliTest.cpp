#include "codes/CodeRules.h"
#include "support/TestUtil.h"

#include <QImage>
#include <QTemporaryDir>
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>
#include <poppler-qt6.h>

namespace {

QStringList readPdfCodes(const QString& path)
{
    QStringList out;
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(path));
    if (!doc)
        return out;
    for (int p = 0; p < doc->numPages(); ++p) {
        const QImage img = std::unique_ptr<Poppler::Page>(doc->page(p))
                               ->renderToImage(600, 600)
                               .convertToFormat(QImage::Format_Grayscale8);
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::DataMatrix);
        const ZXing::Result r =
            ZXing::ReadBarcode(ZXing::ImageView(img.constBits(), img.width(), img.height(),
                                                ZXing::ImageFormat::Lum, int(img.bytesPerLine())),
                               hints);
        out << (r.isValid() ? QString::fromStdWString(r.text()) : QString());
    }
    return out;
}

} // namespace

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
    EXPECT_EQ(readPdfCodes(pdf), (QStringList{block, pack}));

    // A code that cannot be printed refuses the run and names its row.
    ASSERT_TRUE(testutil::writeAll(codesFile, QByteArray("04601234567893XyZ-123AB12cd3\r\n")));
    const auto bad = testutil::run({"--data-dir", dir.path(), "labels", "--pdf", pdf, codesFile});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(bad.err).contains(QStringLiteral("ПЕЧАТЬ НЕ ВОЗМОЖНА!")));
}
