#include "codes/PdfCodeReader.h"

#define ZX_USE_UTF8 1
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

#include <poppler-qt6.h>

#include <QRect>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace pdfcodes {
namespace {

// Pages larger than this many pixels are rendered at a lower resolution.
constexpr double kMaxPagePixels = 120e6;

struct Candidate
{
    QRect rect;
    QString text;
};

// Dark pixels of the page with long straight runs (frames, table rules) taken out, so that
// symbols drawn inside a grid stay apart.
std::vector<uint8_t> darkMask(const QImage& gray, double dpi)
{
    const int w = gray.width();
    const int h = gray.height();
    std::vector<uint8_t> dark(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* line = gray.constScanLine(y);
        uint8_t* out = dark.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            out[x] = line[x] < 128;
    }
    const int longRun = int(40.0 / 25.4 * dpi);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = dark.data() + size_t(y) * w;
        for (int x = 0; x < w;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            int e = x;
            while (e < w && row[e])
                ++e;
            if (e - x > longRun)
                std::fill(row + x, row + e, uint8_t(0));
            x = e;
        }
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h;) {
            if (!dark[size_t(y) * w + x]) {
                ++y;
                continue;
            }
            int e = y;
            while (e < h && dark[size_t(e) * w + x])
                ++e;
            if (e - y > longRun)
                for (int k = y; k < e; ++k)
                    dark[size_t(k) * w + x] = 0;
            y = e;
        }
    }
    return dark;
}

// Bounding boxes (pixels) of groups of dark blocks, gaps of up to two blocks bridged.
std::vector<QRect> blobs(const std::vector<uint8_t>& dark, int w, int h, int block)
{
    const int bw = (w + block - 1) / block;
    const int bh = (h + block - 1) / block;
    std::vector<uint8_t> cells(size_t(bw) * bh);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = dark.data() + size_t(y) * w;
        uint8_t* crow = cells.data() + size_t(y / block) * bw;
        for (int x = 0; x < w; ++x)
            if (row[x])
                crow[x / block] = 1;
    }
    // Dilate by one block so that the gaps of the timing pattern do not split a symbol.
    std::vector<uint8_t> grown(cells.size());
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            if (!cells[size_t(y) * bw + x])
                continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int yy = y + dy, xx = x + dx;
                    if (yy >= 0 && yy < bh && xx >= 0 && xx < bw)
                        grown[size_t(yy) * bw + xx] = 1;
                }
        }
    std::vector<QRect> out;
    std::vector<int> stack;
    for (int start = 0; start < int(grown.size()); ++start) {
        if (grown[start] != 1)
            continue;
        int x0 = bw, y0 = bh, x1 = -1, y1 = -1;
        stack.push_back(start);
        grown[start] = 2;
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            const int x = i % bw, y = i / bw;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int yy = y + dy, xx = x + dx;
                    if (yy < 0 || yy >= bh || xx < 0 || xx >= bw)
                        continue;
                    const int j = yy * bw + xx;
                    if (grown[j] == 1) {
                        grown[j] = 2;
                        stack.push_back(j);
                    }
                }
        }
        out.push_back(
            QRect(QPoint(x0 * block, y0 * block), QPoint((x1 + 1) * block - 1, (y1 + 1) * block - 1)));
    }
    return out;
}

QString decodeRegion(const QImage& gray, const QRect& r, const ZXing::DecodeHints& hints)
{
    const uchar* origin = gray.constBits() + qsizetype(r.y()) * gray.bytesPerLine() + r.x();
    const ZXing::ImageView view(origin, r.width(), r.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    const ZXing::Result res = ZXing::ReadBarcode(view, hints);
    if (!res.isValid())
        return {};
    const std::string text = res.text();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Top to bottom in rows, left to right within a row.
void readingOrder(std::vector<Candidate>& found)
{
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        return a.rect.center().y() < b.rect.center().y();
    });
    std::vector<Candidate> ordered;
    ordered.reserve(found.size());
    size_t i = 0;
    while (i < found.size()) {
        const QRect anchor = found[i].rect;
        size_t j = i + 1;
        while (j < found.size() && found[j].rect.center().y() <= anchor.bottom())
            ++j;
        std::sort(found.begin() + i, found.begin() + j,
                  [](const Candidate& a, const Candidate& b) { return a.rect.x() < b.rect.x(); });
        for (size_t k = i; k < j; ++k)
            ordered.push_back(std::move(found[k]));
        i = j;
    }
    found = std::move(ordered);
}

// A broken file is reported to the user once, not line by line on the console.
void quietPoppler()
{
    static const bool quiet = [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        return true;
    }();
    (void)quiet;
}

ReadResult readDocument(std::unique_ptr<Poppler::Document> doc, const std::function<void(int, int)>& progress)
{
    ReadResult result;
    if (!doc || doc->isLocked())
        return result;
    result.opened = true;
    result.pages = doc->numPages();
    for (int p = 0; p < result.pages; ++p) {
        std::unique_ptr<Poppler::Page> page(doc->page(p));
        if (page) {
            const QSizeF size = page->pageSizeF(); // points
            double dpi = kDpi;
            const double pixels = size.width() / 72.0 * dpi * size.height() / 72.0 * dpi;
            if (pixels > kMaxPagePixels)
                dpi *= std::sqrt(kMaxPagePixels / pixels);
            const QImage image = page->renderToImage(dpi, dpi);
            if (!image.isNull())
                result.texts += readPage(image, dpi);
        }
        if (progress)
            progress(p + 1, result.pages);
    }
    return result;
}

} // namespace

QStringList readPage(const QImage& page, double dpi)
{
    const QImage gray = page.convertToFormat(QImage::Format_Grayscale8);
    if (gray.isNull() || gray.width() < 8 || gray.height() < 8)
        return {};
    const double perMm = dpi / 25.4;
    const int block = std::max(2, int(dpi / 75.0));
    const std::vector<uint8_t> dark = darkMask(gray, dpi);
    std::vector<QRect> regions = blobs(dark, gray.width(), gray.height(), block);

    // Smaller blobs first: a frame around a symbol is tried only when nothing inside it was read.
    const int minSide = int(3.0 * perMm);
    regions.erase(
        std::remove_if(regions.begin(), regions.end(),
                       [minSide](const QRect& r) { return r.width() < minSide || r.height() < minSide; }),
        regions.end());
    std::sort(regions.begin(), regions.end(), [](const QRect& a, const QRect& b) {
        return qint64(a.width()) * a.height() < qint64(b.width()) * b.height();
    });

    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::DataMatrix);
    hints.setTryRotate(false);
    const int margin = int(1.5 * perMm);
    const QRect bounds = gray.rect();
    std::vector<Candidate> found;
    for (const QRect& r : regions) {
        const bool holdsRead = std::any_of(found.begin(), found.end(),
                                           [&r](const Candidate& c) { return r.contains(c.rect.center()); });
        if (holdsRead)
            continue;
        const QRect crop = r.adjusted(-margin, -margin, margin, margin).intersected(bounds);
        const QString text = decodeRegion(gray, crop, hints);
        if (!text.isEmpty())
            found.push_back({r, text});
    }
    readingOrder(found);
    QStringList texts;
    for (const Candidate& c : found)
        texts << c.text;
    return texts;
}

ReadResult readPdf(const QString& path, const std::function<void(int, int)>& progress)
{
    quietPoppler();
    return readDocument(Poppler::Document::load(path), progress);
}

ReadResult readPdfData(const QByteArray& data, const std::function<void(int, int)>& progress)
{
    quietPoppler();
    return readDocument(Poppler::Document::loadFromData(data), progress);
}

} // namespace pdfcodes
