/*
 * Keeps the editable code table: headers, column widths and a CodeRows store whose cells are UTF-8
 * bytes. It reports changes through beginReset/endReset and the headersChanged and cellChanged
 * signals. While m_numbered is set, Number cells are computed from the row position. Editing that
 * column writes the numbers into the cells, and sorting, deleting and reset call renumber to
 * return to computed ones. m_blankNumber hides the number of the lone empty row a fresh table has.
 * Sorting and duplicate search share SortKeys: cells compared as Windows-1251 bytes, descending,
 * with ties broken by the whole row text.
 */
#include "codes/CodeTable.h"

#include "codes/CodeRules.h"
#include "core/Cp1251.h"
#include "platform/Dialogs.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <numeric>
#include <string_view>
#include <unordered_map>

const QStringList CodeTable::kDefaultHeaders = {QStringLiteral("№"), QStringLiteral("КИ (код идентификации)"),
                                                QStringLiteral("Ключ")};
const QVector<int> CodeTable::kDefaultWidths = {62, 260, 790};

// Yes deletes this duplicate and YesToAll deletes it and every later one without asking. No keeps
// both rows, and any other answer stops the search.
CodeTable::DuplicateAnswer CodeTable::askAboutDuplicate(Dialogs& dialogs, const DuplicateQuestion& q)
{
    switch (dialogs.message(MessageKind::Confirmation, kDuplicateTitle, duplicateQuestionText(q),
                            Buttons::Duplicate)) {
    case Answer::Yes:
        return DuplicateAnswer::Delete;
    case Answer::YesToAll:
        return DuplicateAnswer::DeleteAll;
    case Answer::No:
        return DuplicateAnswer::Keep;
    default:
        return DuplicateAnswer::Stop;
    }
}

QString CodeTable::duplicateQuestionText(const DuplicateQuestion& q)
{
    return QStringLiteral("ВНИМАНИЕ!!!\r\n\r\nВ строках ") + q.currentNumber + QStringLiteral(" и ") +
           q.previousNumber + QStringLiteral(" обнаружен идентичный\r\nкод     ") + q.cell +
           QStringLiteral("\r\nОдну из строк необходимо удалить, иначе\r\nдокумент будет отменен в "
                          "ГИС МТ\r\n\r\nУдалить повторяющуюся строку?");
}

// A new table has the three default columns and one empty row whose number is blank.
CodeTable::CodeTable(QObject* parent) : QObject(parent)
{
    m_headers = kDefaultHeaders;
    m_widths = kDefaultWidths;
    m_cells.setColumnCount(int(m_headers.size()));
    m_cells.appendRow();
    m_blankNumber = true;
}

namespace {

bool isAscii(QByteArrayView b)
{
    for (char c : b)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// Byte-wise, as memcmp orders unsigned bytes, the shorter first on a common prefix.
int compareBytes(const char* a, qsizetype an, const char* b, qsizetype bn)
{
    const qsizetype common = std::min(an, bn);
    const int c = common > 0 ? std::memcmp(a, b, size_t(common)) : 0;
    if (c != 0)
        return c;
    return an < bn ? -1 : an > bn ? 1 : 0;
}

} // namespace

// Appends r + 1 in decimal, or nothing for the blank first row. 24 bytes hold any 64-bit value.
void CodeTable::numberText(qsizetype r, QByteArray& out) const
{
    if (m_blankNumber && r == 0)
        return;
    char digits[24];
    const auto res = std::to_chars(digits, digits + sizeof digits, r + 1);
    out.append(digits, res.ptr - digits);
}

QString CodeTable::cell(int row, int col) const
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return {};
    // Computed numbers override whatever m_cells stores for the Number column.
    if (col == Number && m_numbered)
        return m_blankNumber && row == 0 ? QString() : QString::number(row + 1);
    return m_cells.text(row, col);
}

void CodeTable::appendCellUtf8(QByteArray& out, int row, int col) const
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return;
    if (col == Number && m_numbered)
        numberText(row, out);
    else
        out.append(m_cells.bytes(row, col));
}

// Digit count without formatting: row 99 shows 100, so 3 bytes.
qsizetype CodeTable::byteLength(int row, int col) const
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return 0;
    if (col == Number && m_numbered) {
        if (m_blankNumber && row == 0)
            return 0;
        qsizetype digits = 1;
        for (qsizetype n = row + 1; n >= 10; n /= 10)
            ++digits;
        return digits;
    }
    return m_cells.bytes(row, col).size();
}

