#pragma once
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

// DataMatrix symbols of PDF label sheets. Pages are rendered with poppler; the symbols of a
// page are found as dark square blobs first and each one is decoded on its own by zxing-cpp,
// which reads a single DataMatrix per image. Pages are read on two threads. Texts come top to bottom, left to
// right, with their GS separators; the FNC1 of a GS1 DataMatrix is not part of the text.
namespace pdfcodes {

// Rendering resolution, anti-aliased: a 10 x 10 mm symbol of 26 modules gets about 2.3 pixels a
// module. Every symbol of every built-in label layout still reads at 140 dpi (not at 130); 150
// keeps a margin. Each halving of the resolution quarters the pixels to render and scan.
inline constexpr double kDpi = 150.0;

struct ReadResult
{
    bool opened = false; // false: not a PDF, damaged or locked
    int pages = 0;
    QStringList texts;
    bool tooManyPages = false; // more pages than the limit: none was read
    bool stopped = false;      // stop() asked to end before the last page
};

struct ReadLimits
{
    int maxPages = 0;           // 0: any number
    std::function<bool()> stop; // asked before each page
};

// progress(pagesDone, pages) after each page.
ReadResult readPdf(const QString& path, const std::function<void(int, int)>& progress = {},
                   const ReadLimits& limits = {});
ReadResult readPdfData(const QByteArray& data, const std::function<void(int, int)>& progress = {},
                       const ReadLimits& limits = {});

// The symbols of one rendered page, in reading order.
QStringList readPage(const QImage& page, double dpi = kDpi);

} // namespace pdfcodes
