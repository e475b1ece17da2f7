#pragma once
#include <QColor>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTableWidget>

// The shared result table sgZakaz: a caption row (the header) and data rows of text cells.
// Column 0 holds the running number. Drawing follows the status word in column 6; a click on a
// caption sorts in three states (ascending, descending, back to the running number).
class ResultGrid : public QTableWidget
{
    Q_OBJECT
public:
    enum class Mode { ZAKAZ, GTIN, EXCEL, DOKUMENT, VOUCHER, TACK, EDO_IN, EDO_OU };

    explicit ResultGrid(QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    // Replaces everything: captions, rows, column widths in pixels (missing widths keep 64;
    // 0 hides a column). Sorting starts again from the first state.
    void setTable(const QStringList& captions, const QList<QStringList>& rows, const QList<int>& widths = {});
    void clearTable(); // no captions, no rows
    // Column widths from the captions and cells, column capColumn at most cap wide. With
    // hideEmpty a column without any text is hidden, one with text shown.
    void fitColumns(int capColumn = -1, int cap = 0, bool hideEmpty = false);
    void appendRows(const QList<QStringList>& rows);
    QStringList rowTexts(int row) const; // one text per column
    QString cellText(int row, int col) const;
    QList<QStringList> allRows() const;

    // The three-state sort of a caption click (public so that tests and the menu can call it).
    void sortByCaption(int col);
    int sortState(int col) const; // 0 none / back to numbers, 1 ascending, 2 descending
    // Finds text in columns 1.. after the last match, wrapping to the top; selects the row.
    // Returns the row found, -1 when none.
    int searchNext(const QString& text);

    // Right-aligned columns of the current mode.
    bool rightAligned(int col) const;
    // Background and text colour of a data row by the rules of the current mode.
    QPair<QColor, QColor> rowColours(int row) const;

private:
    Mode m_mode = Mode::GTIN;
    int m_sortCol = -1;
    int m_sortState = 0;
    int m_searchFrom = 0;
};
