#include "fiscal/CrptReader.h"

// The report's lines as the window and the verb keep them: the text file, the tree of
// receipts and the codes sold, taken into the code table.
#include "codes/CodeTable.h"
#include "core/Cp1251.h"

namespace fiscal {

namespace {
const QString kDocumentRule(58, QLatin1Char('='));
} // namespace

ReportLines ReportLines::fromList(const QStringList& lines)
{
    ReportLines out;
    for (const QString& l : lines)
        out.append(l);
    return out;
}

QStringView ReportLines::at(qsizetype i) const
{
    const qsizetype begin = i > 0 ? m_ends[i - 1] + 1 : 0;
    return QStringView(m_text).mid(begin, m_ends[i] - begin);
}

QStringList ReportLines::toList() const
{
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(at(i).toString());
    return out;
}

QString ReportLines::joined(QChar separator) const
{
    QString out = m_text.chopped(m_text.isEmpty() ? 0 : 1);
    if (separator != QLatin1Char('\n'))
        out.replace(QLatin1Char('\n'), separator);
    return out;
}

void ReportLines::append(QStringView line)
{
    m_text += line;
    endLine();
}

void ReportLines::flush()
{
    if (!m_sink || m_ends.isEmpty())
        return;
    m_sink(m_text);
    m_text.resize(0);
    m_ends.resize(0);
}

QByteArray reportFileBytes(const ReportLines& lines)
{
    QString text;
    text.reserve(lines.chars() + 2 * lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        text += lines[i];
        text += QLatin1String("\r\n");
    }
    return cp1251::encode(text);
}

QVector<TreeNode> reportTree(const ReportLines& lines)
{
    QVector<TreeNode> nodes;
    const QString heading = QStringLiteral("Документ:");
    bool headingNext = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        if (line.startsWith(QLatin1Char('=')) && line == kDocumentRule) {
            headingNext = true;
            continue;
        }
        if (headingNext) {
            headingNext = false;
            // The heading without the padding between "Документ:" and the name.
            TreeNode node;
            node.text = line.startsWith(heading) ? heading + line.mid(39).toString() : line.toString();
            nodes.append(node);
            continue;
        }
        if (line.isEmpty() || nodes.isEmpty())
            continue;
        TreeNode& node = nodes.last();
        node.children << line.toString();
        if (line.contains(QStringLiteral("Дата, время")))
            node.text += line.mid(38);
    }
    return nodes;
}

SoldCode SoldCodes::operator[](qsizetype i) const
{
    return SoldCode{m_rows.text(i, Code), m_rows.text(i, Date), m_rows.text(i, Number), m_rows.text(i, Price),
                    m_rows.text(i, Name)};
}

void SoldCodes::put(qsizetype row, int col, const QString& text)
{
    if (text.isEmpty())
        return;
    m_chars[size_t(col)] = std::max(m_chars[size_t(col)], int(text.size()));
    m_rows.setCell(row, col, text.toUtf8());
}

void SoldCodes::append(const QString& code, const QString& price, const QString& name)
{
    const qsizetype row = m_rows.appendRow();
    put(row, Code, code);
    // Names and prices repeat from item to item: an equal one shares the bytes of the row above.
    for (const auto& [col, text] : {std::pair{int(Price), &price}, std::pair{int(Name), &name}}) {
        QString& last = m_last[size_t(col)];
        if (row > 0 && *text == last) {
            m_rows.repeatCell(row, col, row - 1);
        } else {
            put(row, col, *text);
            last = *text;
        }
    }
}

void SoldCodes::reserveForDocuments(qsizetype documents)
{
    // The code with its GS separators, the date and the fiscal document number.
    m_rows.reserveBytes(Code, documents * 32);
    m_rows.reserveBytes(Date, documents * 10);
    m_rows.reserveBytes(Number, documents * 6);
    m_rows.reserve(documents);
}

void SoldCodes::setDocument(qsizetype first, const QString& date, const QString& number)
{
    if (first >= size())
        return;
    put(first, Date, date);
    put(first, Number, number);
    for (qsizetype row = first + 1; row < size(); ++row) {
        m_rows.repeatCell(row, Date, first);
        m_rows.repeatCell(row, Number, first);
    }
}

void fillCodeTable(CodeTable& table, SoldCodes codes)
{
    if (codes.isEmpty())
        return;
    QStringList headers = CodeTable::kDefaultHeaders.mid(0, 2);
    headers << QStringLiteral("Дата") << QStringLiteral("Номер") << QStringLiteral("Цена")
            << QStringLiteral("Наименование");
    // Widths follow the longest text of each column (about 8 pixels a character in the table's
    // font); the caller may refit them to the real font.
    QVector<int> widths{CodeTable::kDefaultWidths[0]};
    for (int i = 1; i < 6; ++i)
        widths << std::min(std::max(int(headers[i].size()), codes.longest(i)) * 8 + 10, 800);
    widths[1] = std::max(widths[1], CodeTable::kDefaultWidths[1]);
    widths[3] = std::max(widths[3], 60);
    table.clear();
    table.setKind(QStringLiteral("CZ"));
    table.reset(headers, widths, codes.takeRows());
}

} // namespace fiscal
