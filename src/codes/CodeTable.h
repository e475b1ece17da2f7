#pragma once
#include "codes/CodeTableRows.h"

#include <QObject>
#include <QStringList>
#include <QVector>

#include <functional>

class Dialogs;

// The code table: the working set of every operation. A grid of text cells, row 0 the first
// data row, column 0 the row number, column 1 the identification part, column 2 the key,
// column 3 (when present) a status word. An empty table keeps one empty row. The header texts,
// column widths (pixels, -1 for a hidden column) and the table kind travel with the cells.
// Cells live as bytes in CodeRows; the row numbers are made when asked for until someone
// writes one, so renumbering touches no row.
class CodeTable : public QObject
{
    Q_OBJECT
public:
    enum Column { Number = 0, Id = 1, Key = 2, Status = 3, PackKind = 4, GisStatus = 16 };
    static const QStringList kDefaultHeaders;
    static const QVector<int> kDefaultWidths;

    explicit CodeTable(QObject* parent = nullptr);

    int rowCount() const { return m_cells.rowCount(); }
    int columnCount() const { return int(m_headers.size()); }
    bool isFilled() const { return columnCount() > Id && !m_cells.isEmptyCell(0, Id); }

    QString cell(int row, int col) const;
    // Appends the cell as UTF-8 to `out`, without making a QString.
    void appendCellUtf8(QByteArray& out, int row, int col) const;
    // The cell's length in UTF-8 bytes, and in characters (UTF-16 units), without making it.
    qsizetype byteLength(int row, int col) const;
    qsizetype textLength(int row, int col) const;
    // Writing past the last column adds columns (with empty headers).
    void setCell(int row, int col, const QString& text);
    // Copies: a row, or the whole grid, as text.
    QStringList row(int r) const;
    QVector<QStringList> rows() const;

    const QStringList& headers() const { return m_headers; }
    QString header(int col) const { return m_headers.value(col); }
    void setHeader(int col, const QString& text);
    int width(int col) const { return m_widths.value(col, 64); }
    void setWidth(int col, int width);
    bool isHidden(int col) const { return width(col) < 0; }

    const QString& kind() const { return m_kind; }
    void setKind(const QString& kind) { m_kind = kind; }

    // Replaces the whole grid at once (imports, rebuilds). Rows are padded to the header count;
    // an empty row list leaves one empty row. Column 0 is renumbered.
    void reset(QStringList headers, QVector<int> widths, QVector<QStringList> rows);
    void reset(QStringList headers, QVector<int> widths, CodeRows rows);
    void setRows(QVector<QStringList> rows);
    // Many cell writes with one reset of the views at the end instead of a signal per cell:
    // `write` gets a setter of (row, column, text); writing past the last column widens the
    // table, rows outside it are ignored.
    using CellSetter = std::function<void(int row, int col, const QString& text)>;
    void updateCells(const std::function<void(const CellSetter&)>& write);
    // The cells as they are now, to put some rows back later with restoreRows.
    CodeRows snapshot() const { return m_cells; }
    // Rows from `first` on take back their cells of an earlier snapshot (columns the snapshot
    // lacks become empty); the row numbers stay.
    void restoreRows(const CodeRows& snapshot, int first);
    // Empties columns in every row (the row numbers stay).
    void clearColumns(const QList<int>& cols);
    void appendRow(QStringList cells); // fills an empty table's first row instead of adding
    void setColumnCount(int count);

    void renumber();
    // Three columns with the default headers and widths, one empty row; the kind stays.
    void clear();
    void sortByColumn(int col);

    struct DuplicateQuestion
    {
        QString currentNumber;
        QString previousNumber;
        QString cell;
    };
    // "ВНИМАНИЕ!!! ... Удалить повторяющуюся строку?", the question asked about each pair.
    static QString duplicateQuestionText(const DuplicateQuestion& q);
    static inline const QString kDuplicateTitle = QStringLiteral("Обнаружены дубли кодов маркировки");
    enum class DuplicateAnswer { Delete, DeleteAll, Keep, Stop };
    using DuplicateAsker = std::function<DuplicateAnswer(const DuplicateQuestion&)>;
    // The four-button question about one pair put to the user.
    static DuplicateAnswer askAboutDuplicate(Dialogs& dialogs, const DuplicateQuestion& q);
    // Orders the rows as sortByColumn, walks them and deletes one of each duplicate pair.
    // Without an asker every duplicate is deleted. Returns the number of duplicate pairs met.
    int findDuplicates(int col, const DuplicateAsker& ask = {});

    // Removes the row, or empties it when it is the only one. Returns the row to select.
    int deleteRow(int row);
    // Removes rows first..last (1-based, inclusive); the whole range clears the table.
    void deleteRange(int first, int last);

    // First row at or after `from` whose columns 1.. contain text (case-sensitive); -1 if none.
    int find(const QString& text, int from) const;

    // Rows whose identification part holds a character outside the GS1 set get "ERROR" in
    // column 3; the result lists their numbers as "3, 7, ".
    QString checkCharset();
    // Rows whose key is longer than 8 and lacks GS at its 1st and 12th place get "ERROR".
    QString checkTailSeparators();

signals:
    void aboutToReset();
    void resetDone();
    void cellChanged(int row, int col);
    void headersChanged();

private:
    struct SortKeys;
    std::vector<qsizetype> orderForColumn(int col, const SortKeys& keys) const;
    bool wholeRowGreater(qsizetype a, qsizetype b) const;
    QByteArray wholeRowText(qsizetype r) const;
    void numberText(qsizetype r, QByteArray& out) const;
    void writeNumbers(); // stores the made numbers so that one of them can change
    void widen(int count);
    void beginReset() { emit aboutToReset(); }
    void endReset() { emit resetDone(); }

    QStringList m_headers;
    QVector<int> m_widths;
    CodeRows m_cells;
    bool m_numbered = true;     // column 0 is the row's position + 1, nothing stored
    bool m_blankNumber = false; // ... except that the lone empty row has no number
    QString m_kind = QStringLiteral("CZ");
};
