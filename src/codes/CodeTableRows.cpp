#include "codes/CodeTableRows.h"

#include <algorithm>
#include <limits>
#include <new>

void CodeRows::setColumnCount(int count)
{
    m_cols.resize(size_t(std::max(count, 0)));
}

void CodeRows::reserve(qsizetype rows)
{
    for (Column& c : m_cols)
        if (!c.spans.empty() || c.bytes.capacity() > 0)
            c.spans.reserve(size_t(rows));
}

void CodeRows::reserveBytes(int col, qsizetype bytes)
{
    if (col >= columnCount())
        setColumnCount(col + 1);
    m_cols[size_t(col)].bytes.reserve(bytes);
}

void CodeRows::materialise(Column& c) const
{
    if (c.spans.empty())
        c.spans.assign(size_t(m_rows), Span{});
}

qsizetype CodeRows::appendRow()
{
    for (Column& c : m_cols)
        if (!c.spans.empty())
            c.spans.push_back(Span{});
    return m_rows++;
}

void CodeRows::append(const QStringList& cells)
{
    if (cells.size() > columnCount())
        setColumnCount(int(cells.size()));
    const qsizetype r = appendRow();
    for (int c = 0; c < cells.size(); ++c)
        if (!cells[c].isEmpty())
            setCell(r, c, cells[c]);
}

void CodeRows::append(const CodeRows& other)
{
    if (other.columnCount() > columnCount())
        setColumnCount(other.columnCount());
    const qsizetype base = m_rows;
    for (qsizetype r = 0; r < other.m_rows; ++r)
        appendRow();
    for (int c = 0; c < other.columnCount(); ++c)
        for (qsizetype r = 0; r < other.m_rows; ++r) {
            const QByteArrayView b = other.bytes(r, c);
            if (!b.isEmpty())
                setCell(base + r, c, b);
        }
}

QString CodeRows::text(qsizetype row, int col) const
{
    const QByteArrayView b = bytes(row, col);
    return b.isEmpty() ? QString() : QString::fromUtf8(b);
}

void CodeRows::setCell(qsizetype row, int col, QByteArrayView utf8)
{
    if (col >= columnCount())
        setColumnCount(col + 1);
    Column& c = m_cols[size_t(col)];
    if (c.spans.empty()) {
        if (utf8.isEmpty())
            return;
        materialise(c);
    }
    Span& s = c.spans[size_t(row)];
    c.live -= s.length;
    if (utf8.isEmpty()) {
        s = Span{};
        return;
    }
    // Offsets are 32-bit: a column holds up to 4 GB of text, far beyond any code file.
    const qsizetype at = c.bytes.size();
    if (at + utf8.size() > qsizetype(std::numeric_limits<std::uint32_t>::max()))
        throw std::bad_alloc();
    c.bytes.append(utf8);
    s = Span{std::uint32_t(at), std::uint32_t(utf8.size())};
    c.live += utf8.size();
    compactIfWasteful(c);
}

void CodeRows::setCell(qsizetype row, int col, const QString& text)
{
    if (text.isEmpty()) {
        setCell(row, col, QByteArrayView());
        return;
    }
    setCell(row, col, QByteArrayView(text.toUtf8()));
}

void CodeRows::repeatCell(qsizetype row, int col, qsizetype from)
{
    Column& c = m_cols[size_t(col)];
    if (c.spans.empty())
        return; // every cell of the column is empty
    Span& s = c.spans[size_t(row)];
    c.live -= s.length;
    s = c.spans[size_t(from)];
    c.live += s.length;
}

void CodeRows::compactIfWasteful(Column& c)
{
    // Rewriting cells one by one leaves their old text behind; copy the live text once the
    // waste outgrows it.
    const qsizetype waste = c.bytes.size() - c.live;
    if (waste < (1 << 16) || waste < c.live)
        return;
    QByteArray fresh;
    fresh.reserve(c.live);
    for (Span& s : c.spans) {
        const std::uint32_t at = std::uint32_t(fresh.size());
        fresh.append(c.bytes.constData() + s.offset, s.length);
        s.offset = s.length ? at : 0;
    }
    c.bytes = std::move(fresh);
}

bool CodeRows::hasText(int col) const
{
    if (col < 0 || col >= columnCount())
        return false;
    const Column& c = m_cols[size_t(col)];
    return std::any_of(c.spans.begin(), c.spans.end(), [](const Span& s) { return s.length > 0; });
}

void CodeRows::clearColumn(int col)
{
    if (col < 0 || col >= columnCount())
        return;
    m_cols[size_t(col)] = Column{};
}

QStringList CodeRows::row(qsizetype r) const
{
    QStringList out;
    out.reserve(columnCount());
    for (int c = 0; c < columnCount(); ++c)
        out << text(r, c);
    return out;
}

QVector<QStringList> CodeRows::toList() const
{
    QVector<QStringList> out;
    out.reserve(m_rows);
    for (qsizetype r = 0; r < m_rows; ++r)
        out << row(r);
    return out;
}

CodeRows CodeRows::fromList(const QVector<QStringList>& rows)
{
    CodeRows out;
    out.reserve(rows.size());
    for (const QStringList& r : rows)
        out.append(r);
    return out;
}

void CodeRows::truncate(qsizetype count)
{
    if (count >= m_rows)
        return;
    remove(count, m_rows - count);
}

void CodeRows::remove(qsizetype first, qsizetype count)
{
    if (count <= 0)
        return;
    for (Column& c : m_cols) {
        if (c.spans.empty())
            continue;
        const auto from = c.spans.begin() + first;
        const auto to = from + count;
        for (auto it = from; it != to; ++it)
            c.live -= it->length;
        c.spans.erase(from, to);
        if (c.live == 0)
            c = Column{};
        else
            compactIfWasteful(c);
    }
    m_rows -= count;
}

void CodeRows::reorder(const std::vector<qsizetype>& order)
{
    for (Column& c : m_cols) {
        if (c.spans.empty())
            continue;
        std::vector<Span> spans;
        spans.reserve(order.size());
        qsizetype live = 0;
        for (qsizetype i : order) {
            spans.push_back(c.spans[size_t(i)]);
            live += spans.back().length;
        }
        c.spans = std::move(spans);
        c.live = live;
        if (live == 0)
            c = Column{};
        else
            compactIfWasteful(c);
    }
    m_rows = qsizetype(order.size());
    if (m_rows == 0)
        for (Column& c : m_cols)
            c = Column{};
}

bool CodeRows::operator==(const CodeRows& other) const
{
    if (m_rows != other.m_rows)
        return false;
    const int cols = std::max(columnCount(), other.columnCount());
    for (int c = 0; c < cols; ++c)
        for (qsizetype r = 0; r < m_rows; ++r) {
            const QByteArrayView a = c < columnCount() ? bytes(r, c) : QByteArrayView();
            const QByteArrayView b = c < other.columnCount() ? other.bytes(r, c) : QByteArrayView();
            if (a != b)
                return false;
        }
    return true;
}
