#include "codes/CodeTable.h"

#include "codes/CodeRules.h"
#include "core/Cp1251.h"

#include <algorithm>
#include <numeric>

const QStringList CodeTable::kDefaultHeaders = {QStringLiteral("№"), QStringLiteral("КИ (код идентификации)"),
                                                QStringLiteral("Ключ")};
const QVector<int> CodeTable::kDefaultWidths = {62, 260, 790};

CodeTable::CodeTable(QObject* parent) : QObject(parent)
{
    m_headers = kDefaultHeaders;
    m_widths = kDefaultWidths;
    m_rows = {QStringList{QString(), QString(), QString()}};
}

QString CodeTable::cell(int row, int col) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows[row].value(col);
}

void CodeTable::setCell(int row, int col, const QString& text)
{
    if (row < 0 || row >= m_rows.size() || col < 0)
        return;
    if (col >= columnCount()) {
        beginReset();
        m_headers.resize(col + 1);
        m_widths.resize(col + 1, 64);
        for (QStringList& r : m_rows)
            padRow(r);
        m_rows[row][col] = text;
        endReset();
        emit headersChanged();
        return;
    }
    m_rows[row][col] = text;
    emit cellChanged(row, col);
}

void CodeTable::setHeader(int col, const QString& text)
{
    if (col >= columnCount())
        setColumnCount(col + 1);
    m_headers[col] = text;
    emit headersChanged();
}

void CodeTable::setWidth(int col, int width)
{
    if (col < 0)
        return;
    if (col >= columnCount())
        setColumnCount(col + 1);
    m_widths[col] = width;
    emit headersChanged();
}

void CodeTable::setColumnCount(int count)
{
    count = std::max(count, 1);
    beginReset();
    m_headers.resize(count);
    m_widths.resize(count, 64);
    for (QStringList& r : m_rows)
        r.resize(count);
    endReset();
    emit headersChanged();
}

void CodeTable::padRow(QStringList& r) const
{
    if (r.size() < m_headers.size())
        r.resize(m_headers.size());
}

void CodeTable::reset(QStringList headers, QVector<int> widths, QVector<QStringList> rows)
{
    beginReset();
    m_headers = std::move(headers);
    if (m_headers.isEmpty())
        m_headers = kDefaultHeaders;
    m_widths = std::move(widths);
    m_widths.resize(m_headers.size(), 64);
    m_rows = std::move(rows);
    for (QStringList& r : m_rows) {
        if (r.size() > m_headers.size()) {
            m_widths.resize(r.size(), 64);
            m_headers.resize(r.size());
        }
    }
    if (m_rows.isEmpty())
        m_rows.append(QStringList());
    for (QStringList& r : m_rows)
        padRow(r);
    renumber();
    endReset();
    emit headersChanged();
}

void CodeTable::setRows(QVector<QStringList> rows)
{
    reset(m_headers, m_widths, std::move(rows));
}

void CodeTable::appendRow(QStringList cells)
{
    beginReset();
    if (cells.size() > m_headers.size()) {
        m_headers.resize(cells.size());
        m_widths.resize(cells.size(), 64);
        for (QStringList& r : m_rows)
            padRow(r);
    }
    padRow(cells);
    if (!isFilled() && m_rows.size() == 1)
        m_rows[0] = std::move(cells);
    else
        m_rows.append(std::move(cells));
    m_rows.last()[Number] = QString::number(m_rows.size());
    endReset();
}

void CodeTable::renumber()
{
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i][Number] = QString::number(i + 1);
    if (m_rows.size() == 1 && !isFilled())
        m_rows[0][Number].clear();
}

void CodeTable::clear()
{
    beginReset();
    m_headers = kDefaultHeaders;
    m_widths = kDefaultWidths;
    m_rows = {QStringList{QString(), QString(), QString()}};
    endReset();
    emit headersChanged();
}

