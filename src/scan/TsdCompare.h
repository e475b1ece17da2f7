#pragma once
#include <QByteArray>
#include <QString>

class CodeTable;

namespace scan {

// The file dialog and the unreadable-file message are the terminal import's (codes::kTsdTitle,
// codes::kTsdFilter, codes::kMsgTsdUnreadable).
inline const QString kNotFoundInTsd = QStringLiteral("НЕ НАЙДЕН");
inline const QString kExtraInTsd = QStringLiteral("ЛИШНИЙ");
inline const QString kFoundInTsd = QStringLiteral("НАЙДЕН");

struct TsdComparison
{
    bool ok = false;
    QString message; // the result text, or why the file could not be used
    int matched = 0, missing = 0, extra = 0;
};

// "Сравнить с выгрузкой из ТСД": the table's codes against the codes of a terminal's export.
// The table is rebuilt with a status in column 3: codes the terminal lacks, codes only the
// terminal has, then codes both have. Nothing changes when the file cannot be read.
TsdComparison compareWithTsd(CodeTable& table, const QByteArray& tsdFile);
TsdComparison compareWithTsdFile(CodeTable& table, const QString& path);

} // namespace scan
