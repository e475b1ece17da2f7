#include "gismt/ui/ResultGrid.h"

#include "core/Cp1251.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Cells drawn by the rules of the result table: row colours by status word, text 2 pixels in,
// some columns right-aligned.
class ResultDelegate final : public QStyledItemDelegate
{
public:
    explicit ResultDelegate(ResultGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool current = option.state & QStyle::State_Selected;
        QColor bg, fg;
        if (current && index.column() >= 1) {
            bg = option.palette.color(QPalette::Highlight);
            fg = Qt::white;
        } else {
            const auto c = m_grid->rowColours(index.row());
            bg = c.first;
            fg = c.second;
        }
        p->fillRect(option.rect, bg);
        p->setPen(fg);
        p->setFont(option.font);
        const QRect r = option.rect.adjusted(2, 0, -2, 0);
        const Qt::Alignment align =
            Qt::AlignVCenter | (m_grid->rightAligned(index.column()) ? Qt::AlignRight : Qt::AlignLeft);
        p->drawText(r, int(align), index.data().toString());
    }

private:
    ResultGrid* m_grid;
};

QByteArray sortKey(const QStringList& row, int col)
{
    auto cell = [&row](int c) {
        const QString t = c < row.size() ? row[c] : QString();
        return c == 0 ? t.rightJustified(8, QLatin1Char('0')) : t;
    };
    QByteArray key = cp1251::encode(cell(col));
    key += '\x01';
    for (int c = 0; c < row.size(); ++c)
        key += cp1251::encode(cell(c));
    return key;
}

} // namespace

ResultGrid::ResultGrid(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("sgZakaz"));
    setItemDelegate(new ResultDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { color: navy; }"));
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &ResultGrid::sortByCaption);
}

void ResultGrid::setMode(Mode mode)
{
    m_mode = mode;
    viewport()->update();
}

void ResultGrid::setTable(const QStringList& captions, const QList<QStringList>& rows,
                          const QList<int>& widths)
{
    clearTable();
    setColumnCount(int(captions.size()));
    setHorizontalHeaderLabels(captions);
    for (int c = 0; c < captions.size(); ++c) {
        const int w = c < widths.size() ? widths[c] : 64;
        setColumnHidden(c, w == 0);
        if (w > 0)
            setColumnWidth(c, w);
    }
    appendRows(rows);
}

void ResultGrid::fitColumns(int capColumn, int cap, bool hideEmpty)
{
    const QFontMetrics fm(font());
    const QFontMetrics hm(horizontalHeader()->font());
    for (int c = 0; c < columnCount(); ++c) {
        const QTableWidgetItem* h = horizontalHeaderItem(c);
        int w = h ? hm.horizontalAdvance(h->text()) : 0;
        for (int r = 0; r < rowCount(); ++r)
            w = qMax(w, fm.horizontalAdvance(cellText(r, c)));
        if (hideEmpty)
            setColumnHidden(c, w == 0);
        w += 12;
        if (c == capColumn)
            w = qMin(w, cap);
        setColumnWidth(c, w);
    }
}

void ResultGrid::clearTable()
{
    clear();
    setRowCount(0);
    setColumnCount(0);
    m_sortCol = -1;
    m_sortState = 0;
    m_searchFrom = 0;
}

void ResultGrid::appendRows(const QList<QStringList>& rows)
{
    setUpdatesEnabled(false);
    int r = rowCount();
    setRowCount(r + int(rows.size()));
    for (const QStringList& row : rows) {
        if (row.size() > columnCount())
            setColumnCount(int(row.size()));
        for (int c = 0; c < row.size(); ++c)
            setItem(r, c, new QTableWidgetItem(row[c]));
        ++r;
    }
    setUpdatesEnabled(true);
}

QString ResultGrid::cellText(int row, int col) const
{
    const QTableWidgetItem* it = item(row, col);
    return it ? it->text() : QString();
}

QStringList ResultGrid::rowTexts(int row) const
{
    QStringList out;
    for (int c = 0; c < columnCount(); ++c)
        out << cellText(row, c);
    return out;
}

QList<QStringList> ResultGrid::allRows() const
{
    QList<QStringList> out;
    for (int r = 0; r < rowCount(); ++r)
        out << rowTexts(r);
    return out;
}

