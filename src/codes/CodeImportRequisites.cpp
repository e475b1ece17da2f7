// Additional label requisites: a semicolon-separated file whose columns join the table.
#include "codes/CodeImport.h"
#include "codes/CodeImportParts.h"
#include "codes/CodeTable.h"

#include <QFile>

namespace codes {

namespace {
constexpr int kMaxRequisiteColumns = 100;
using importparts::kMaxLineLength;
} // namespace

bool addLabelRequisites(CodeTable& table, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError || bytes.contains('\0'))
        return false;
    for (const QByteArray& l : splitLines(bytes))
        if (l.size() > kMaxLineLength)
            return false; // not a requisites file
    addLabelRequisitesText(table, decodeText(bytes));
    return true;
}

void addLabelRequisitesText(CodeTable& table, const QString& text)
{
    const QStringList lines = splitTextLines(text);
    if (lines.isEmpty())
        return;
    // A label layout has a handful of variables; a line of thousands of fields is no header.
    const QStringList names = lines.first().split(QLatin1Char(';')).mid(0, kMaxRequisiteColumns);
    const int first = table.columnCount();
    QStringList headers = table.headers();
    QVector<int> widths;
    for (int c = 0; c < first; ++c)
        widths << table.width(c);
    for (const QString& n : names) {
        headers << n;
        widths << 64;
    }
    QVector<QStringList> rows = table.rows();
    // Lines beyond the table's rows have no row to go to.
    const int n = int(std::min<qsizetype>(rows.size(), lines.size() - 1));
    for (int k = 0; k < n; ++k) {
        QStringList& r = rows[k];
        r.resize(headers.size());
        const QStringList fields = lines[k + 1].split(QLatin1Char(';'));
        for (int i = 0; i < fields.size() && i < names.size(); ++i)
            r[first + i] = fields[i];
    }
    const bool filled = table.isFilled();
    table.reset(headers, widths, rows);
    if (!filled && table.rowCount() == 1)
        table.setCell(0, CodeTable::Number, QString());
}

void requisitesAfterFit(CodeTable& table)
{
    if (table.columnCount() > 3) {
        table.setWidth(CodeTable::Key, -1);
        table.setHeader(CodeTable::Key, QString());
    }
}

} // namespace codes
