#include "codes/PdfCodeReader.h"

#define ZX_USE_UTF8 1
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

#include <poppler-qt6.h>

#include <QRect>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace pdfcodes {
namespace {

// Pages larger than this many pixels are rendered at a lower resolution.
constexpr double kMaxPagePixels = 120e6;

struct PageRead
{
    QStringList texts;
    bool missed = false; // a square blob of a symbol's size did not read
};

PageRead readGrayPage(const QImage& gray, double dpi);

// One byte a pixel, the luma of ITU-R BT.601 rounded down; pages come from poppler as RGB32.
QImage toGray(const QImage& page)
{
    if (page.isNull() || page.format() == QImage::Format_Grayscale8)
        return page;
    if (page.format() != QImage::Format_RGB32 && page.format() != QImage::Format_ARGB32 &&
        page.format() != QImage::Format_ARGB32_Premultiplied)
        return page.convertToFormat(QImage::Format_Grayscale8);
    QImage gray(page.size(), QImage::Format_Grayscale8);
    if (gray.isNull())
        return gray;
    const int w = page.width();
    for (int y = 0; y < page.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        uchar* out = gray.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const QRgb c = in[x];
            out[x] = uchar((qRed(c) * 77 + qGreen(c) * 150 + qBlue(c) * 29) >> 8);
        }
    }
    return gray;
}

struct Candidate
{
    QRect rect;
    QString text;
};

// Dark pixels of the page with long straight runs (frames, table rules) taken out, so that
// symbols drawn inside a grid stay apart. Rows are walked in memory order; the vertical runs
// are counted per column while going down.
std::vector<uint8_t> darkMask(const QImage& gray, double dpi)
{
    const int w = gray.width();
    const int h = gray.height();
    std::vector<uint8_t> dark(size_t(w) * h);
    const int longRun = int(40.0 / 25.4 * dpi);
    for (int y = 0; y < h; ++y) {
        const uchar* line = gray.constScanLine(y);
        uint8_t* row = dark.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            row[x] = line[x] < 128;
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
    // run[x]: dark pixels straight above (and including) row y in column x.
    std::vector<int> run(size_t(w), 0);
    auto dropLong = [&](int x, int endRow) {
        if (run[x] > longRun)
            for (int k = endRow - run[x]; k < endRow; ++k)
                dark[size_t(k) * w + x] = 0;
        run[x] = 0;
    };
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = dark.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            if (row[x])
                ++run[x];
            else if (run[x])
                dropLong(x, y);
        }
    }
    for (int x = 0; x < w; ++x)
        if (run[x])
            dropLong(x, h);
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
        for (int bx = 0, x = 0; bx < bw; ++bx) {
            const int e = std::min(w, x + block);
            uint8_t any = 0;
            for (; x < e; ++x)
                any |= row[x];
            crow[bx] |= any;
        }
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

// Square and about half dark, as DataMatrix symbols are; text and pictures are not.
bool looksLikeSymbol(const std::vector<uint8_t>& dark, int w, const QRect& r)
{
    if (r.width() * 4 > r.height() * 5 || r.height() * 4 > r.width() * 5)
        return false;
    qint64 count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uint8_t* row = dark.data() + size_t(y) * w;
        for (int x = r.left(); x <= r.right(); ++x)
            count += row[x];
    }
    return count * 10 >= qint64(r.width()) * r.height() * 3;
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

using DocumentLoader = std::function<std::unique_ptr<Poppler::Document>()>;

// One page in shades of grey, at most kMaxPagePixels (*dpi lowered to fit).
QImage renderPage(Poppler::Page& page, double* dpi)
{
    const QSizeF size = page.pageSizeF(); // points
    const double pixels = size.width() / 72.0 * *dpi * size.height() / 72.0 * *dpi;
    if (pixels > kMaxPagePixels)
        *dpi *= std::sqrt(kMaxPagePixels / pixels);
    return toGray(page.renderToImage(*dpi, *dpi));
}

// The symbols of a page in reading order. Symbols drawn as pictures keep hard edges, and at the
// low resolution their modules of two and three pixels in turn may not read: a page where a
// symbol-like blob did not read is read again at twice the resolution.
QStringList readPdfPage(Poppler::Document& doc, int index)
{
    const std::unique_ptr<Poppler::Page> page(doc.page(index));
    if (!page)
        return {};
    double dpi = kDpi;
    PageRead read = readGrayPage(renderPage(*page, &dpi), dpi);
    if (read.missed) {
        dpi = 2 * kDpi;
        read = readGrayPage(renderPage(*page, &dpi), dpi);
    }
    return read.texts;
}