int ResultGrid::sortState(int col) const
{
    return col == m_sortCol ? m_sortState : 0;
}

void ResultGrid::sortByCaption(int col)
{
    if (rowCount() < 2 || col < 0 || col >= columnCount())
        return;
    m_sortState = col == m_sortCol ? (m_sortState + 1) % 3 : 1;
    m_sortCol = col;
    QList<QStringList> rows = allRows();
    if (m_sortState == 0) {
        std::stable_sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) {
            return sortKey(a, 0).toLower() < sortKey(b, 0).toLower();
        });
    } else {
        QList<QPair<QByteArray, int>> keys;
        for (int i = 0; i < rows.size(); ++i)
            keys.append({sortKey(rows[i], col), i});
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        if (m_sortState == 2)
            std::reverse(keys.begin(), keys.end());
        QList<QStringList> sorted;
        for (const auto& k : keys)
            sorted.append(rows[k.second]);
        rows = sorted;
    }
    setUpdatesEnabled(false);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            if (QTableWidgetItem* it = item(r, c))
                it->setText(rows[r][c]);
            else
                setItem(r, c, new QTableWidgetItem(rows[r][c]));
        }
    setUpdatesEnabled(true);
}

int ResultGrid::searchNext(const QString& text)
{
    if (text.trimmed().isEmpty())
        return -1;
    for (int pass = 0; pass < 2; ++pass) {
        for (int r = m_searchFrom; r < rowCount(); ++r)
            for (int c = 1; c < columnCount(); ++c)
                if (cellText(r, c).contains(text)) {
                    m_searchFrom = r + 1;
                    selectRow(r);
                    setCurrentCell(r, c);
                    scrollToItem(item(r, c));
                    return r;
                }
        if (m_searchFrom == 0)
            break;
        m_searchFrom = 0; // no further match: the next search starts again from the top
        return -1;
    }
    return -1;
}

bool ResultGrid::rightAligned(int col) const
{
    switch (m_mode) {
    case Mode::TACK:
        return col == 0 || col == 3;
    case Mode::EDO_IN:
        return col == 0 || col == 2;
    default:
        return col == 0 || col == 4 || col == 7 || col == 10 || col == 11;
    }
}

QPair<QColor, QColor> ResultGrid::rowColours(int row) const
{
    const QString word = cellText(row, 6);
    const QColor black(Qt::black);
    static const QStringList red{QStringLiteral("Отклонен"), QStringLiteral("Ошибка доставки"),
                                 QStringLiteral("Неизвестный статус"),
                                 QStringLiteral("Ожидается аннулирование")};
    static const QStringList green{QStringLiteral("Готов"), QStringLiteral("Подписан"),
                                   QStringLiteral("Активен")};
    static const QStringList yellow{QStringLiteral("Создан"),
                                    QStringLiteral("Просмотрен (ожидается подпись)")};
    static const QStringList cyan{QStringLiteral("Подписан. Отправлен в ГИС МТ"), QStringLiteral("Получен")};
    static const QStringList pink{QStringLiteral("Ожидание"),
                                  QStringLiteral("Доставлен (ожидается подпись)")};
    static const QStringList grey{QStringLiteral("Закрыт"), QStringLiteral("Требуется аннулирование"),
                                  QStringLiteral("Аннулирован: Отправлен в ГИС МТ")};
    if (red.contains(word))
        return {QColor(0xFF, 0xAA, 0xAA), black};
    if (green.contains(word) || cellText(row, 21) == QLatin1String("1"))
        return {QColor(0xCC, 0xFF, 0xCC), black};
    if (yellow.contains(word))
        return {QColor(0xFF, 0xFF, 0xAA), black};
    if (cyan.contains(word))
        return {QColor(0xEE, 0xFF, 0xFF), black};
    if (pink.contains(word))
        return {QColor(0xFF, 0xDD, 0xDD), black};
    if (grey.contains(word))
        return {palette().color(QPalette::Button), QColor(Qt::gray)};
    if (m_mode == Mode::TACK && cellText(row, 2) == QLatin1String("AVAILABLE"))
        return {QColor(0xCC, 0xFF, 0xCC), black};
    return {QColor(Qt::white), black};
}
