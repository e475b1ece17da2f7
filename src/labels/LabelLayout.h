#pragma once
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// A label layout: the page, the cell of one label on it and the objects drawn in that cell.
// Sizes and places are in millimetres; font heights in pixels of 1/96 inch, as the templates
// count them.
namespace labels {

struct LabelObject
{
    enum Kind { Text, Picture, Barcode, Line, Frame };
    Kind kind = Text;
    QString name; // Picture1 gets the DataMatrix, Picture2 the logo, BarCode1 the linear barcode
    QRectF rect;  // millimetres, relative to the label's cell
    QString text; // Text: "[Var]" substitutions; Barcode: its fixed value when none is handed
    QString fontName = QStringLiteral("Arial");
    int fontPx = 8;
    bool bold = false;
    int hAlign = 0;   // 0 left, 1 centre, 2 right
    int vAlign = 1;   // 0 top, 1 centre, 2 bottom
    int rotation = 0; // degrees, counter-clockwise: 0, 90, 180, 270
    bool frame = false;
    double lineWidth = 0.2; // Line and Frame: the stroke, millimetres
    bool wordWrap = false;
    QString symbology = QStringLiteral("EAN13"); // Barcode: EAN13, Code39 or Code128
};

struct LabelLayout
{
    QString name;
    QSizeF page{43, 25};
    QMarginsF margins; // left, top, right, bottom
    int columns = 1;
    QSizeF cell{43, 25}; // one label; several per page when the page holds more
    bool cellFrame = false;
    QList<LabelObject> objects;

    int rowsPerPage() const;
    int labelsPerPage() const { return columns * rowsPerPage(); }
    QPointF cellOrigin(int indexOnPage) const; // millimetres from the page corner
    const LabelObject* find(const QString& name) const;
};

// The built-in layouts, by their list index 0..6 (6 is the default user layout).
inline constexpr int kUserLayout = 6;
inline constexpr int kBuiltinCount = 7;
QString builtinCaption(int index);
QStringList builtinCaptions();
LabelLayout builtinLayout(int index);
// A one-page text report: an A4 page with the text [TextRE] (the permit document viewer).
LabelLayout textSheetLayout();
// The code information sheet: the text page with the DataMatrix Picture1 and the EAN-13
// BarCode1 below the text.
LabelLayout infoSheetLayout();

} // namespace labels
