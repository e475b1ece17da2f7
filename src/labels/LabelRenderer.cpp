/*
 * Paints labels with QPainter for every output. renderLabel draws one cell's objects by kind,
 * taking text, DataMatrix data and barcode values from the LabelSource, and renderPage places a
 * page's cells through cellOrigin. paintRun sizes a paged device to the layout, scales from 96 dpi
 * to the device and loops over the chosen pages; renderRun and writePdf wrap it, and the image
 * helpers paint the same way into a white QImage. Positions are millimetres turned into 96-dpi
 * units by px, and symbols are drawn as filled rectangles from their module images. Symbols that
 * fail to encode are crossed out and gathered into a list that unencodableReport turns into one
 * message.
 */
#include "labels/LabelRenderer.h"

#include "codes/Barcode.h"
#include "codes/CodeRules.h"
#include "core/AtomicFile.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <cmath>
#include <memory>

namespace labels {

namespace {

// Multiplies each coordinate by kPxPerMm, about 3.78, so a 43 mm width becomes 162.5 px.
QRectF px(const QRectF& mm)
{
    return {mm.x() * kPxPerMm, mm.y() * kPxPerMm, mm.width() * kPxPerMm, mm.height() * kPxPerMm};
}

// Modules as filled rectangles, runs of a row merged, so the symbol stays vector on PDF.
void drawModules(QPainter& p, const QImage& modules, const QRectF& target)
{
    // Format_RGB32 lets each scan line be read as QRgb values; a module counts as dark when its
    // green channel is below 128.
    const QImage img =
        modules.format() == QImage::Format_RGB32 ? modules : modules.convertToFormat(QImage::Format_RGB32);
    // Size of one module in target units: a 20-module image drawn into 75.6 px gives 3.78 px per
    // module.
    const double mw = target.width() / img.width();
    const double mh = target.height() / img.height();
    QVector<QRectF> rects;
    rects.reserve(img.width() * img.height() / 4);
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int x = 0;
        while (x < img.width()) {
            if (qGreen(line[x]) >= 128) {
                ++x;
                continue;
            }
            // Each dark run becomes one rectangle, so a row reading dark, dark, light, dark gives
            // two rectangles, 2 mw and 1 mw wide.
            const int start = x;
            while (x < img.width() && qGreen(line[x]) < 128)
                ++x;
            rects.append(QRectF(target.x() + start * mw, target.y() + y * mh, (x - start) * mw, mh));
        }
    }
    // save and restore keep the caller's pen and brush unchanged.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRects(rects.constData(), int(rects.size()));
    p.restore();
}

// The origin moves to the box centre and the painter rotates there, so the text turns in place.
// The rotation is first normalised to 0..359, turning -90 into 270. It is negated because QPainter
// turns clockwise on screen, while the layout counts degrees counter-clockwise.
void drawText(QPainter& p, const LabelObject& o, const QString& text)
{
    const QRectF r = px(o.rect);
    p.save();
    QFont f(o.fontName);
    f.setPixelSize(std::max(1, o.fontPx));
    f.setBold(o.bold);
    p.setFont(f);
    p.setPen(Qt::black);
    p.translate(r.center());
    const int rot = ((o.rotation % 360) + 360) % 360;
    p.rotate(-rot);
    const bool turned = rot == 90 || rot == 270;
    const QSizeF s = turned ? QSizeF(r.height(), r.width()) : r.size();
    const QRectF box(-s.width() / 2, -s.height() / 2, s.width(), s.height());
    // hAlign or vAlign values outside 0..2 fall back to left and vertical centre.
    int flags = (o.hAlign == 1   ? Qt::AlignHCenter
                 : o.hAlign == 2 ? Qt::AlignRight
                                 : Qt::AlignLeft) |
                (o.vAlign == 0   ? Qt::AlignTop
                 : o.vAlign == 2 ? Qt::AlignBottom
                                 : Qt::AlignVCenter);
    if (o.wordWrap)
        flags |= Qt::TextWordWrap;
    p.drawText(box, flags, text);
    p.restore();
    // The frame is drawn after restore, so it stays unrotated on the object's own rectangle.
    if (o.frame) {
        p.setPen(QPen(Qt::black, 0.2 * kPxPerMm));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
}

// Where a symbol cannot be built its box is crossed out, so no label leaves without a sign of it.
void drawRefused(QPainter& p, const QRectF& r, const QString& error, int record, QStringList* unencodable)
{
    p.save();
    p.setPen(QPen(Qt::black, 0.2 * kPxPerMm));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    p.restore();
    // The number in the message is 1-based. A null list skips the report, but the cross is still
    // drawn.
    if (unencodable)
        unencodable->append(QStringLiteral("Этикетка %1: %2").arg(record + 1).arg(error));
}

void drawLinear(QPainter& p, const LabelObject& o, const QString& value, int record, QStringList* unencodable)
{
    // Symbology names are compared without case; any name other than EAN13 or Code128 is encoded
    // as Code39.
    const bool ean = o.symbology.compare(QLatin1String("EAN13"), Qt::CaseInsensitive) == 0;
    const bool code128 = o.symbology.compare(QLatin1String("Code128"), Qt::CaseInsensitive) == 0;
    const barcode::Symbol s = barcode::linear(ean       ? barcode::Linear::Ean13
                                              : code128 ? barcode::Linear::Code128
                                                        : barcode::Linear::Code39,
                                              value);
    const QRectF r = px(o.rect);
    // A symbol that is not ok but has an empty error draws and reports nothing; only a stated
    // error gets the crossed-out box.
    if (!s.ok()) {
        if (!s.error.isEmpty())
            drawRefused(p, r, s.error, record, unencodable);
        return;
    }
    // A quiet zone inside the object keeps the symbol readable wherever it is placed.
    const int quiet = ean ? 9 : 6;
    // The object width is shared between the bars and a quiet zone on each side. An image 50
    // modules wide with a quiet zone of 6 spans 62 modules, so a 60 mm box (226.8 px) gives about
    // 3.66 px per module.
    const double module = r.width() / (s.image.width() + 2 * quiet);
    // The readable line under the bars takes a third of the height, at most 12 px, and the bars
    // get the rest.
    const double textH = std::min(r.height() / 3, 12.0);
    const QRectF bars(r.x() + quiet * module, r.y(), s.image.width() * module, r.height() - textH);
    // The whole box is painted white first, so the quiet zones stay blank even over objects drawn
    // earlier.
    p.fillRect(r, Qt::white);
    drawModules(p, s.image, bars);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(std::max(1, int(textH * 0.9)));
    p.setFont(f);
    p.setPen(Qt::black);
    // For EAN13 the printed digits are cut to 13 characters; other symbologies print the value as
    // given.
    p.drawText(QRectF(r.x(), r.bottom() - textH, r.width(), textH), Qt::AlignCenter,
               ean ? value.left(13) : value);
}

// Draws a rounded frame with a fixed bold caption fitted inside it. The font starts at 45% of the
// box height and steps down one pixel at a time until the caption is no wider than 90% of the box,
// stopping at 1 px.
void drawLogo(QPainter& p, const LabelObject& o)
{
    const QRectF r = px(o.rect);
    p.save();
    p.setPen(QPen(Qt::black, 0.3 * kPxPerMm));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, r.height() / 4, r.height() / 4);
    QFont f(QStringLiteral("Arial"));
    const QString caption = QStringLiteral("ЧЕСТНЫЙ ЗНАК");
    int size = std::max(1, int(r.height() * 0.45));
    f.setBold(true);
    f.setPixelSize(size);
    // Shrink the caption until it fits inside the frame.
    while (size > 1 && QFontMetricsF(f).horizontalAdvance(caption) > r.width() * 0.9)
        f.setPixelSize(--size);
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, caption);
    p.restore();
}

} // namespace

