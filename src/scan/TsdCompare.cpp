/*
 * Compares the code table's ids with those of a terminal export and rewrites the table as a status
 * report. compareWithTsdFile reads the whole file and passes its bytes to compareWithTsd.
 * compareWithTsd parses them with the terminal import, collects the non-empty Id cells of both
 * sides, classifies each id, and only then resets the table and composes the summary, so a failed
 * parse leaves the table untouched.
 */
#include "scan/TsdCompare.h"

#include "codes/CodeImport.h"
#include "codes/CodeTable.h"

#include <QFile>

#include <set>

namespace scan {

TsdComparison compareWithTsd(CodeTable& table, const QByteArray& tsdFile)
{
    TsdComparison result;
    // The terminal's lines get the clean-up of the terminal import, which also cuts them to
    // their first 31 characters.
    const codes::ImportedTable tsd = codes::importTsd(tsdFile);
    if (!tsd.ok) {
        result.message = codes::kMsgTsdUnreadable;
        return result;
    }
    // The sets drop duplicates and sort, so each status group comes out in text order and an id
    // listed twice in either source counts once.
    std::set<QString> inFile;
    for (qsizetype r = 0; r < tsd.rows.rowCount(); ++r) {
        const QString id = tsd.rows.text(r, CodeTable::Id);
        if (!id.isEmpty())
            inFile.insert(id);
    }
    std::set<QString> inTable;
    for (int r = 0; r < table.rowCount(); ++r) {
        const QString id = table.cell(r, CodeTable::Id);
        if (!id.isEmpty())
            inTable.insert(id);
    }
    QVector<QStringList> missing, matched, rows;
    // erase removes each matched id from inFile, so afterwards inFile holds only the terminal's
    // extras. For example, table {A,B} and file {B,C} give B matched, A missing and C extra.
    for (const QString& id : inTable) {
        if (inFile.erase(id))
            matched.append({QString(), id, QString(), kFoundInTsd});
        else
            missing.append({QString(), id, QString(), kNotFoundInTsd});
    }
    rows = missing;
    for (const QString& id : inFile)
        rows.append({QString(), id, QString(), kExtraInTsd});
    rows += matched;

    QStringList headers = CodeTable::kDefaultHeaders;
    headers << QStringLiteral("Статус");
    QVector<int> widths = CodeTable::kDefaultWidths;
    widths[CodeTable::Key] = -1;
    widths << 100;
    table.reset(headers, widths, rows);

    result.ok = true;
    result.matched = int(matched.size());
    result.missing = int(missing.size());
    result.extra = int(inFile.size());
    const QString crlf = QStringLiteral("\r\n");
    const QString tabs = QStringLiteral("\t\t\t\t");
    result.message = QStringLiteral("Сверка кодов с ТСД проведена успешно: ") + crlf +
                     QStringLiteral("Совпадений : ") + tabs + QString::number(result.matched) + crlf +
                     QStringLiteral("Отсутствуют: ") + tabs + QString::number(result.missing) + crlf +
                     QStringLiteral("Лишние в ТСД:") + tabs + QString::number(result.extra);
    return result;
}

TsdComparison compareWithTsdFile(CodeTable& table, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        TsdComparison failed;
        failed.message = codes::kMsgTsdUnreadable;
        return failed;
    }
    const QByteArray bytes = f.readAll();
    // A read error after a successful open is reported the same way as a file that cannot be
    // opened.
    if (f.error() != QFileDevice::NoError) {
        TsdComparison failed;
        failed.message = codes::kMsgTsdUnreadable;
        return failed;
    }
    return compareWithTsd(table, bytes);
}

} // namespace scan
