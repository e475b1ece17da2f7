#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <cstdint>
#include <vector>

// Rows of text cells kept compactly: each column's cells as UTF-8 in one growing buffer, a row
// holding only where its cell starts and how long it is, so a million codes cost a few large
// allocations instead of millions of small ones. A column nobody wrote to takes no room.
// Overwritten cells leave their old bytes behind until the column is compacted.
class CodeRows
{
public:
    CodeRows() = default;
    explicit CodeRows(int columns) { setColumnCount(columns); }

    qsizetype size() const { return m_rows; }
    int rowCount() const { return int(m_rows); }
    bool isEmpty() const { return m_rows == 0; }
    int columnCount() const { return int(m_cols.size()); }
    // Extra columns start empty; dropped columns lose their cells.
    void setColumnCount(int count);

    // Room for `rows` rows and `bytes` bytes of text in `col`.
    void reserve(qsizetype rows);
    void reserveBytes(int col, qsizetype bytes);

    // Adds a row of empty cells and returns its index.
    qsizetype appendRow();
    // Adds a row of the given cells; more cells than columns widen every row.
    void append(const QStringList& cells);
    CodeRows& operator<<(const QStringList& cells)
    {
        append(cells);
        return *this;
    }
    void append(const CodeRows& other);
    CodeRows& operator+=(const CodeRows& other)
    {
        append(other);
        return *this;
    }

    // Cells as UTF-8; a view stays valid until the column is written to again.
    QByteArrayView bytes(qsizetype row, int col) const
    {
        const Column& c = m_cols[size_t(col)];
        if (c.spans.empty())
            return {};
        const Span s = c.spans[size_t(row)];
        return {c.bytes.constData() + s.offset, qsizetype(s.length)};
    }
    bool isEmptyCell(qsizetype row, int col) const { return bytes(row, col).isEmpty(); }
    QString text(qsizetype row, int col) const;
    void setCell(qsizetype row, int col, QByteArrayView utf8);
    void setCell(qsizetype row, int col, const QByteArray& utf8) { setCell(row, col, QByteArrayView(utf8)); }
    void setCell(qsizetype row, int col, const QString& text);
    // The cell takes the text of row `from` in the same column, sharing its bytes.
    void repeatCell(qsizetype row, int col, qsizetype from);
    // Whether any row holds text in `col`.
    bool hasText(int col) const;
    // Forgets every cell of `col`.
    void clearColumn(int col);

    QStringList row(qsizetype r) const;
    QStringList operator[](qsizetype r) const { return row(r); }
    QStringList first() const { return row(0); }
    QStringList last() const { return row(m_rows - 1); }
    QVector<QStringList> toList() const;
    static CodeRows fromList(const QVector<QStringList>& rows);

    // Keeps the first `count` rows.
    void truncate(qsizetype count);
    void remove(qsizetype first, qsizetype count);
    // Row i becomes the old row order[i]; rows not named are dropped.
    void reorder(const std::vector<qsizetype>& order);

    bool operator==(const CodeRows& other) const;

    class const_iterator
    {
    public:
        using value_type = QStringList;
        using difference_type = qsizetype;
        const_iterator(const CodeRows* rows, qsizetype i) : m_r(rows), m_i(i) {}
        QStringList operator*() const { return m_r->row(m_i); }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }
        bool operator!=(const const_iterator& o) const { return m_i != o.m_i; }

    private:
        const CodeRows* m_r;
        qsizetype m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_rows}; }

private:
    struct Span
    {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Column
    {
        QByteArray bytes;
        std::vector<Span> spans; // empty: every cell of the column is empty
        qsizetype live = 0;      // bytes still referred to by a span
    };
    void materialise(Column& c) const;
    void compactIfWasteful(Column& c);

    std::vector<Column> m_cols;
    qsizetype m_rows = 0;
};