// Counts UTF-16 units straight from the UTF-8 bytes. Every byte that is not a continuation
// (10xxxxxx) starts a character, and a lead byte of 0xF0 or more adds a second unit. "Ключ" is 8
// bytes and gives 4. Number text is ASCII, so its byte length is its text length.
qsizetype CodeTable::textLength(int row, int col) const
{
    if (col == Number && m_numbered)
        return byteLength(row, col);
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return 0;
    qsizetype n = 0;
    for (char b : m_cells.bytes(row, col)) {
        const uchar c = uchar(b);
        n += (c & 0xC0) != 0x80;
        n += c >= 0xF0; // a surrogate pair
    }
    return n;
}

QStringList CodeTable::row(int r) const
{
    if (r < 0 || r >= rowCount())
        return {};
    QStringList out = m_cells.row(r);
    // The stored Number cell may be empty or stale while numbers are computed, so the computed
    // text replaces it.
    out[Number] = cell(r, Number);
    return out;
}

QVector<QStringList> CodeTable::rows() const
{
    QVector<QStringList> out;
    out.reserve(rowCount());
    for (int r = 0; r < rowCount(); ++r)
        out << row(r);
    return out;
}

// Writes the current numbers into the cells so that editing the Number column keeps the other
// rows' numbers. From then on the numbers are stored text and stop following row moves until
// renumber. The reservation estimates 7 bytes per row.
void CodeTable::writeNumbers()
{
    if (!m_numbered)
        return;
    m_cells.reserveBytes(Number, qsizetype(rowCount()) * 7);
    QByteArray n;
    for (int r = 0; r < rowCount(); ++r) {
        n.clear();
        numberText(r, n);
        m_cells.setCell(r, Number, QByteArrayView(n));
    }
    m_numbered = false;
}

// New columns get width 64. A smaller count drops headers, widths and cells beyond it.
void CodeTable::widen(int count)
{
    m_headers.resize(count);
    m_widths.resize(count, 64);
    m_cells.setColumnCount(count);
}