// Anti-aliased edges keep modules of two or three pixels readable at the low resolution.
std::unique_ptr<Poppler::Document> openDocument(const DocumentLoader& load)
{
    std::unique_ptr<Poppler::Document> doc = load();
    if (doc)
        doc->setRenderHint(Poppler::Document::Antialiasing);
    return doc;
}

// Pages are shared out between two workers, each with its own copy of the document (one
// document must not render two pages at once); progress is reported on the calling thread.
ReadResult readDocument(const DocumentLoader& load, const std::function<void(int, int)>& progress,
                        const ReadLimits& limits)
{
    ReadResult result;
    std::unique_ptr<Poppler::Document> doc = openDocument(load);
    if (!doc || doc->isLocked())
        return result;
    result.opened = true;
    result.pages = doc->numPages();
    // A small file may claim thousands of pages: refuse it before rendering any.
    result.tooManyPages = limits.maxPages > 0 && result.pages > limits.maxPages;
    if (result.tooManyPages)
        return result;
    const int pages = result.pages;
    // Only the calling thread asks stop(); the helper sees the answer through this flag.
    std::atomic<bool> stopping{false};
    std::vector<QStringList> texts(size_t(std::max(pages, 0)));
    std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[size_t(std::max(pages, 1))]);
    for (int p = 0; p < pages; ++p)
        done[p] = false;
    std::atomic<int> nextPage{0};
    int reported = 0;
    auto report = [&] {
        while (reported < pages && done[reported].load(std::memory_order_acquire)) {
            ++reported;
            if (progress)
                progress(reported, pages);
        }
    };
    auto work = [&](Poppler::Document& d, bool reporting) {
        for (int p = nextPage++; p < pages; p = nextPage++) {
            if (reporting && limits.stop && limits.stop())
                stopping = true;
            if (stopping)
                break;
            texts[size_t(p)] = readPdfPage(d, p);
            done[p].store(true, std::memory_order_release);
            if (reporting)
                report();
        }
    };
    std::thread helper;
    std::unique_ptr<Poppler::Document> second;
    if (pages > 1 && std::thread::hardware_concurrency() > 1) {
        second = openDocument(load);
        if (second && !second->isLocked())
            helper = std::thread([&] { work(*second, false); });
    }
    work(*doc, true);
    if (helper.joinable())
        helper.join();
    report();
    result.stopped = stopping;
    for (QStringList& t : texts)
        result.texts += std::move(t);
    return result;
}

} // namespace

QStringList readPage(const QImage& page, double dpi)
{
    return readGrayPage(toGray(page), dpi).texts;
}

namespace {

PageRead readGrayPage(const QImage& gray, double dpi)
{
    PageRead read;
    if (gray.isNull() || gray.format() != QImage::Format_Grayscale8 || gray.width() < 8 || gray.height() < 8)
        return read;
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
    std::vector<QRect> unread;
    for (const QRect& r : regions) {
        const bool holdsRead = std::any_of(found.begin(), found.end(),
                                           [&r](const Candidate& c) { return r.contains(c.rect.center()); });
        if (holdsRead)
            continue;
        const QRect crop = r.adjusted(-margin, -margin, margin, margin).intersected(bounds);
        const QString text = decodeRegion(gray, crop, hints);
        if (text.isEmpty() && looksLikeSymbol(dark, gray.width(), r.intersected(bounds)))
            unread.push_back(r);
        if (!text.isEmpty())
            found.push_back({r, text});
    }
    // A piece of a symbol that was read later as a whole is not a miss.
    read.missed = std::any_of(unread.begin(), unread.end(), [&found](const QRect& r) {
        return std::none_of(found.begin(), found.end(),
                            [&r](const Candidate& c) { return c.rect.intersects(r); });
    });
    readingOrder(found);
    for (const Candidate& c : found)
        read.texts << c.text;
    return read;
}

} // namespace

ReadResult readPdf(const QString& path, const std::function<void(int, int)>& progress,
                   const ReadLimits& limits)
{
    quietPoppler();
    return readDocument([&path] { return Poppler::Document::load(path); }, progress, limits);
}

ReadResult readPdfData(const QByteArray& data, const std::function<void(int, int)>& progress,
                       const ReadLimits& limits)
{
    quietPoppler();
    return readDocument([&data] { return Poppler::Document::loadFromData(data); }, progress, limits);
}

} // namespace pdfcodes
