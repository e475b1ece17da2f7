#pragma once
// Reads a PDF back the way an outside reader would: every page rendered to pixels at 600 dpi
// and its DataMatrix decoded with zxing-cpp. One entry per page, empty when nothing was read.
// On a full sheet with text the reader wants the part of the page (millimetres) that holds
// the symbol.
#include <QImage>
#include <QRectF>
#include <QStringList>
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>
#include <poppler-qt6.h>

#include <memory>

namespace testutil {

inline QStringList readPdfDataMatrix(const QString& path, const QRectF& partMm = {})
{
    QStringList out;
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(path));
    if (!doc)
        return out;
    for (int p = 0; p < doc->numPages(); ++p) {
        QImage img = std::unique_ptr<Poppler::Page>(doc->page(p))
                         ->renderToImage(600, 600)
                         .convertToFormat(QImage::Format_Grayscale8);
        if (!partMm.isEmpty()) {
            const double px = 600 / 25.4;
            img = img.copy(QRectF(partMm.topLeft() * px, partMm.size() * px).toRect());
        }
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
