#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// Reads the cells of the first sheet of an XLSX workbook as text: shared and inline strings,
// numbers, booleans; rows that hold nothing are left out. Entries are read with a size cap
// whatever the zip claims, so a hostile file cannot exhaust memory.
namespace xlsx {

inline constexpr int kMaxColumns = 100;

struct Sheet
{
    QVector<QStringList> rows; // each row padded to the used column count
    int columns = 0;
};

// nullopt when the file is not a workbook that can be read.
std::optional<Sheet> readFirstSheet(const QString& path, int maxColumns = kMaxColumns);
// The sheet of that name; nullopt also when the workbook has none of that name.
std::optional<Sheet> readSheet(const QString& path, const QString& name, int maxColumns = kMaxColumns);
// The names of the workbook's sheets in their order; empty when it cannot be read.
QStringList sheetNames(const QString& path);

} // namespace xlsx
