/*
 * Reads and writes label template XML. readTemplate walks the document once with a stream reader:
 * it requires a report root, takes the first page's size, margins and columns, lets the
 * master-data band override the cell size and shift object positions to the band's top, and turns
 * the five known view elements into LabelObjects, collecting warnings for everything else.
 * loadTemplate bounds the file size before handing the bytes over. templateXml writes a layout
 * back in the element and attribute form the reader accepts, and saveTemplate stores that XML
 * through the atomic file writer.
 */
#include "labels/LabelTemplate.h"

#include "core/AtomicFile.h"
#include "labels/LabelRenderer.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace labels {

namespace {

// Reads a numeric attribute and accepts a comma as the decimal separator, so "12,5" gives 12.5; an
// absent or unparsable attribute gives def.
double num(const QXmlStreamAttributes& a, const char* name, double def = 0)
{
    bool ok = false;
    const double v =
        a.value(QLatin1String(name)).toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? v : def;
}

// Whole numbers are clamped before conversion: files may hold any magnitude.
int integer(const QXmlStreamAttributes& a, const char* name, int def, int lo, int hi)
{
    // Example: Font.Height "-300" with range -200..200 becomes -200; non-numeric text falls back
    // to def before clamping.
    return int(std::clamp(num(a, name, def), double(lo), double(hi)));
}

QString str(const QXmlStreamAttributes& a, const char* name)
{
    return a.value(QLatin1String(name)).toString();
}

// Object geometry is stored in pixels of 1/96 inch relative to the band.
QRectF rectOf(const QXmlStreamAttributes& a, double bandTop)
{
    return {num(a, "Left") / kPxPerMm, (num(a, "Top") - bandTop) / kPxPerMm, num(a, "Width") / kPxPerMm,
            num(a, "Height") / kPxPerMm};
}

void readFont(const QXmlStreamAttributes& a, LabelObject& o)
{
    // Name and height keep the object's existing values when their attribute is missing. Files
    // store the height negative, so abs turns "-8" into 8, and the max below keeps at least one
    // pixel, also for "0".
    if (a.hasAttribute(QLatin1String("Font.Name")))
        o.fontName = str(a, "Font.Name");
    if (a.hasAttribute(QLatin1String("Font.Height")))
        o.fontPx = std::abs(integer(a, "Font.Height", -8, -200, 200));
    o.fontPx = std::max(1, o.fontPx);
    // Only bit 0 of the style counts as bold, so style 3 gives bold and style 2 does not.
    o.bold = (integer(a, "Font.Style", 0, 0, 255) & 1) != 0;
    const QString h = str(a, "HAlign");
    // Any value other than centre or right, including an absent one, means left (0).
    o.hAlign = h == QLatin1String("haCenter") ? 1 : h == QLatin1String("haRight") ? 2 : 0;
    const QString v = str(a, "VAlign");
    // An absent attribute means top (0), while any unrecognised non-empty value, such as vaCenter,
    // means centre (1).
    o.vAlign = v == QLatin1String("vaTop") ? 0 : v == QLatin1String("vaBottom") ? 2 : v.isEmpty() ? 0 : 1;
    o.rotation = integer(a, "Rotation", 0, -360, 360);
    o.frame = integer(a, "Frame.Typ", 0, 0, 255) != 0;
    // Wrapping stays on unless the attribute is exactly "False", so a missing attribute wraps.
    o.wordWrap = str(a, "WordWrap") != QLatin1String("False");
}

// Strokes are stored in pixels; files without one mean the designers' default of one pixel.
double strokeOf(const QXmlStreamAttributes& a)
{
    // An absent width means one pixel; the stroke is kept within 0.1 to 40 pixels before it is
    // converted to millimetres.
    return std::clamp(num(a, "Frame.Width", 1), 0.1, 40.0) / kPxPerMm;
}

} // namespace

