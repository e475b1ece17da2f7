#pragma once
#include "codes/CodeRules.h"
#include "core/AtomicFile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class CodeTable;
class Dialogs;

// The multi-pack table of the packing tab (table kind "Agregat"): column 1 the item's
// identification part, column 2 its pack, column 3 the item's key, column 4 the pack's key
// (3 and 4 hidden). This file fills it: over generated SSCCs, over pack codes read from files,
// from aggregation workbooks and from terminal exports; saves it as a workbook; and turns it
// into a mixed print run.
namespace circulation {

inline const QString kKindAgregat = QStringLiteral("Agregat");

// "Тип упаковки", in the order of the list.
enum class PackKind { Kigu = 0, Sscc = 1, Kitu = 2, Set = 3 };
QString packKindCaption(PackKind kind);
// The header of the pack column of a multi-pack table.
QString packColumnCaption(PackKind kind);

struct PackRow
{
    QString item, itemKey, pack, packKey;
};

// A pack of a table and its items, in table order.
struct Pack
{
    QString code;
    QStringList items;
};
// One pack: every row's column 1.
Pack singlePack(const CodeTable& table, const QString& code, bool trimmed);
// The packs of a multi-pack table: a new pack starts wherever the trimmed pack column differs
// from the previous row's; a pack's items are all rows holding it, trimmed.
QVector<Pack> packsOfTable(const CodeTable& table);

// Replaces the table by rows as a multi-pack table.
void fillMultiPack(CodeTable& table, const QVector<PackRow>& rows, const QString& packCaption);

// "Распределить по" over generated SSCCs: rows 0, n, 2n, ... start a new pack whose SSCC takes
// the next serial from start. Returns the problem text, or empty with *next the first serial not
// used.
QString distributeOverSscc(CodeTable& table, const QString& prefix, int extension, qint64 start, int perPack,
                           qint64* next);

// Pack codes of files (CSV/TXT from the personal account): trimmed lines longer than 17
// characters, split as code file lines are.
struct PackCodes
{
    QVector<codes::SplitCode> codes;
    QString error; // "Не удалось открыть файл с кодами упаковок"
};
PackCodes readPackCodeFiles(const QStringList& files, const QString& participantInn);

// "Распределить по" over pack codes read from files, n items per pack. A shortage or surplus is
// asked about; what is left over is saved under SSCC/ beside the program before it leaves the
// table or the pack list, and a failed save stops the distribution with nothing dropped.
// Returns true when the table became a multi-pack table.
bool distributeOverPackCodes(CodeTable& table, QVector<codes::SplitCode>& packs, int perPack,
                             Dialogs& dialogs, const QString& programDir, const QDateTime& now);

// Rows of an aggregation workbook sheet (column A the item, B the pack); short rows skipped.
QVector<PackRow> aggregationRowsOfSheet(const QVector<QStringList>& sheet);
// The identification part of a workbook value (GS decoded from _x001D_ first).
QString workbookCode(const QString& value);

// Rows of a terminal export: pack lines (valid SSCCs) and the items under them.
QVector<PackRow> aggregationRowsOfTsd(const QByteArray& bytes);
QString tsdItemCode(const QString& line);

// "Описания упаковок": columns 1, 2, 3 of every row, no header, GS as _x001D_.
WriteResult saveAggregationXlsx(const CodeTable& table, const QString& path);
QString aggregationTableName(const QString& inn);

// The print run of pack and item labels: {code, key} in the order they are printed.
QVector<QStringList> printSequence(const CodeTable& table, bool packsFirst);

// The SSCC labels of the table: column 1 of an ordinary table, the distinct consecutive packs
// of a multi-pack one; 18 digits completed with "00".
QStringList ssccOfTable(const CodeTable& table);

} // namespace circulation
