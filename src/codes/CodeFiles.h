#pragma once
#include "codes/XlsxFile.h"
#include "core/AtomicFile.h"

#include <QString>
#include <functional>

class CodeTable;

namespace codes {

// A code file: one line per row, CRLF, Windows-1251; column 1 alone or column 1 + column 2.
QByteArray codeFileBytes(const CodeTable& table, bool idOnly);
WriteResult saveCodeFile(const CodeTable& table, const QString& path, bool idOnly);

// The whole table as an XLSX workbook: sheet "Описания товаров", bold centred header row,
// thin borders, GS stored as _x001D_, column widths in pixels (hidden columns 0), A4 landscape.
WriteResult saveTableXlsx(const CodeTable& table, const QString& path);

struct SplitResult
{
    enum Status { Ok, ReadFailed, WriteFailed } status = Ok;
    int partsWritten = 0;
};
// Splits a code file into parts of `size` non-empty lines named NAME_Nxx.csv beside it.
// progress(partsDone, partsTotal) is called after each part.
SplitResult splitCodeFile(const QString& path, int size, const std::function<void(int, int)>& progress = {});
QString splitPartName(const QString& path, int part, int partCount);

} // namespace codes

namespace codes {
// The table as the command-line verbs print it (UTF-8): "kind<TAB>KIND", the header line, then
// one line per row, cells separated by TAB, GS kept as the byte 0x1D.
QByteArray tableAsText(const CodeTable& table);
// The same text handed to `sink` a block at a time, for tables too large to print in one piece.
void writeTableAsText(const CodeTable& table, const std::function<void(QByteArrayView)>& sink);
} // namespace codes