// The encoder's error is passed back through error when a pointer is given, and a stated error
// returns a null image. A symbol that is neither ok nor in error gives a plain white side x side
// image.
QImage dataMatrixPicture(const QString& data, int side, QString* error)
{
    const barcode::Symbol s = barcode::dataMatrix(data);
    if (error)
        *error = s.error;
    if (!s.error.isEmpty())
        return {};
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (s.ok()) {
        QPainter p(&img);
        drawModules(p, s.image, QRectF(0, 0, side, side));
    }
    return img;
}

// Shows at most ten entries, one per CRLF line. With 14 entries the first 10 are listed and a
// closing line gives the total of 14.
QString unencodableReport(const QStringList& unencodable)
{
    if (unencodable.isEmpty())
        return {};
    QString text = QStringLiteral("Не все штрихкоды удалось построить, такие этикетки перечёркнуты:\r\n") +
                   unencodable.mid(0, 10).join(QStringLiteral("\r\n"));
    if (unencodable.size() > 10)
        text += QStringLiteral("\r\n... и других (всего %1)").arg(unencodable.size());
    return text;
}

// Shapes, modules included, are drawn without edge smoothing, while text keeps it. Objects are
// painted in list order, so later ones cover earlier ones.
void renderLabel(QPainter& p, const LabelLayout& layout, const LabelSource& src, int record,
                 QStringList* unencodable)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (layout.cellFrame) {
        p.setPen(QPen(Qt::black, 0.1 * kPxPerMm));
        p.setBrush(Qt::NoBrush);
        p.drawRect(px(QRectF(QPointF(0, 0), layout.cell)));
    }
    for (const LabelObject& o : layout.objects) {
        switch (o.kind) {
        case LabelObject::Text:
            drawText(p, o, src.substitute(record, o.text));
            break;
        case LabelObject::Picture:
            // Picture1 gets the record's DataMatrix and Picture2 gets the logo when the options
            // ask for it; a Picture with any other name draws nothing.
            if (o.name == QLatin1String("Picture1")) {
                const barcode::Symbol s = barcode::dataMatrix(src.dataMatrixData(record));
                // Square, left and top aligned in the picture's box.
                const QRectF r = px(o.rect);
                const double side = std::min(r.width(), r.height());
                if (s.ok())
                    drawModules(p, s.image, QRectF(r.topLeft(), QSizeF(side, side)));
                else if (!s.error.isEmpty())
                    drawRefused(p, QRectF(r.topLeft(), QSizeF(side, side)), s.error, record, unencodable);
            } else if (o.name == QLatin1String("Picture2") && src.options().logo) {
                drawLogo(p, o);
            }
            break;
        case LabelObject::Barcode: {
            // BarCode1 is skipped when the source hides it and otherwise takes the record's
            // barcode text; any other barcode object encodes its own stored text.
            if (o.name == QLatin1String("BarCode1") && !src.barcodeVisible())
                break;
            QString value = o.name == QLatin1String("BarCode1") ? src.barcodeText(record) : o.text;
            drawLinear(p, o, value, record, unencodable);
            break;
        }
        // A Line runs along the rectangle's diagonal from top-left to bottom-right, so a rect of
        // zero height gives a horizontal line.
        case LabelObject::Line:
            p.setPen(QPen(Qt::black, o.lineWidth * kPxPerMm));
            p.drawLine(px(o.rect).topLeft(), px(o.rect).bottomRight());
            break;
        case LabelObject::Frame:
            p.setPen(QPen(Qt::black, o.lineWidth * kPxPerMm));
            p.setBrush(Qt::NoBrush);
            p.drawRect(px(o.rect));
            break;
        }
    }
    p.restore();
}

