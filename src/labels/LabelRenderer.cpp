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

#include <zint.h>

#include <cmath>
#include <memory>

namespace labels {

namespace {

QRectF px(const QRectF& mm)
{
    return {mm.x() * kPxPerMm, mm.y() * kPxPerMm, mm.width() * kPxPerMm, mm.height() * kPxPerMm};
}

// Modules as filled rectangles, runs of a row merged, so the symbol stays vector on PDF.
void drawModules(QPainter& p, const QImage& modules, const QRectF& target)
{
    const QImage img =
        modules.format() == QImage::Format_RGB32 ? modules : modules.convertToFormat(QImage::Format_RGB32);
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
            const int start = x;
            while (x < img.width() && qGreen(line[x]) < 128)
                ++x;
            rects.append(QRectF(target.x() + start * mw, target.y() + y * mh, (x - start) * mw, mh));
        }
    }
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRects(rects.constData(), int(rects.size()));
    p.restore();
}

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
    if (o.frame) {
        p.setPen(QPen(Qt::black, 0.2 * kPxPerMm));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
}

// The bars of a linear symbol as one row of modules. Sampled on zint's top row: the guard
// bars of EAN-13 reach below the others, so any lower row would miss the data bars.
QImage linearModules(int symbology, const QString& value)
{
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> sym(ZBarcode_Create(), ZBarcode_Delete);
    const bool ean = symbology == BARCODE_EANX;
    sym->symbology = symbology;
    sym->show_hrt = 0;
    sym->scale = 0.5f;
    const QByteArray data = (ean ? value.left(12) : value).toLatin1();
    if (ean && (data.size() != 12 || !codes::isDigits(value.left(12))))
        return {};
    if (ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                        int(data.size())) >= ZINT_ERROR)
        return {};
    sym->whitespace_width = 0;
    if (ZBarcode_Buffer(sym.get(), 0) >= ZINT_ERROR || sym->width <= 0)
        return {};
    // At scale 0.5 a module is one bitmap pixel; the bitmap may carry white space around the bars.
    auto dark = [&](int x) { return sym->bitmap[x * 3] < 128; };
    int first = 0, last = sym->bitmap_width - 1;
    while (first <= last && !dark(first))
        ++first;
    while (last >= first && !dark(last))
        --last;
    if (first > last)
        return {};
    QImage img(last - first + 1, 1, QImage::Format_RGB32);
    for (int x = first; x <= last; ++x)
        img.setPixel(x - first, 0, dark(x) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return img;
}

void drawLinear(QPainter& p, const LabelObject& o, const QString& value)
{
    const bool ean = o.symbology.compare(QLatin1String("EAN13"), Qt::CaseInsensitive) == 0;
    const bool code128 = o.symbology.compare(QLatin1String("Code128"), Qt::CaseInsensitive) == 0;
    const barcode::Symbol s{linearModules(ean       ? BARCODE_EANX
                                          : code128 ? BARCODE_CODE128
                                                    : BARCODE_CODE39,
                                          value),
                            {}};
    if (!s.ok())
        return;
    const QRectF r = px(o.rect);
    // A quiet zone inside the object keeps the symbol readable wherever it is placed.
    const int quiet = ean ? 9 : 6;
    const double module = r.width() / (s.image.width() + 2 * quiet);
    const double textH = std::min(r.height() / 3, 12.0);
    const QRectF bars(r.x() + quiet * module, r.y(), s.image.width() * module, r.height() - textH);
    p.fillRect(r, Qt::white);
    drawModules(p, s.image, bars);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(std::max(1, int(textH * 0.9)));
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRectF(r.x(), r.bottom() - textH, r.width(), textH), Qt::AlignCenter,
               ean ? value.left(13) : value);
}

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

QImage dataMatrixPicture(const QString& data, int side)
{
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(Qt::white);
    const barcode::Symbol s = barcode::dataMatrix(data);
    if (s.ok()) {
        QPainter p(&img);
        drawModules(p, s.image, QRectF(0, 0, side, side));
    }
    return img;
}

