#pragma once
#include "circulation/PackTable.h"
#include "core/AtomicFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class CodeTable;

// Sets of nicotine products: a set code (КИН) and the item codes it is made of. The set grid
// holds one row per set code with its composition from the National Catalogue; matching puts
// item codes of the code table into its places; the result goes out as SETS_AGGREGATION, as an
// upload file or a workbook, and becomes the print run of set and item labels.
namespace circulation {

inline const QString kKindNabor = QStringLiteral("NABOR");
inline const QString kSetWord = QStringLiteral("НАБОР");
inline const QString kSetErrorWord = QStringLiteral("ОШИБКА");
inline const QString kSetNameMissing = QStringLiteral("Не найден");

// One row of the set grid.
struct SetRow
{
    QString code;          // column 1: a code shorter than 32 characters whole, else its first 25
    QString key;           // column 2: the rest of a longer code
    QString status;        // column 3: "НАБОР" or "ОШИБКА"
    QString name;          // column 4: the product name or "Не найден"
    QStringList gtins;     // the component places, a GTIN repeated by its quantity
    QStringList matched;   // after matching: the item code of each place, empty where none was found
    QVector<int> itemRows; // the code table row each matched item came from (-1 none)

    bool isSet() const { return status == kSetWord; }
    int filled() const;
    // Column 5 and on as the grid shows them: matched codes, else the GTINs.
    QStringList cells() const;
};
using SetGrid = QVector<SetRow>;

// The grid as text rows (row number, code, key, status, name, component cells), padded to the
// widest row; what the window and the workbook show.
QVector<QStringList> setGridRows(const SetGrid& grid);

// ---- Set codes

struct SetCodeFiles
{
    QStringList codes; // trimmed lines longer than 24 characters, in file order
    QString error;     // "Не удалось открыть файл с кодами наборов"
};
SetCodeFiles readSetCodeFiles(const QStringList& files);
SetRow setRowOf(const QString& code);
// The 13-digit GTIN inside the set code's "01" field: characters 4 to 16.
QString setGtin(const QString& code);

// ---- Composition from the catalogue

struct ProductAnswer
{
    bool ok = false; // 200 with a record
    QString body;
};
using ProductReader = std::function<ProductAnswer(const QString& gtin13)>;
// Quantities beyond this are taken as unreadable: no set holds that many items.
constexpr int kMaxSetQuantity = 1000;
// Fills status, name and component places; a row whose GTIN equals the previous row's takes its
// answer without asking again. Returns whether any row is a set.
bool identifySets(SetGrid& grid, const ProductReader& read);

// ---- Matching and assembly

// Puts the first unused code of the table (column 1, in table order) that contains each place's
// GTIN into that place. A set with an empty place becomes "ОШИБКА" and its codes go back. Returns
// the table rows left unused, in table order.
QVector<int> matchItems(SetGrid& grid, const CodeTable& table);
int setCount(const SetGrid& grid);
QString partialSetsQuestion(int sets, int rows);

// "Не использованные в наборах коды_dd.mm.yyyy_hh.nn.ss.txt" and "Коды для печати наборов_...".
QString unusedSetCodesName(const QDateTime& now);
QString setPrintCodesName(const QDateTime& now);
// Lines in Windows-1251 with CR LF beside the program; the full path, or empty on failure.
QString saveBesideProgram(const QString& programDir, const QString& name, const QStringList& lines);

// The print run: for each complete set its code with its key, then its items with their keys.
QStringList setPrintSequence(const SetGrid& grid, const CodeTable& table);
// An entry split into identification part and key by its length.
QStringList splitPrintEntry(const QString& entry);
// Replaces the table by the print run (kind "NABOR").
void fillSetPrintTable(CodeTable& table, const QStringList& sequence);
// After a status check of the print table: the column "[PrN]" with "Набор k" for set codes and
// "k/j" for their items.
void addPrintOrderColumn(CodeTable& table);

// ---- Status checks

// The answer of one block of set codes, checked in the order GIS MT's states matter; the
// refusal text, or empty.
QString setCodesAnswerProblem(const QJsonArray& results);
// The item statuses after a status check of the code table; the refusal text, or empty.
// *allApplied: every item is only applied (the introduction comes first).
QString itemStatusProblem(const CodeTable& table, bool* allApplied);

// ---- Documents

// SETS_AGGREGATION of the tab: one unit per complete set. Every value fully escaped.
QByteArray setsAggregationBody(const QString& inn, const SetGrid& grid);
// SETS_AGGREGATION of the packing tab: one unit per pack, its items the code column.
QByteArray packedSetsBody(const QString& inn, const QVector<Pack>& packs);
// The upload file: complete sets only.
QByteArray setsXml(const QString& inn, const SetGrid& grid);
QString setsXmlName(const QString& inn, const QDate& today);
// "Описание наборов": every cell of the grid, GS as _x001D_.
WriteResult saveSetsXlsx(const SetGrid& grid, const QString& path);
QString setsXlsxName(const QString& inn);

} // namespace circulation