// An out-of-range row is ignored. A column past the end grows the table under a full reset and
// emits headersChanged instead of cellChanged.
void CodeTable::setCell(int row, int col, const QString& text)
{
    if (row < 0 || row >= rowCount() || col < 0)
        return;
    if (col >= columnCount()) {
        beginReset();
        widen(col + 1);
        m_cells.setCell(row, col, text);
        endReset();
        emit headersChanged();
        return;
    }
    if (col == Number)
        writeNumbers();
    m_cells.setCell(row, col, text);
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

// At least one column is always kept.
void CodeTable::setColumnCount(int count)
{
    count = std::max(count, 1);
    beginReset();
    widen(count);
    endReset();
    emit headersChanged();
}

void CodeTable::reset(QStringList headers, QVector<int> widths, QVector<QStringList> rows)
{
    reset(std::move(headers), std::move(widths), CodeRows::fromList(rows));
}

// Empty headers fall back to the defaults, and widths are padded to the header count with 64. Rows
// wider than the headers grow headers and widths; rows are then padded or cut to the header count.
// An empty row set gets one row, so the table never has zero rows.
void CodeTable::reset(QStringList headers, QVector<int> widths, CodeRows rows)
{
    beginReset();
    m_headers = std::move(headers);
    if (m_headers.isEmpty())
        m_headers = kDefaultHeaders;
    m_widths = std::move(widths);
    m_widths.resize(m_headers.size(), 64);
    m_cells = std::move(rows);
    if (m_cells.columnCount() > m_headers.size()) {
        m_widths.resize(m_cells.columnCount(), 64);
        m_headers.resize(m_cells.columnCount());
    }
    m_cells.setColumnCount(int(m_headers.size()));
    if (m_cells.isEmpty())
        m_cells.appendRow();
    renumber();
    endReset();
    emit headersChanged();
}

void CodeTable::setRows(QVector<QStringList> rows)
{
    reset(m_headers, m_widths, std::move(rows));
}

// Every write of the batch runs inside one reset, under the same rules as setCell. headersChanged
// is emitted only if the column count changed.
void CodeTable::updateCells(const std::function<void(const CellSetter&)>& write)
{
    beginReset();
    const int columnsBefore = columnCount();
    write([this](int row, int col, const QString& text) {
        if (row < 0 || row >= rowCount() || col < 0)
            return;
        if (col >= columnCount())
            widen(col + 1);
        if (col == Number)
            writeNumbers();
        m_cells.setCell(row, col, text);
    });
    endReset();
    if (columnCount() != columnsBefore)
        emit headersChanged();
}

// Copies columns after Number back from the snapshot for rows from `first` up to the shorter of
// the two row counts. Columns the snapshot lacks are cleared, and row count and numbers are
// untouched.
void CodeTable::restoreRows(const CodeRows& snapshot, int first)
{
    if (first >= rowCount())
        return;
    beginReset();
    const int rows = std::min(rowCount(), snapshot.rowCount());
    for (int col = Number + 1; col < columnCount(); ++col)
        for (int r = first; r < rows; ++r)
            m_cells.setCell(r, col, col < snapshot.columnCount() ? snapshot.bytes(r, col) : QByteArrayView());
    endReset();
}

// The Number column and columns out of range are skipped.
void CodeTable::clearColumns(const QList<int>& cols)
{
    beginReset();
    for (int col : cols)
        if (col > Number && col < columnCount())
            m_cells.clearColumn(col);
    endReset();
}

// A lone unfilled row is a placeholder and is replaced, not kept above the new row. With computed
// numbers, clearing m_blankNumber makes the first row show 1. With stored numbers, the new row
// gets its position as text.
void CodeTable::appendRow(QStringList cells)
{
    beginReset();
    if (cells.size() > m_headers.size())
        widen(int(cells.size()));
    if (!cells.isEmpty())
        cells[Number] = QString(); // the number follows the position
    if (!isFilled() && rowCount() == 1)
        m_cells = CodeRows(columnCount());
    m_cells.append(cells);
    m_cells.setColumnCount(columnCount());
    if (m_numbered) {
        m_blankNumber = false;
    } else {
        m_cells.setCell(rowCount() - 1, Number, QString::number(rowCount()));
    }
    endReset();
}

void CodeTable::renumber()
{
    m_cells.clearColumn(Number);
    m_numbered = true;
    // The first number is blank only when the table is its single unfilled row.
    m_blankNumber = rowCount() == 1 && !isFilled();
}

void CodeTable::clear()
{
    beginReset();
    m_headers = kDefaultHeaders;
    m_widths = kDefaultWidths;
    m_cells = CodeRows(int(m_headers.size()));
    m_cells.appendRow();
    m_numbered = true;
    m_blankNumber = true;
    endReset();
    emit headersChanged();
}

// Each row's sort key made once: the cell as Windows-1251 bytes. ASCII cells are their own key
// and point into the table; only the others are converted.
struct CodeTable::SortKeys
{
    std::vector<const char*> data;
    std::vector<std::uint32_t> size;
    QByteArray converted;
    bool ascii = true;

    // Computed numbers and non-ASCII cells are appended to `converted`; ASCII cells point straight
    // into the table's bytes. `ascii` turns false as soon as one cell needs converting.
    SortKeys(const CodeTable& t, int col)
    {
        const qsizetype n = t.rowCount();
        data.resize(size_t(n));
        size.resize(size_t(n));
        std::vector<qsizetype> at(size_t(n), -1); // offset in `converted`, or -1
        for (qsizetype r = 0; r < n; ++r) {
            if (col == Number && t.m_numbered) {
                at[size_t(r)] = converted.size();
                t.numberText(r, converted);
                size[size_t(r)] = std::uint32_t(converted.size() - at[size_t(r)]);
                continue;
            }
            const QByteArrayView b = col < t.columnCount() ? t.m_cells.bytes(r, col) : QByteArrayView();
            if (isAscii(b)) {
                data[size_t(r)] = b.data();
                size[size_t(r)] = std::uint32_t(b.size());
            } else {
                ascii = false;
                at[size_t(r)] = converted.size();
                converted += cp1251::encode(QString::fromUtf8(b));
                size[size_t(r)] = std::uint32_t(converted.size() - at[size_t(r)]);
            }
        }
        // Pointers into `converted` are set only after the loop, because appending to it may move
        // its data.
        for (qsizetype r = 0; r < n; ++r)
            if (at[size_t(r)] >= 0)
                data[size_t(r)] = converted.constData() + at[size_t(r)];
    }
    int compare(qsizetype a, qsizetype b) const
    {
        return compareBytes(data[size_t(a)], size[size_t(a)], data[size_t(b)], size[size_t(b)]);
    }
    std::string_view view(qsizetype r) const { return {data[size_t(r)], size[size_t(r)]}; }
};

// Each cell is encoded to Windows-1251 and followed by CRLF, starting with the number in column 0.
QByteArray CodeTable::wholeRowText(qsizetype r) const
{
    QByteArray t;
    for (int c = 0; c < columnCount(); ++c) {
        t += cp1251::encode(cell(int(r), c));
        t += "\r\n";
    }
    return t;
}

// Ties of the sort key are ordered by the whole row text, cells joined by line breaks, number
// first. Row numbers almost always differ, and then they alone decide.
bool CodeTable::wholeRowGreater(qsizetype a, qsizetype b) const
{
    // Fast path: compares the number texts with the '\r' that follows them in wholeRowText. For
    // "9\r" against "10\r", '9' > '1', so row 9 is greater. If they agree over the common length,
    // or either is non-ASCII, the full row texts decide.
    QByteArray na, nb;
    if (m_numbered) {
        numberText(a, na);
        numberText(b, nb);
    } else {
        na = m_cells.bytes(a, Number).toByteArray();
        nb = m_cells.bytes(b, Number).toByteArray();
    }
    if (isAscii(na) && isAscii(nb)) {
        na += '\r';
        nb += '\r';
        const qsizetype common = std::min(na.size(), nb.size());
        const int c = std::memcmp(na.constData(), nb.constData(), size_t(common));
        if (c != 0)
            return c > 0;
    }
    return wholeRowText(a).compare(wholeRowText(b)) > 0;
}

// Descending by the column's cell compared byte by byte (Windows-1251), ties descending by the
// whole row text.
std::vector<qsizetype> CodeTable::orderForColumn(int, const SortKeys& keys) const
{
    std::vector<qsizetype> order(static_cast<size_t>(rowCount()));
    std::iota(order.begin(), order.end(), 0);
    // Greater keys come first. On equal keys, the row with the greater whole text comes first, so
    // equal cells sit together in a stable, fully determined order.
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int c = keys.compare(a, b);
        if (c != 0)
            return c > 0;
        return wholeRowGreater(a, b);
    });
    return order;
}

