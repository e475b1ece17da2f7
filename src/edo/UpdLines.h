#pragma once
// Goods lines of the UPD from the code table, and the edits of the line table: bulk edit, price
// files, GTIN descriptions.
#include "edo/Upd.h"

class CodeTable;

namespace edo {

inline const QString kInCirculation = QStringLiteral("В ОБОРОТЕ");
inline const QString kApplied = QStringLiteral("НАНЕСЕН");

// Rows of the code table whose status keeps them out of a shipment (neither "В ОБОРОТЕ" nor
// "НАНЕСЕН").
int rowsNotShippable(const CodeTable& table);

struct BuiltLines
{
    QVector<UpdLine> lines;
    int codeCount = 0; // the distinct taking-part codes
};
// The lines of a new document: codes grouped by GTIN (an SSCC on its own), quantities, names,
// pack types and, with mrp, prices from the code table. Rows that fail the status test lose
// their GTIN cell, so that they are listed nowhere.
BuiltLines buildLines(CodeTable& table, bool mrp);

// The grouping key of a code (brackets already removed).
QString groupingKey(const QString& code);

// Bulk edit ("Применить"): the single price (to every line, or only to zero-priced ones), the
// discount in percent, the rate; every line recalculated.
struct BulkEdit
{
    bool setPrice = false;
    qint64 price = 0;
    bool zeroOnly = false;
    int discount = 0; // 0..99
    QString rate;     // empty: unchanged
};
void applyBulkEdit(QVector<UpdLine>& lines, const BulkEdit& edit);

// Price files. A row of a workbook (A price, B GTIN, C name) or a line of a text file
// ("GTIN;price") sets the price of the line with that GTIN. Returns false when the file
// cannot be read (the message in *error).
bool applyPriceFile(QVector<UpdLine>& lines, const QString& path, QString* error);
// The template: a workbook (sheet "Цены на товары") or "GTIN;" lines, by the name's suffix.
bool savePriceTemplate(const QVector<UpdLine>& lines, const QString& path, QString* error);

// A GTIN's description as "Редактировать" reads it back: a name other than the line's
// replaces it, a price other than 0 replaces the price, sno the rate; then recalculated.
struct DescriptionValues
{
    QString name;
    QString price; // as stored, "0" when none
    QString sno;   // "без НДС" when none
};
void applyDescription(UpdLine& line, const DescriptionValues& d);

} // namespace edo
