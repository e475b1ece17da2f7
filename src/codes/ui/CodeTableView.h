#pragma once
#include <QAbstractTableModel>
#include <QWidget>

class CodeTable;
class QTableView;

// Model of the code table for a QTableView: cells, row colours, alignment, editing of
// columns 3 and beyond.
class CodeTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CodeTableModel(CodeTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setCurrentRow(int row);
    int currentRow() const { return m_current; }
    void setCellEditing(bool on) { m_editing = on; }

private:
    CodeTable& m_table;
    int m_current = 0;
    bool m_editing = false;
};

// The header grid `sgKodZ` above the code table `sgKod`: same columns and widths, scrolled
// horizontally with it. A click on a header cell of column 2 or higher asks for sorting.
class CodeTableView : public QWidget
{
    Q_OBJECT
public:
    explicit CodeTableView(CodeTable& table, QWidget* parent = nullptr);

    QTableView* grid() const { return m_grid; }
    QTableView* headerGrid() const { return m_header; }
    CodeTableModel* model() const { return m_model; }

    int currentRow() const;
    void selectRow(int row);
    // Widths from the table into both grids; hidden columns hidden in both.
    void applyWidths();
    // Auto-sizes every column from its caption and a sample of its cells; narrow columns are
    // hidden. With KeepHidden a column hidden on purpose (the key after a status check) stays so.
    enum class Fit { All, KeepHidden };
    void fitColumns(Fit fit = Fit::All);
    void setGridLines(bool on);

signals:
    void currentRowChanged(int row);
    void headerClicked(int col);
    void cellDoubleClicked(int row, int col);

private:
    void rebuildHeader();
    int textWidth(const QString& text) const;

    CodeTable& m_table;
    CodeTableModel* m_model;
    QTableView* m_grid;
    QTableView* m_header;
    QWidget* m_corner; // over the body's vertical scroll bar, so both grids scroll equally far
    class HeaderModel;
    HeaderModel* m_headerModel;
};