void CodeTable::sortByColumn(int col)
{
    beginReset();
    const SortKeys keys(*this, col);
    m_cells.reorder(orderForColumn(col, keys));
    // Numbers are recomputed so they follow the new positions.
    renumber();
    endReset();
}

// Returns how many duplicate pairs were found, including those the user chose to keep. Survivors
// end up in descending key order, renumbered.
int CodeTable::findDuplicates(int col, const DuplicateAsker& ask)
{
    beginReset();
    const SortKeys keys(*this, col);
    const qsizetype n = rowCount();
    int count = 0;
    std::vector<qsizetype> kept;
    // The hash path is taken only with no asker and every key ASCII, so each key view points into
    // the table's own bytes.
    if (!ask && keys.ascii) {
        // Every duplicate goes: group equal cells by hashing, keep of each group the row the
        // sorted walk would keep (the last of the group, the least whole row text), then sort
        // what is left, which has no ties.
        std::unordered_map<std::string_view, qsizetype> survivor;
        survivor.reserve(size_t(n));
        for (qsizetype r = 0; r < n; ++r) {
            const auto [it, added] = survivor.try_emplace(keys.view(r), r);
            if (added)
                continue;
            ++count;
            // Among equal cells the one with the least whole-row text survives, the same row the
            // sorted walk below keeps as the last of its run.
            if (wholeRowGreater(it->second, r))
                it->second = r;
        }
        kept.reserve(survivor.size());
        for (const auto& s : survivor)
            kept.push_back(s.second);
        // Survivors have distinct keys, so no tie-break is needed.
        std::sort(kept.begin(), kept.end(), [&](qsizetype a, qsizetype b) { return keys.compare(a, b) > 0; });
    } else {
        const std::vector<qsizetype> order = orderForColumn(col, keys);
        // Columns past the end count as empty on every row and therefore equal.
        const auto sameCell = [&](qsizetype a, qsizetype b) {
            if (col == Number && m_numbered)
                return false; // numbers differ
            if (col >= columnCount())
                return true;
            return m_cells.bytes(a, col) == m_cells.bytes(b, col);
        };
        bool askEach = bool(ask);
        std::vector<bool> marked(size_t(n), false);
        // Adjacent pairs in descending order. Marking i − 1 deletes the earlier row, so the last
        // of a run survives: three equal cells count 2 and keep the third. After Keep, the kept
        // row is still compared with the next one. Stop applies the marks made so far and leaves
        // later pairs uncounted.
        for (qsizetype i = 1; i < n; ++i) {
            const qsizetype cur = order[size_t(i)], prev = order[size_t(i - 1)];
            if (!sameCell(cur, prev))
                continue;
            ++count;
            if (!askEach) {
                marked[size_t(i - 1)] = true;
                continue;
            }
            const DuplicateAnswer a =
                ask({cell(int(cur), Number), cell(int(prev), Number), cell(int(cur), col)});
            if (a == DuplicateAnswer::Stop)
                break;
            if (a == DuplicateAnswer::Keep)
                continue;
            marked[size_t(i - 1)] = true;
            // From DeleteAll on, the remaining pairs are marked without asking.
            if (a == DuplicateAnswer::DeleteAll)
                askEach = false;
        }
        kept.reserve(size_t(n));
        for (qsizetype i = 0; i < n; ++i)
            if (!marked[size_t(i)])
                kept.push_back(order[size_t(i)]);
    }
    m_cells.reorder(kept);
    // Guards the case of a table with no rows, so one empty row always remains.
    if (m_cells.isEmpty())
        m_cells.appendRow();
    renumber();
    endReset();
    return count;
}