// Descending by the column's cell compared byte by byte (Windows-1251), ties descending by the
// whole row text (cells joined by line breaks, row number first).
void CodeTable::orderForColumn(int col)
{
    const int n = int(m_rows.size());
    QVector<QByteArray> keys(n), whole(n);
    for (int i = 0; i < n; ++i)
        keys[i] = cp1251::encode(m_rows[i].value(col));
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    auto wholeText = [&](int i) -> const QByteArray& {
        if (whole[i].isNull()) {
            QByteArray t;
            for (const QString& c : m_rows[i]) {
                t += cp1251::encode(c);
                t += "\r\n";
            }
            whole[i] = t;
        }
        return whole[i];
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = keys[a].compare(keys[b]);
        if (c != 0)
            return c > 0;
        return wholeText(a).compare(wholeText(b)) > 0;
    });
    QVector<QStringList> sorted;
    sorted.reserve(n);
    for (int i : order)
        sorted.append(std::move(m_rows[i]));
    m_rows = std::move(sorted);
}

void CodeTable::sortByColumn(int col)
{
    beginReset();
    orderForColumn(col);
    renumber();
    endReset();
}

int CodeTable::findDuplicates(int col, const DuplicateAsker& ask)
{
    beginReset();
    orderForColumn(col);
    int count = 0;
    bool askEach = bool(ask);
    std::vector<bool> marked(m_rows.size(), false);
    for (int i = 1; i < m_rows.size(); ++i) {
        if (m_rows[i].value(col) != m_rows[i - 1].value(col))
            continue;
        ++count;
        if (!askEach) {
            marked[i - 1] = true;
            continue;
        }
        const DuplicateAnswer a = ask({m_rows[i][Number], m_rows[i - 1][Number], m_rows[i].value(col)});
        if (a == DuplicateAnswer::Stop)
            break;
        if (a == DuplicateAnswer::Keep)
            continue;
        marked[i - 1] = true;
        if (a == DuplicateAnswer::DeleteAll)
            askEach = false;
    }
    QVector<QStringList> kept;
    kept.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        if (!marked[i])
            kept.append(std::move(m_rows[i]));
    m_rows = std::move(kept);
    if (m_rows.isEmpty())
        m_rows.append(QStringList());
    for (QStringList& r : m_rows)
        padRow(r);
    renumber();
    endReset();
    return count;
}

int CodeTable::deleteRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return row;
    beginReset();
    if (m_rows.size() > 1) {
        m_rows.removeAt(row);
    } else {
        for (QString& c : m_rows[0])
            c.clear();
    }
    renumber();
    endReset();
    return std::min(row, int(m_rows.size()) - 1);
}

void CodeTable::deleteRange(int first, int last)
{
    first = std::max(first, 1);
    last = std::min(last, rowCount());
    if (first > last)
        return;
    if (first == 1 && last == rowCount()) {
        clear();
        return;
    }
    beginReset();
    m_rows.remove(first - 1, last - first + 1);
    renumber();
    endReset();
}

int CodeTable::find(const QString& text, int from) const
{
    for (int r = std::max(from, 0); r < m_rows.size(); ++r)
        for (int c = 1; c < m_rows[r].size(); ++c)
            if (m_rows[r][c].contains(text, Qt::CaseSensitive))
                return r;
    return -1;
}

QString CodeTable::checkCharset()
{
    QString list;
    for (int r = 0; r < m_rows.size(); ++r) {
        if (!codes::hasValidCharset(m_rows[r].value(Id))) {
            setCell(r, Status, QStringLiteral("ERROR"));
            list += QString::number(r + 1) + QLatin1String(", ");
        }
    }
    return list;
}

QString CodeTable::checkTailSeparators()
{
    QString list;
    for (int r = 0; r < m_rows.size(); ++r) {
        const QString key = m_rows[r].value(Key);
        const bool separated = key.size() > 11 && key[0] == codes::GS && key[11] == codes::GS;
        if (key.size() > 8 && !separated) {
            setCell(r, Status, QStringLiteral("ERROR"));
            list += QString::number(r + 1) + QLatin1String(", ");
        }
    }
    return list;
}
