/*
 * Shows a CodeTable as two QTableViews: a one-row grid of captions above the body grid, each with
 * a model that reads the table. CodeTableModel serves cell text and row colours and follows the
 * table's reset and cell signals. It also tracks the current row so that row's colours can be
 * repainted. The view keeps the grids in step: the header follows the body's horizontal scrolling
 * and column resizes, and a corner widget takes the vertical scroll bar's place. Column widths
 * stored in the table, negative for hidden, go to both grids; fitColumns computes them from
 * sampled rows.
 */
#include "codes/ui/CodeTableView.h"

#include "codes/CodeTable.h"
#include "codes/RowColours.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

CodeTableModel::CodeTableModel(CodeTable& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table)
{
    // Before endResetModel, the current row is clamped to the new row count. Current 10 with 5
    // rows left becomes 4, and with no rows it becomes -1.
    connect(&table, &CodeTable::aboutToReset, this, [this] { beginResetModel(); });
    connect(&table, &CodeTable::resetDone, this, [this] {
        if (m_current >= m_table.rowCount())
            m_current = m_table.rowCount() - 1;
        endResetModel();
    });
    // One changed cell repaints its whole row, since a status cell decides the colours of every
    // cell in the row through rowColours.
    connect(&table, &CodeTable::cellChanged, this, [this](int r, int c) {
        const QModelIndex i = index(r, c);
        emit dataChanged(index(r, 0), index(r, columnCount() - 1));
        Q_UNUSED(i);
    });
}

int CodeTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.rowCount();
}

int CodeTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.columnCount();
}

QVariant CodeTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_table.cell(index.row(), index.column());
    // Colours are computed per cell and per role from the row. Invalid colours fall back to white
    // and black.
    case Qt::BackgroundRole: {
        const RowColours c = rowColours(m_table, index.row(), m_current);
        return c.background.isValid() ? QVariant(c.background) : QVariant(QColor(Qt::white));
    }
    case Qt::ForegroundRole: {
        const RowColours c = rowColours(m_table, index.row(), m_current);
        return c.text.isValid() ? QVariant(c.text) : QVariant(QColor(Qt::black));
    }
    case Qt::TextAlignmentRole:
        if (index.column() == 0 && m_table.columnCount() < 4)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool CodeTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The first three columns refuse edits here, as in flags, even while editing is on.
    if (role != Qt::EditRole || !index.isValid() || index.column() < 3)
        return false;
    m_table.setCell(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags CodeTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Editable only while m_editing is set, and only from the fourth column on.
    if (m_editing && index.column() >= 3)
        f |= Qt::ItemIsEditable;
    return f;
}

// Repaints only the colour roles of the old and new current rows, so the current-row colours move.
// Rows outside the table, such as -1, are not signalled.
void CodeTableModel::setCurrentRow(int row)
{
    if (row == m_current)
        return;
    const int old = m_current;
    m_current = row;
    const int last = columnCount() - 1;
    if (old >= 0 && old < rowCount())
        emit dataChanged(index(old, 0), index(old, last), {Qt::BackgroundRole, Qt::ForegroundRole});
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, last), {Qt::BackgroundRole, Qt::ForegroundRole});
}

// One row: the header texts, centred.
class CodeTableView::HeaderModel : public QAbstractTableModel
{
public:
    explicit HeaderModel(CodeTable& t, QObject* parent) : QAbstractTableModel(parent), m_t(t) {}
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 1; }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : m_t.columnCount(); }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role == Qt::DisplayRole)
            return m_t.header(i.column());
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignHCenter | Qt::AlignTop);
        return {};
    }
    // An empty reset makes the header view query the column count and captions again.
    void refresh()
    {
        beginResetModel();
        endResetModel();
    }

private:
    CodeTable& m_t;
};

namespace {
// Both grids get the same font and row height, so captions line up with the cells below them. Qt's
// own headers are hidden; the header grid takes their place.
void setUpGrid(QTableView* v)
{
    v->horizontalHeader()->hide();
    v->verticalHeader()->hide();
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A minimum of 0 lets fitColumns set narrow widths such as 19.
    v->horizontalHeader()->setMinimumSectionSize(0);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setBold(true);
    v->setFont(f);
    v->verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 6);
    v->setWordWrap(false);
    // Texts are neither wrapped nor elided; only the column width clips them.
    v->setTextElideMode(Qt::ElideNone);
}
} // namespace