// Deleting the only row leaves a fresh empty row. The return value is the row to select next: the
// same index, or the new last row.
int CodeTable::deleteRow(int row)
{
    if (row < 0 || row >= rowCount())
        return row;
    beginReset();
    if (rowCount() > 1) {
        m_cells.remove(row, 1);
    } else {
        m_cells = CodeRows(columnCount());
        m_cells.appendRow();
    }
    renumber();
    endReset();
    return std::min(row, rowCount() - 1);
}

// Takes a 1-based inclusive range, clamped to the table. A range covering every row calls clear(),
// which also restores the default headers and widths: deleteRange(0, 5) on 3 rows clears.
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
    m_cells.remove(first - 1, last - first + 1);
    renumber();
    endReset();
}

// Searches the UTF-8 bytes of every column except Number, from row `from`. Returns the first
// matching row or −1; empty text matches the first row searched if there is a column past Number.
int CodeTable::find(const QString& text, int from) const
{
    const QByteArray needle = text.toUtf8();
    const std::string_view n(needle.constData(), size_t(needle.size()));
    for (int r = std::max(from, 0); r < rowCount(); ++r)
        for (int c = 1; c < columnCount(); ++c) {
            const QByteArrayView b = m_cells.bytes(r, c);
            if (std::string_view(b.data() ? b.data() : "", size_t(b.size())).find(n) !=
                std::string_view::npos)
                return r;
        }
    return -1;
}

// Returns the 1-based numbers of failing rows, each followed by ", ". Each failing row's Status is
// set to ERROR through setCell. Passing rows keep their Status, and an empty id passes.
QString CodeTable::checkCharset()
{
    QString list;
    for (int r = 0; r < rowCount(); ++r) {
        const QByteArrayView id = columnCount() > Id ? m_cells.bytes(r, Id) : QByteArrayView();
        // Every GS1 character is ASCII, so any byte of a longer character fails too.
        const bool valid = std::all_of(id.begin(), id.end(), [](char b) {
            return uchar(b) < 0x80 && codes::isGs1Character(QChar(char16_t(uchar(b))));
        });
        if (!valid) {
            setCell(r, Status, QStringLiteral("ERROR"));
            list += QString::number(r + 1) + QLatin1String(", ");
        }
    }
    return list;
}

// A key longer than 8 characters must hold GS at positions 0 and 11; a 9- to 11-character key
// always fails. ASCII keys are indexed as bytes, others are decoded first so positions count
// characters.
QString CodeTable::checkTailSeparators()
{
    QString list;
    const char gs = char(codes::GS.unicode());
    for (int r = 0; r < rowCount(); ++r) {
        const QByteArrayView k = columnCount() > Key ? m_cells.bytes(r, Key) : QByteArrayView();
        bool bad;
        if (isAscii(k)) {
            const bool separated = k.size() > 11 && k[0] == gs && k[11] == gs;
            bad = k.size() > 8 && !separated;
        } else {
            const QString key = QString::fromUtf8(k);
            const bool separated = key.size() > 11 && key[0] == codes::GS && key[11] == codes::GS;
            bad = key.size() > 8 && !separated;
        }
        if (bad) {
            setCell(r, Status, QStringLiteral("ERROR"));
            list += QString::number(r + 1) + QLatin1String(", ");
        }
    }
    return list;
}
