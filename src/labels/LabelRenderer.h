#pragma once
#include "labels/LabelLayout.h"
#include "labels/LabelSource.h"

#include <QImage>

class QPagedPaintDevice;
class QPainter;

// One drawing path for every target: screen preview, printers, PDF files and test images all
// paint labels through renderLabel. The painter works in template pixels (1/96 inch).
namespace labels {

inline constexpr double kPxPerMm = 96.0 / 25.4;

// Draws one label with its cell's top-left corner at the painter's origin. A symbol whose data
// cannot be encoded is drawn as a crossed-out box and its reason added to `unencodable`.
void renderLabel(QPainter& p, const LabelLayout& layout, const LabelSource& src, int record,
                 QStringList* unencodable = nullptr);
// Draws the labels of one page (0-based) at the painter's origin, the page corner.
void renderPage(QPainter& p, const LabelLayout& layout, const LabelSource& src, int page,
                QStringList* unencodable = nullptr);
// The message for the symbols that could not be built; empty when there were none.
QString unencodableReport(const QStringList& unencodable);

int pageCount(const LabelLayout& layout, int records);

// Pages first..last (1-based, clamped to the run) onto a printer or PDF writer. The device
// is set to the layout's page size with no margins. Returns an error text, empty on success;
// symbols that could not be built are reported once the whole run is painted.
QString renderRun(QPagedPaintDevice& device, const LabelLayout& layout, const LabelSource& src, int firstPage,
                  int lastPage);
// The same run written to a PDF file (atomically).
QString writePdf(const QString& path, const LabelLayout& layout, const LabelSource& src, int firstPage,
                 int lastPage);

QImage renderPageImage(const LabelLayout& layout, const LabelSource& src, int page, double dpi,
                       QStringList* unencodable = nullptr);
QImage renderLabelImage(const LabelLayout& layout, const LabelSource& src, int record, double dpi);
// The code preview's picture: the DataMatrix alone, 720 x 720, black on white. Null when the
// data cannot be encoded; `error` says why.
QImage dataMatrixPicture(const QString& data, int side = 720, QString* error = nullptr);

} // namespace labels