// One forward pass. report, page and band track where the reader is, and bandTop is the band's Top
// in pixels, from which the positions of objects inside the band are measured.
TemplateResult readTemplate(const QByteArray& xml, const QString& name)
{
    TemplateResult r;
    r.layout.name = name;
    r.layout.cellFrame = false;
    QXmlStreamReader x(xml);
    bool report = false, page = false, band = false;
    double bandTop = 0;
    int depthSkipped = 0;
    while (!x.atEnd()) {
        x.readNext();
        // Only the band's end is tracked: objects after it are positioned from the page top again.
        if (x.isEndElement()) {
            if (x.name() == QLatin1String("TfrxMasterData"))
                band = false;
            continue;
        }
        if (!x.isStartElement())
            continue;
        const QString tag = x.name().toString();
        const QXmlStreamAttributes a = x.attributes();
        // The first start element must be the report root; anything else ends the read with an
        // error.
        if (!report) {
            if (tag != QLatin1String("TfrxReport")) {
                r.error = QStringLiteral("Файл не является макетом этикетки");
                return r;
            }
            report = true;
            continue;
        }
        if (tag == QLatin1String("TfrxReportPage")) {
            if (page) { // labels use the first page only
                r.warnings << QStringLiteral("Пропущена лишняя страница макета");
                x.skipCurrentElement();
                continue;
            }
            page = true;
            // Missing paper sizes default to 43 by 25 and missing margins to 0.
            r.layout.page = {num(a, "PaperWidth", 43), num(a, "PaperHeight", 25)};
            r.layout.margins = {num(a, "LeftMargin"), num(a, "TopMargin"), num(a, "RightMargin"),
                                num(a, "BottomMargin")};
            r.layout.columns = integer(a, "Columns", 1, 1, 100);
            // With several columns the cell width is ColumnWidth, or the page width if that is
            // absent; with one column it is the width between the side margins. Example: paper 43
            // wide with margins 2 and 1 gives a cell 40 wide.
            r.layout.cell = {r.layout.columns > 1
                                 ? num(a, "ColumnWidth", r.layout.page.width())
                                 : r.layout.page.width() - r.layout.margins.left() - r.layout.margins.right(),
                             r.layout.page.height() - r.layout.margins.top() - r.layout.margins.bottom()};
            continue;
        }
        if (!page) {
            // Report-level settings (datasets, variables, styles) mean nothing to labels.
            if (tag != QLatin1String("Datasets") && tag != QLatin1String("Variables") &&
                tag != QLatin1String("TfrxDataPage"))
                r.warnings << QStringLiteral("Пропущен элемент ") + tag;
            // The whole element is skipped with its children, so nothing before the page becomes
            // an object.
            x.skipCurrentElement();
            continue;
        }
        // The band itself is not skipped, so its children arrive as the next start elements and
        // are read below relative to bandTop.
        if (tag == QLatin1String("TfrxMasterData")) {
            band = true;
            bandTop = num(a, "Top");
            const double h = num(a, "Height") / kPxPerMm;
            // Only positive band sizes replace the cell. The width is replaced only on
            // single-column pages, because ColumnWidth already set it otherwise.
            if (h > 0)
                r.layout.cell.setHeight(h);
            if (r.layout.columns == 1 && num(a, "Width") > 0)
                r.layout.cell.setWidth(num(a, "Width") / kPxPerMm);
            continue;
        }
        LabelObject o;
        o.name = str(a, "Name");
        // Example: band Top 100 and object Top 110 put the object 10 pixels, converted to
        // millimetres, below the cell's top.
        o.rect = rectOf(a, band ? bandTop : 0);
        if (tag == QLatin1String("TfrxMemoView")) {
            o.kind = LabelObject::Text;
            o.text = str(a, "Text");
            readFont(a, o);
        } else if (tag == QLatin1String("TfrxPictureView")) {
            o.kind = LabelObject::Picture;
        } else if (tag == QLatin1String("TfrxBarCodeView")) {
            o.kind = LabelObject::Barcode;
            const QString type = str(a, "BarType");
            // "39" is tested before "128", so a type naming both is read as Code39; any other
            // type, or none, becomes EAN13.
            o.symbology = type.contains(QLatin1String("39"))    ? QStringLiteral("Code39")
                          : type.contains(QLatin1String("128")) ? QStringLiteral("Code128")
                                                                : QStringLiteral("EAN13");
            // No warning is given for an empty type or for types naming EAN13, since those print
            // as they are.
            if (!type.isEmpty() && !type.contains(QLatin1String("39")) &&
                !type.contains(QLatin1String("128")) &&
                !type.contains(QLatin1String("EAN13"), Qt::CaseInsensitive))
                r.warnings << QStringLiteral("Штрих-код ") + o.name + QStringLiteral(" типа ") + type +
                                  QStringLiteral(" печатается как EAN-13");
            o.text = str(a, "Text");
        } else if (tag == QLatin1String("TfrxLineView")) {
            o.kind = LabelObject::Line;
            o.lineWidth = strokeOf(a);
        } else if (tag == QLatin1String("TfrxShapeView")) {
            o.kind = LabelObject::Frame;
            o.lineWidth = strokeOf(a);
            const QString shape = str(a, "Shape");
            // Every shape becomes a frame; only an empty or rectangle shape is taken without a
            // warning.
            if (!shape.isEmpty() && shape != QLatin1String("skRectangle"))
                r.warnings << QStringLiteral("Фигура ") + o.name + QStringLiteral(" печатается как рамка");
        } else {
            // Unknown elements are skipped with their children and named in the warnings, together
            // with the object name when they have one.
            ++depthSkipped;
            r.warnings << QStringLiteral("Пропущен элемент ") + tag +
                              (o.name.isEmpty() ? QString() : QStringLiteral(" ") + o.name);
            x.skipCurrentElement();
            continue;
        }
        // Objects with a negative side or a side over 2000 millimetres are dropped with a warning.
        if (o.rect.width() < 0 || o.rect.height() < 0 || o.rect.width() > 2000 || o.rect.height() > 2000) {
            r.warnings << QStringLiteral("Пропущен объект ") + o.name +
                              QStringLiteral(" с неверными размерами");
            x.skipCurrentElement();
            continue;
        }
        r.layout.objects << o;
        // The children of an accepted object are skipped too, so nested content never becomes an
        // object.
        x.skipCurrentElement();
    }
    // A malformed document fails as a whole even after objects were read; r.ok stays false on
    // every early return.
    if (x.hasError()) {
        r.error = QStringLiteral("Файл макета поврежден: ") + x.errorString();
        return r;
    }
    // A report root without a page and a document without any root each get their own error text.
    if (!page) {
        r.error = report ? QStringLiteral("В файле макета нет страницы этикетки")
                         : QStringLiteral("Файл не является макетом этикетки");
        return r;
    }
    const QSizeF& pg = r.layout.page;
    // Cells under a millimetre would put millions of labels on a page.
    const QSizeF& cell = r.layout.cell;
    // The negated comparisons also reject NaN sizes. Page sides must lie strictly between 1 and
    // 2000; cell sides may range from 1 to 2000 inclusive.
    if (!(pg.width() > 1 && pg.height() > 1 && pg.width() < 2000 && pg.height() < 2000) ||
        !(cell.width() >= 1) || !(cell.height() >= 1) || cell.width() > 2000 || cell.height() > 2000) {
        r.error = QStringLiteral("В файле макета неверный размер страницы");
        return r;
    }
    Q_UNUSED(depthSkipped);
    r.ok = true;
    return r;
}

