#pragma once
// Reads a PDF back the way an outside reader would: every page rendered to pixels at 600 dpi
// and its DataMatrix decoded with zxing-cpp. One entry per page, empty when nothing was read.
#include <QImage>
#include <QStringList>
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>
#include <poppler-qt6.h>

#include <memory>

namespace testutil {

inline QStringList readPdfDataMatrix(const QString& path)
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

} // namespace testutil