void renderLabel(QPainter& p, const LabelLayout& layout, const LabelSource& src, int record)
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
            if (o.name == QLatin1String("Picture1")) {
                const barcode::Symbol s = barcode::dataMatrix(src.dataMatrixData(record));
                if (s.ok()) {
                    // Square, left and top aligned in the picture's box.
                    const QRectF r = px(o.rect);
                    const double side = std::min(r.width(), r.height());
                    drawModules(p, s.image, QRectF(r.topLeft(), QSizeF(side, side)));
                }
            } else if (o.name == QLatin1String("Picture2") && src.options().logo) {
                drawLogo(p, o);
            }
            break;
        case LabelObject::Barcode: {
            if (o.name == QLatin1String("BarCode1") && !src.barcodeVisible())
                break;
            QString value = o.name == QLatin1String("BarCode1") ? src.barcodeText(record) : o.text;
            drawLinear(p, o, value);
            break;
        }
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

int pageCount(const LabelLayout& layout, int records)
{
    const int per = std::max(1, layout.labelsPerPage());
    return (records + per - 1) / per;
}

void renderPage(QPainter& p, const LabelLayout& layout, const LabelSource& src, int page)
{
    const int per = std::max(1, layout.labelsPerPage());
    for (int i = 0; i < per; ++i) {
        const int record = page * per + i;
        if (record >= src.count())
            break;
        p.save();
        const QPointF o = layout.cellOrigin(i);
        p.translate(o.x() * kPxPerMm, o.y() * kPxPerMm);
        renderLabel(p, layout, src, record);
        p.restore();
    }
}

QString renderRun(QPagedPaintDevice& device, const LabelLayout& layout, const LabelSource& src, int firstPage,
                  int lastPage)
{
    const int pages = pageCount(layout, src.count());
    firstPage = std::max(1, firstPage);
    lastPage = std::min(pages, lastPage);
    if (pages == 0 || firstPage > lastPage)
        return QStringLiteral("Нет этикеток для печати в выбранном диапазоне");
    device.setPageSize(QPageSize(layout.page, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p;
    if (!p.begin(&device))
        return QStringLiteral("Не удалось начать печать");
    const double scale = device.logicalDpiX() / 96.0;
    for (int page = firstPage; page <= lastPage; ++page) {
        if (page > firstPage && !device.newPage()) {
            p.end();
            return QStringLiteral("Не удалось начать новую страницу");
        }
        p.save();
        p.scale(scale, scale);
        renderPage(p, layout, src, page - 1);
        p.restore();
    }
    p.end();
    return {};
}

QString writePdf(const QString& path, const LabelLayout& layout, const LabelSource& src, int firstPage,
                 int lastPage)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(600);
        pdf.setCreator(QStringLiteral("Tarvenkol"));
        const QString error = renderRun(pdf, layout, src, firstPage, lastPage);
        if (!error.isEmpty())
            return error;
    }
    const WriteResult w = writeFileAtomically(path, buffer.data());
    return w.ok ? QString() : QStringLiteral("Не удалось записать файл ") + path;
}

namespace {

// A white image of the given size in millimetres, drawn on in the renderer's 96-dpi units.
template <class Draw> QImage drawnImage(const QSizeF& mm, double dpi, Draw draw)
{
    const QSize size(int(std::lround(mm.width() / 25.4 * dpi)), int(std::lround(mm.height() / 25.4 * dpi)));
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(dpi / 96.0, dpi / 96.0);
    draw(p);
    return img;
}

} // namespace

QImage renderPageImage(const LabelLayout& layout, const LabelSource& src, int page, double dpi)
{
    return drawnImage(layout.page, dpi, [&](QPainter& p) { renderPage(p, layout, src, page); });
}

QImage renderLabelImage(const LabelLayout& layout, const LabelSource& src, int record, double dpi)
{
    return drawnImage(layout.cell, dpi, [&](QPainter& p) { renderLabel(p, layout, src, record); });
}

} // namespace labels
