// Codes in XML documents: UPD (form 1115131) and GIS MT documents.
#include "codes/CodeImport.h"
#include "codes/CodeImportParts.h"
#include "codes/CodeRules.h"
#include "codes/CodeTable.h"
#include "core/Cp1251.h"

namespace codes {

using importparts::appendIdKey;
using importparts::keyTooNarrow;
using importparts::threeColumns;

namespace {

// Windows-1251 is chosen only when there is no UTF-8 byte order mark and the lowercased first 200
// bytes declare that encoding, with either quote style. Any other input goes through decodeText.
QString xmlText(const QByteArray& bytes)
{
    // The declaration names the encoding; UPD files are usually windows-1251.
    const QByteArray head = bytes.left(200).toLower();
    if (!bytes.startsWith("\xEF\xBB\xBF") &&
        (head.contains("encoding=\"windows-1251\"") || head.contains("encoding='windows-1251'")))
        return cp1251::decode(bytes);
    return decodeText(bytes);
}

// Every text between `open` and `close` (or the `fixedLength` characters after `open`).
void collect(const QString& text, const QString& open, const QString& close, int fixedLength,
             QStringList& out)
{
    // With fixedLength above zero, `close` is ignored and the search resumes right after `open`. A
    // value near the end comes out shorter. Without a fixed length, an `open` with no `close`
    // after it ends the scan, and the values found before it are kept.
    qsizetype from = 0;
    while ((from = text.indexOf(open, from)) >= 0) {
        from += open.size();
        if (fixedLength > 0) {
            out << text.mid(from, fixedLength);
            continue;
        }
        const qsizetype end = text.indexOf(close, from);
        if (end < 0)
            break;
        out << text.mid(from, end - from);
        from = end + close.size();
    }
}

} // namespace

// UPD documents are recognised by the attribute КНД="1115131". Any other text is read line by line
// for CDATA sections and <ki> elements. Either way, rows are appended to a fresh three-column
// table.
ImportedTable importXml(const QByteArray& bytes)
{
    ImportedTable t = threeColumns();
    const QString text = xmlText(bytes);
    QStringList values;
    if (text.contains(QStringLiteral(" КНД=\"1115131\""))) {
        QStringList found;
        // Results are grouped by kind, not by document order: all 18-character transport package
        // ids first, then every НомУпак, then every КИЗ.
        collect(text, QStringLiteral("ИдентТрансУпак=\""), {}, 18, found);
        collect(text, QStringLiteral("<НомУпак>"), QStringLiteral("</НомУпак>"), 0, found);
        collect(text, QStringLiteral("<КИЗ>"), QStringLiteral("</КИЗ>"), 0, found);
        for (const QString& f : found) {
            const QString v = xmlUnescapeCode(f);
            // A value of up to 25 characters goes wholly into column 1. A longer one splits at 25,
            // so a 31-character value gives a 25-character id and a 6-character key. Only the id
            // is trimmed.
            if (v.size() <= 25)
                appendIdKey(t.rows, v.trimmed(), QString());
            else
                appendIdKey(t.rows, v.left(25).trimmed(), v.mid(25));
        }
    } else {
        // Within one line, only the first CDATA and the first <ki> are taken, and a line holding
        // both yields two rows. A missing terminator takes the rest of the line. A CDATA value is
        // cut to 31 characters and gets no key.
        const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
        for (QStringView line : lines) {
            const qsizetype cdata = line.indexOf(QLatin1String("[CDATA["));
            if (cdata >= 0) {
                QStringView v = line.mid(cdata + 7);
                const qsizetype end = v.indexOf(QLatin1String("]]>"));
                if (end >= 0)
                    v = v.left(end);
                appendIdKey(t.rows, v.left(31).trimmed().toString(), QString());
            }
            const qsizetype ki = line.indexOf(QLatin1String("<ki>"));
            if (ki >= 0) {
                QStringView v = line.mid(ki + 4);
                const qsizetype end = v.indexOf(QLatin1String("</ki>"));
                if (end >= 0)
                    v = v.left(end);
                appendIdKey(t.rows, xmlUnescapeCode(v.trimmed().toString()).trimmed(), QString());
            }
        }
    }
    // The flag is judged once, after every row has been appended.
    t.narrowKeyHidden = keyTooNarrow(t.rows);
    return t;
}

} // namespace codes