CodeTableView::CodeTableView(CodeTable& table, QWidget* parent) : QWidget(parent), m_table(table)
{
    m_model = new CodeTableModel(table, this);
    m_headerModel = new HeaderModel(table, this);

    m_header = new QTableView(this);
    m_header->setObjectName(QStringLiteral("sgKodZ"));
    m_header->setModel(m_headerModel);
    setUpGrid(m_header);
    m_header->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_header->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_header->setSelectionMode(QAbstractItemView::NoSelection);
    m_header->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Exactly one row high, plus the frame above and below.
    m_header->setFixedHeight(m_header->verticalHeader()->defaultSectionSize() + 2 * m_header->frameWidth());

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("sgKod"));
    m_grid->setModel(m_model);
    setUpGrid(m_grid);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The body is not editable by triggers either; a double click only emits cellDoubleClicked.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_header->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The highlight matches the current-row colours from rowColours, with or without focus, so the
    // selected row looks the same either way.
    QPalette pal = m_grid->palette();
    pal.setColor(QPalette::Highlight, Qt::yellow);
    pal.setColor(QPalette::HighlightedText, Qt::red);
    pal.setColor(QPalette::Inactive, QPalette::Highlight, Qt::yellow);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::red);
    m_grid->setPalette(pal);

    // The header grid is as wide as the body's viewport: without the corner beside it, it would
    // stop scrolling a scroll-bar width short of the body and the captions would slide off.
    m_corner = new QWidget(this);
    m_corner->setFixedWidth(m_grid->verticalScrollBar()->sizeHint().width());
    m_corner->hide();
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(m_header, 1);
    top->addWidget(m_corner);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addLayout(top);
    lay->addWidget(m_grid, 1);

    // The header has no scroll bar of its own, so the body's horizontal position drives it.
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, m_header->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(m_grid->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        // The header grid must be able to scroll as far as the table does.
        m_header->horizontalScrollBar()->setValue(m_grid->horizontalScrollBar()->value());
    });
    // The corner is shown only while the body has a vertical scroll range.
    connect(m_grid->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int min, int max) { m_corner->setVisible(max > min); });
    // Widths set in the body are copied to the header; the check skips widths that already match.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int w) {
        if (m_header->columnWidth(col) != w)
            m_header->setColumnWidth(col, w);
    });
    connect(m_header, &QTableView::clicked, this,
            [this](const QModelIndex& i) { emit headerClicked(i.column()); });
    connect(m_grid, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { emit cellDoubleClicked(i.row(), i.column()); });
    // The selection model comes from the model set on the grid, so it is connected after setModel.
    auto hookSelection = [this] {
        connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& cur) {
                    m_model->setCurrentRow(cur.row());
                    emit currentRowChanged(cur.row());
                });
    };
    hookSelection();
    // After a reset the columns may differ, so widths are applied again.
    connect(&table, &CodeTable::resetDone, this, [this] { applyWidths(); });
    connect(&table, &CodeTable::headersChanged, this, [this] {
        rebuildHeader();
        applyWidths();
    });
    applyWidths();
}

void CodeTableView::rebuildHeader()
{
    m_headerModel->refresh();
}

void CodeTableView::applyWidths()
{
    if (m_header->model()->columnCount() != m_table.columnCount())
        rebuildHeader();
    // A negative stored width hides the column in both grids. Otherwise both grids get the same
    // width, so captions stay over their cells.
    for (int c = 0; c < m_table.columnCount(); ++c) {
        const int w = m_table.width(c);
        const bool hidden = w < 0;
        m_grid->setColumnHidden(c, hidden);
        m_header->setColumnHidden(c, hidden);
        if (!hidden) {
            m_grid->setColumnWidth(c, w);
            m_header->setColumnWidth(c, w);
        }
    }
}

int CodeTableView::textWidth(const QString& text) const
{
    // Measured in the grid's bold monospace font.
    return QFontMetrics(m_grid->font()).horizontalAdvance(text);
}

void CodeTableView::fitColumns(Fit fit)
{
    // Measuring every cell of a million rows takes seconds; the rows a user sees first (the first
    // and the last screen) and each column's longest cell by bytes decide instead.
    const int rows = m_table.rowCount();
    const int rowHeight = std::max(1, m_grid->verticalHeader()->defaultSectionSize());
    // Rows on one screen, at least 64. A 400-pixel viewport with 22-pixel rows gives 19, which is
    // raised to 64.
    const int screen = std::max(64, m_grid->viewport()->height() / rowHeight + 1);
    std::vector<int> sample;
    for (int r = 0; r < std::min(screen, rows); ++r)
        sample.push_back(r);
    // Starts at screen or later, so no row is sampled twice. 100 rows give 0–63, then 64–99; 1000
    // rows give 0–63 and 936–999.
    for (int r = std::max(screen, rows - screen); r < rows; ++r)
        sample.push_back(r);
    const int gridLine = 1;
    for (int c = 0; c < m_table.columnCount(); ++c) {
        // KeepHidden leaves hidden columns alone. Otherwise hidden columns are measured too and
        // can be shown again.
        if (fit == Fit::KeepHidden && m_table.width(c) < 0)
            continue;
        int longest = 0;
        // The longest cell by bytes across all rows is found without rendering; only that one cell
        // is measured in pixels.
        for (int r = 1; r < rows; ++r)
            if (m_table.byteLength(r, c) > m_table.byteLength(longest, c))
                longest = r;
        int cellsW = textWidth(m_table.cell(longest, c));
        for (int r : sample)
            cellsW = std::max(cellsW, textWidth(m_table.cell(r, c)));
        // One pixel for the grid line and ten of padding, so a 100-pixel code gives 111.
        cellsW += gridLine + 10;
        const int headW = textWidth(m_table.header(c)) + gridLine + 10;
        // A column whose cells need less than 20 pixels holds nothing worth showing.
        int w = cellsW < 20 ? -1 : std::max(cellsW, headW);
        // A shown first column is at least 19 pixels wide.
        if (c == 0 && w >= 0)
            w = std::max(w, 19);
        // Widths are stored in the table and then applied to both grids.
        m_table.setWidth(c, w);
    }
    applyWidths();
}

int CodeTableView::currentRow() const
{
    // Uses the grid's current index when it has one, otherwise the row the model tracks.
    return m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : m_model->currentRow();
}

void CodeTableView::selectRow(int row)
{
    if (row < 0 || row >= m_table.rowCount())
        return;
    // Keeps the current column but never column 0: -1 with no current index becomes 1.
    const int col = std::max(1, m_grid->currentIndex().column());
    m_grid->setCurrentIndex(m_model->index(row, col));
    m_grid->selectRow(row);
    m_grid->scrollTo(m_model->index(row, col));
    // Set directly as well, since currentChanged does not fire when the index is already current.
    m_model->setCurrentRow(row);
}

void CodeTableView::setGridLines(bool on)
{
    // Only the body grid's lines are switched; the header grid keeps its own setting.
    m_grid->setShowGrid(on);
}
