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

void fillCodeTable(CodeTable& table, const QVector<SoldCode>& codes)
{
    if (codes.isEmpty())
        return;
    QStringList headers = CodeTable::kDefaultHeaders.mid(0, 2);
    headers << QStringLiteral("Дата") << QStringLiteral("Номер") << QStringLiteral("Цена")
            << QStringLiteral("Наименование");
    QVector<QStringList> rows;
    rows.reserve(codes.size());
    // Widths follow the longest text of each column (about 8 pixels a character in the table's
    // font); the caller may refit them to the real font.
    QVector<int> chars(6, 0);
    for (int i = 0; i < headers.size(); ++i)
        chars[i] = int(headers[i].size());
    for (const SoldCode& c : codes) {
        QStringList row{QString(), c.code, c.date, c.number, c.price, c.name};
        for (int i = 1; i < row.size(); ++i)
            chars[i] = std::max(chars[i], int(row[i].size()));
        rows.append(std::move(row));
    }
    QVector<int> widths{CodeTable::kDefaultWidths[0]};
    for (int i = 1; i < 6; ++i)
        widths << std::min(chars[i] * 8 + 10, 800);
    widths[1] = std::max(widths[1], CodeTable::kDefaultWidths[1]);
    widths[3] = std::max(widths[3], 60);
    table.clear();
    table.setKind(QStringLiteral("CZ"));
    table.reset(headers, widths, rows);
}

} // namespace fiscal