// Ceiling division: 150 records at 143 per page give 2 pages, and 0 records give 0.
int pageCount(const LabelLayout& layout, int records)
{
    const int per = std::max(1, layout.labelsPerPage());
    return (records + per - 1) / per;
}

// Page n holds records n*per through n*per + per - 1. The loop stops at the last record, leaving
// the rest of a final page's cells empty, and shifts the painter to each cellOrigin in 96-dpi
// units before calling renderLabel.
void renderPage(QPainter& p, const LabelLayout& layout, const LabelSource& src, int page,
                QStringList* unencodable)
{
    const int per = std::max(1, layout.labelsPerPage());
    for (int i = 0; i < per; ++i) {
        const int record = page * per + i;
        if (record >= src.count())
            break;
        p.save();
        const QPointF o = layout.cellOrigin(i);
        p.translate(o.x() * kPxPerMm, o.y() * kPxPerMm);
        renderLabel(p, layout, src, record, unencodable);
        p.restore();
    }
}

namespace {

// The run onto the device; symbols that could not be built are listed in `unencodable`.
QString paintRun(QPagedPaintDevice& device, const LabelLayout& layout, const LabelSource& src, int firstPage,
                 int lastPage, QStringList& unencodable)
{
    // Pages are 1-based here: firstPage is raised to 1 and lastPage cut to the page count, so
    // asking for 0..99 of a 2-page run prints pages 1 and 2. An empty run or an inverted range
    // returns a message before the device is touched.
    const int pages = pageCount(layout, src.count());
    firstPage = std::max(1, firstPage);
    lastPage = std::min(pages, lastPage);
    if (pages == 0 || firstPage > lastPage)
        return QStringLiteral("Нет этикеток для печати в выбранном диапазоне");
    // The page takes the layout's exact size in millimetres with zero margins, so the painter's
    // origin is the page corner that renderPage expects.
    device.setPageSize(QPageSize(layout.page, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p;
    if (!p.begin(&device))
        return QStringLiteral("Не удалось начать печать");
    // Drawing is done in 96-dpi units, and scaling by logicalDpiX / 96 maps them onto the device;
    // the 600-dpi PDF writer scales by 6.25.
    const double scale = device.logicalDpiX() / 96.0;
    for (int page = firstPage; page <= lastPage; ++page) {
        // newPage is called before every page except the first; if it fails, the painter is ended
        // and the function returns at once.
        if (page > firstPage && !device.newPage()) {
            p.end();
            return QStringLiteral("Не удалось начать новую страницу");
        }
        p.save();
        p.scale(scale, scale);
        // page - 1 converts the loop's 1-based page to the 0-based page that renderPage takes.
        renderPage(p, layout, src, page - 1, &unencodable);
        p.restore();
    }
    p.end();
    return {};
}

} // namespace

QString renderRun(QPagedPaintDevice& device, const LabelLayout& layout, const LabelSource& src, int firstPage,
                  int lastPage)
{
    QStringList unencodable;
    const QString error = paintRun(device, layout, src, firstPage, lastPage, unencodable);
    // A device or range error takes precedence over the unencodable list; otherwise the report is
    // returned, empty when every symbol was built.
    return error.isEmpty() ? unencodableReport(unencodable) : error;
}

QString writePdf(const QString& path, const LabelLayout& layout, const LabelSource& src, int firstPage,
                 int lastPage)
{
    // The PDF is built in memory and written to path only after paintRun succeeds, so a paint
    // error leaves path untouched.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QStringList unencodable;
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(600);
        pdf.setCreator(QStringLiteral("Tarvenkol"));
        const QString error = paintRun(pdf, layout, src, firstPage, lastPage, unencodable);
        if (!error.isEmpty())
            return error;
    }
    // The file is written all the same, its crossed-out labels told of.
    const WriteResult w = writeFileAtomically(path, buffer.data());
    // A failed write returns a message naming the path instead of the report.
    return w.ok ? unencodableReport(unencodable) : QStringLiteral("Не удалось записать файл ") + path;
}

namespace {

// A white image of the given size in millimetres, drawn on in the renderer's 96-dpi units.
template <class Draw> QImage drawnImage(const QSizeF& mm, double dpi, Draw draw)
{
    // Pixel size is millimetres / 25.4 x dpi, rounded: a 43 x 25 mm cell at 300 dpi becomes 508 x
    // 295 pixels.
    const QSize size(int(std::lround(mm.width() / 25.4 * dpi)), int(std::lround(mm.height() / 25.4 * dpi)));
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(dpi / 96.0, dpi / 96.0);
    draw(p);
    return img;
}

} // namespace

QImage renderPageImage(const LabelLayout& layout, const LabelSource& src, int page, double dpi,
                       QStringList* unencodable)
{
    // page is 0-based here, as renderPage takes it.
    return drawnImage(layout.page, dpi, [&](QPainter& p) { renderPage(p, layout, src, page, unencodable); });
}

QImage renderLabelImage(const LabelLayout& layout, const LabelSource& src, int record, double dpi)
{
    // No unencodable list is passed, so failed symbols only appear as crossed-out boxes in the
    // image.
    return drawnImage(layout.cell, dpi, [&](QPainter& p) { renderLabel(p, layout, src, record); });
}

} // namespace labels
