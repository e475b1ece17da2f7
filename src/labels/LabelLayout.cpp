/*
 * Builds the stock label layouts and answers geometry questions about any layout. cellOrigin fills
 * a page across each row before moving down, and rowsPerPage says how many rows fit between the
 * top and bottom margins; their product gives labelsPerPage. builtinLayout assembles each stock
 * layout from the private helpers symbol, text, single and textSheet. Each layout's name is looked
 * up by its index in builtinCaptions, so list order and layout index must stay in step. The two
 * text sheets are A4 pages whose body is one wrapped Memo1 holding [TextRE].
 */
#include "labels/LabelLayout.h"

#include <algorithm>
#include <cmath>

namespace labels {

// Counts the whole cell heights that fit in the printable height. Example for the A4 sheet: 297
// minus margins 10 and 0 leaves 287, and 287 / 21 = 13.67, which floors to 13 rows, so 11 x 13 =
// 143 labels per page.
int LabelLayout::rowsPerPage() const
{
    const double h = page.height() - margins.top() - margins.bottom();
    // A zero or negative cell height would break the division, so it gives one row. Otherwise the
    // result is held to 1..1000, and the 1e-3 turns a ratio of 12.9995 into 13.0005 so it floors
    // to 13 rather than 12.
    if (cell.height() <= 0)
        return 1;
    // A hair of tolerance: templates store sizes rounded to hundredths of a pixel.
    return int(std::clamp(std::floor(h / cell.height() + 1e-3), 1.0, 1000.0));
}

// Index i counts across a row first. With 11 columns, i = 12 is column 1, row 1: x = 5 + 18 = 23
// mm and y = 10 + 21 = 31 mm on the A4 sheet. A columns value below 1 is treated as 1, which
// stacks every label in one column.
QPointF LabelLayout::cellOrigin(int i) const
{
    const int cols = std::max(1, columns);
    return {margins.left() + (i % cols) * cell.width(), margins.top() + (i / cols) * cell.height()};
}

// Linear scan that returns the first object with that name, or null. The pointer refers into
// objects, so it may stop being valid once that list is modified.
const LabelObject* LabelLayout::find(const QString& n) const
{
    for (const LabelObject& o : objects)
        if (o.name == n)
            return &o;
    return nullptr;
}

// The order here is the layout index used by builtinLayout and kUserLayout, so an entry moved here
// changes which caption each layout gets.
QStringList builtinCaptions()
{
    return {
        QStringLiteral("15х15 принтер этикеток"),    QStringLiteral("20х20 принтер этикеток"),
        QStringLiteral("43х25 принтер этикеток"),    QStringLiteral("43x25 этикетка вертикально"),
        QStringLiteral("А4-143 штуки лист (18х21)"), QStringLiteral("58х30 принтер этикеток с наименованием"),
        QStringLiteral("Пользовательская")};
}

// An index outside the list gives an empty QString through QList::value.
QString builtinCaption(int index)
{
    return builtinCaptions().value(index);
}

namespace {

// Every symbol object is named Picture1, the name renderLabel looks for when it draws the record's
// DataMatrix.
LabelObject symbol(double x, double y, double w, double h)
{
    LabelObject o;
    o.kind = LabelObject::Picture;
    o.name = QStringLiteral("Picture1");
    o.rect = {x, y, w, h};
    return o;
}

// Fields not set here, such as vAlign, fontName and wordWrap, keep the LabelObject defaults unless
// the caller changes them afterwards, as textSheet and case 5 do.
LabelObject text(const QString& name, const QString& t, QRectF r, int px, int hAlign, int rotation = 0)
{
    LabelObject o;
    o.kind = LabelObject::Text;
    o.name = name;
    o.text = t;
    o.rect = r;
    o.fontPx = px;
    o.hAlign = hAlign;
    o.rotation = rotation;
    return o;
}

// A one-label page: page and cell are the same size, with no margins and one column. rowsPerPage
// then floors h / h to 1, so labelsPerPage is 1.
LabelLayout single(int index, double w, double h)
{
    LabelLayout l;
    l.name = builtinCaption(index);
    l.page = {w, h};
    l.cell = {w, h};
    return l;
}

// A 210 x 297 mm sheet taken as one cell. Memo1 starts 15 mm from the left and 12 mm from the top,
// is 185 mm wide and textHeight tall, and is top-aligned and word-wrapped in Courier New at 11 px.
LabelLayout textSheet(const QString& name, double textHeight)
{
    LabelLayout l;
    l.name = name;
    l.page = {210, 297};
    l.cell = {210, 297};
    LabelObject body =
        text(QStringLiteral("Memo1"), QStringLiteral("[TextRE]"), {15, 12, 185, textHeight}, 11, 0);
    body.fontName = QStringLiteral("Courier New");
    body.vAlign = 0;
    body.wordWrap = true;
    l.objects << body;
    return l;
}

} // namespace

LabelLayout textSheetLayout()
{
    // With 273 mm of text starting at 12 mm, the body ends at 285 mm, leaving 12 mm at the foot of
    // the sheet.
    return textSheet(QStringLiteral("Разрешительный документ"), 273);
}

LabelLayout infoSheetLayout()
{
    // The text is cut to 228 mm, ending at 240 mm, which frees the bottom strip for the DataMatrix
    // at 248 mm and the barcode at 255 mm. The barcode keeps the EAN13 default, and because it is
    // named BarCode1 its value comes from the source at render time.
    LabelLayout l = textSheet(QStringLiteral("Информация о коде маркировки"), 228);
    l.objects << symbol(15, 248, 35, 35);
    LabelObject ean;
    ean.kind = LabelObject::Barcode;
    ean.name = QStringLiteral("BarCode1");
    ean.rect = {60, 255, 60, 28};
    l.objects << ean;
    return l;
}

// Any index outside 0..5, kUserLayout included, falls through to the default: a 43 x 25 mm label
// with a Code39 BarCode1 and a Memo1 reading 1. Case 4 fills its fields by hand because its page
// and cell differ.
LabelLayout builtinLayout(int index)
{
    LabelLayout l;
    switch (index) {
    case 0:
        l = single(0, 15, 15);
        l.objects = {symbol(2.5, 2.5, 10, 10),
                     text(QStringLiteral("Memo1"), QStringLiteral("[Nm]"), {2.5, 12.6, 10, 2.2}, 5, 2)};
        break;
    case 1:
        l = single(1, 20, 20);
        l.objects = {symbol(2, 2, 12, 12),
                     text(QStringLiteral("Memo1"), QStringLiteral("[Nm] "), {14.5, 2, 4.5, 12}, 9, 1, 90),
                     text(QStringLiteral("Memo2"), QStringLiteral("[GTIN]"), {0, 15.5, 20, 3.5}, 8, 1)};
        break;
    case 2:
        l = single(2, 43, 25);
        l.objects = {symbol(2.5, 2.5, 20, 20),
                     text(QStringLiteral("Memo1"), QStringLiteral("[GTIN]"), {23.5, 3, 19, 4}, 8, 1),
                     text(QStringLiteral("Memo2"), QStringLiteral("[KM]"), {23.5, 10.5, 19, 4}, 8, 1),
                     text(QStringLiteral("Memo3"), QStringLiteral("[Nm]"), {23.5, 17.5, 18.5, 5}, 11, 2)};
        break;
    case 3:
        l = single(3, 43, 25);
        l.objects = {symbol(2, 1, 23, 23),
                     text(QStringLiteral("Memo1"), QStringLiteral("[Prz]"), {26, 1, 7.5, 23}, 11, 1, 270),
                     text(QStringLiteral("Memo2"), QStringLiteral("[Vid]"), {34, 1, 7.5, 23}, 11, 1, 270)};
        break;
    case 4: {
        l.name = builtinCaption(4);
        l.page = {210, 297};
        l.margins = {5, 10, 5, 0};
        l.columns = 11;
        l.cell = {18, 21};
        l.cellFrame = true;
        l.objects = {symbol(2, 2, 10, 10),
                     text(QStringLiteral("Memo1"), QStringLiteral("[GTIN]"), {0, 12.5, 18, 3.5}, 8, 1),
                     text(QStringLiteral("Memo2"), QStringLiteral("[KM]"), {0, 16, 18, 3.5}, 8, 1)};
        break;
    }
    case 5: {
        l = single(5, 58, 30);
        LabelObject vid = text(QStringLiteral("Memo1"), QStringLiteral("[Vid]"), {1, 1, 39, 5}, 9, 1);
        vid.bold = true;
        LabelObject name = text(QStringLiteral("Memo2"), QStringLiteral("[Pr3]"), {1, 7, 38, 10}, 11, 1);
        name.wordWrap = true;
        // Picture2 is drawn by the renderer as a framed caption, and only when the source options
        // ask for a logo.
        LabelObject logo;
        logo.kind = LabelObject::Picture;
        logo.name = QStringLiteral("Picture2");
        logo.rect = {41.5, 1, 14, 5};
        l.objects = {symbol(40, 8, 16, 17),
                     vid,
                     name,
                     text(QStringLiteral("Memo3"), QStringLiteral("[Prz]"), {1, 18, 38, 4}, 9, 1),
                     text(QStringLiteral("Memo4"), QStringLiteral("[GTIN] [KM]"), {1, 25, 38, 4}, 9, 0),
                     text(QStringLiteral("Memo5"), QStringLiteral("[Nm]"), {40, 25.5, 17, 4}, 11, 2),
                     logo};
        break;
    }
    default: {
        l = single(kUserLayout, 43, 25);
        LabelObject bar;
        bar.kind = LabelObject::Barcode;
        bar.name = QStringLiteral("BarCode1");
        bar.symbology = QStringLiteral("Code39");
        bar.text = QStringLiteral("12345678");
        bar.rect = {25, 2, 17, 12};
        l.objects = {symbol(1, 1, 23, 23), bar,
                     text(QStringLiteral("Memo1"), QStringLiteral("1"), {25, 16, 17, 6}, 11, 1)};
        break;
    }
    }
    return l;
}

} // namespace labels