TemplateResult loadTemplate(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        TemplateResult r;
        r.error = QStringLiteral("Не удалось открыть файл макета ") + path;
        return r;
    }
    // Files over 16 MiB are refused before they are read into memory.
    if (f.size() > 16 * 1024 * 1024) {
        TemplateResult r;
        r.error = QStringLiteral("Файл макета слишком велик");
        return r;
    }
    // The layout is named after the file, so "/x/Box.v2.fr3" gives "Box.v2".
    return readTemplate(f.readAll(), QFileInfo(path).completeBaseName());
}

QByteArray templateXml(const LabelLayout& l)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    // Report, page, band and objects are nested in the order readTemplate expects; the three
    // closing calls at the end close band, page and report.
    w.writeStartElement(QStringLiteral("TfrxReport"));
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("Tarvenkol 1"));
    w.writeStartElement(QStringLiteral("TfrxReportPage"));
    // Numbers are written with two decimals and a dot, so 12.3456 becomes "12.35", which num reads
    // back.
    auto n = [](double v) { return QString::number(v, 'f', 2); };
    w.writeAttribute(QStringLiteral("Name"), QStringLiteral("Page1"));
    w.writeAttribute(QStringLiteral("PaperWidth"), n(l.page.width()));
    w.writeAttribute(QStringLiteral("PaperHeight"), n(l.page.height()));
    w.writeAttribute(QStringLiteral("LeftMargin"), n(l.margins.left()));
    w.writeAttribute(QStringLiteral("TopMargin"), n(l.margins.top()));
    w.writeAttribute(QStringLiteral("RightMargin"), n(l.margins.right()));
    w.writeAttribute(QStringLiteral("BottomMargin"), n(l.margins.bottom()));
    // Columns are written only when there is more than one, matching the reader's default of one
    // column.
    if (l.columns > 1) {
        w.writeAttribute(QStringLiteral("Columns"), QString::number(l.columns));
        w.writeAttribute(QStringLiteral("ColumnWidth"), n(l.cell.width()));
    }
    w.writeStartElement(QStringLiteral("TfrxMasterData"));
    w.writeAttribute(QStringLiteral("Name"), QStringLiteral("MasterData1"));
    // The band is written at Top 0, so the object tops written below read back unchanged relative
    // to the cell.
    w.writeAttribute(QStringLiteral("Top"), QStringLiteral("0"));
    w.writeAttribute(QStringLiteral("Width"), n(l.cell.width() * kPxPerMm));
    w.writeAttribute(QStringLiteral("Height"), n(l.cell.height() * kPxPerMm));
    QList<LabelObject> objects = l.objects;
    // The cell frame becomes an ordinary frame object placed first in the list. Because
    // readTemplate sets cellFrame to false, a reread layout keeps it as that object.
    if (l.cellFrame) {
        LabelObject frame;
        frame.kind = LabelObject::Frame;
        frame.name = QStringLiteral("CellFrame");
        frame.rect = QRectF(QPointF(0, 0), l.cell);
        frame.lineWidth = 0.1;
        objects.prepend(frame);
    }
    for (const LabelObject& o : objects) {
        static const char* tags[] = {"TfrxMemoView", "TfrxPictureView", "TfrxBarCodeView", "TfrxLineView",
                                     "TfrxShapeView"};
        // The tag array is indexed by o.kind, so its order must follow the kind values Text,
        // Picture, Barcode, Line, Frame.
        w.writeStartElement(QLatin1String(tags[o.kind]));
        w.writeAttribute(QStringLiteral("Name"), o.name);
        w.writeAttribute(QStringLiteral("Left"), n(o.rect.x() * kPxPerMm));
        w.writeAttribute(QStringLiteral("Top"), n(o.rect.y() * kPxPerMm));
        w.writeAttribute(QStringLiteral("Width"), n(o.rect.width() * kPxPerMm));
        w.writeAttribute(QStringLiteral("Height"), n(o.rect.height() * kPxPerMm));
        if (o.kind == LabelObject::Text) {
            w.writeAttribute(QStringLiteral("Font.Name"), o.fontName);
            // The font height is written negative because readTemplate takes its absolute value:
            // 10 becomes "-10".
            w.writeAttribute(QStringLiteral("Font.Height"), QString::number(-o.fontPx));
            w.writeAttribute(QStringLiteral("Font.Style"),
                             o.bold ? QStringLiteral("1") : QStringLiteral("0"));
            static const char* h[] = {"haLeft", "haCenter", "haRight"};
            static const char* v[] = {"vaTop", "vaCenter", "vaBottom"};
            // Alignments are clamped to 0..2, so out-of-range values still pick a valid name.
            w.writeAttribute(QStringLiteral("HAlign"), QLatin1String(h[std::clamp(o.hAlign, 0, 2)]));
            w.writeAttribute(QStringLiteral("VAlign"), QLatin1String(v[std::clamp(o.vAlign, 0, 2)]));
            if (o.rotation)
                w.writeAttribute(QStringLiteral("Rotation"), QString::number(o.rotation));
            if (o.frame)
                w.writeAttribute(QStringLiteral("Frame.Typ"), QStringLiteral("15"));
            w.writeAttribute(QStringLiteral("WordWrap"),
                             o.wordWrap ? QStringLiteral("True") : QStringLiteral("False"));
            w.writeAttribute(QStringLiteral("Text"), o.text);
        } else if (o.kind == LabelObject::Line || o.kind == LabelObject::Frame) {
            w.writeAttribute(QStringLiteral("Frame.Width"), n(o.lineWidth * kPxPerMm));
            // A line is marked diagonal only when both its width and height are positive;
            // horizontal and vertical lines carry no such attribute.
            if (o.kind == LabelObject::Line && o.rect.width() > 0 && o.rect.height() > 0)
                w.writeAttribute(QStringLiteral("Diagonal"), QStringLiteral("True"));
        } else if (o.kind == LabelObject::Barcode) {
            // Symbology names map back to the BarType strings the reader recognises; anything
            // other than Code39 or Code128 is written as EAN13.
            w.writeAttribute(QStringLiteral("BarType"),
                             o.symbology == QLatin1String("Code39")    ? QStringLiteral("bcCode39")
                             : o.symbology == QLatin1String("Code128") ? QStringLiteral("bcCode128")
                                                                       : QStringLiteral("bcCodeEAN13"));
            w.writeAttribute(QStringLiteral("Text"), o.text);
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QString saveTemplate(const QString& path, const LabelLayout& layout)
{
    const WriteResult r = writeFileAtomically(path, templateXml(layout));
    return r.ok ? QString() : QStringLiteral("Не удалось сохранить макет в файл ") + path;
}

} // namespace labels
