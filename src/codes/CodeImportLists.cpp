// Single-column lists: Platform OFD (quoted, a "Code" header) and codes saved from Excel.
#include "codes/CodeImport.h"
#include "codes/CodeImportParts.h"
#include "codes/CodeRules.h"
#include "codes/CodeTable.h"

namespace codes {

// Lines given as text are turned into UTF-8 and read by the byte-level importer.
ImportedTable importOfd(const QStringList& lines)
{
    const QList<QByteArray> bytes = importparts::utf8Lines(lines);
    return importparts::importOfd(importparts::KeptLines::fromList(bytes, true));
}

ImportedTable importExcelList(const QStringList& lines)
{
    const QList<QByteArray> bytes = importparts::utf8Lines(lines);
    return importparts::importExcel(importparts::KeptLines::fromList(bytes, true));
}

namespace importparts {

// Every line is decoded as UTF-8. The header test applies only to the first kept line.
ImportedTable importOfd(const KeptLines& lines)
{
    ImportedTable t = threeColumns();
    t.rows.reserve(lines.count());
    bool first = true;
    lines.forEach([&](QByteArrayView bytes, bool) {
        QString l = QString::fromUtf8(bytes);
        // The header line is short and never kept; a longer one that starts with "Code" is one too.
        const bool header = first && (l.startsWith(QLatin1String("Code"), Qt::CaseInsensitive) ||
                                      l.startsWith(QLatin1String("\"Code"), Qt::CaseInsensitive));
        first = false;
        if (header)
            return;
        // A quoted line loses its leading quote and is passed through withoutTrailingQuote, and \"
        // inside it becomes ".
        if (l.startsWith(QLatin1Char('"'))) {
            l = withoutTrailingQuote(l.mid(1));
            l.replace(QLatin1String("\\\""), QLatin1String("\""));
        }
        // The first 31 characters go to Id and the rest to Key; a line of 31 characters or fewer
        // gets an empty key.
        appendIdKey(t.rows, l.left(31), l.mid(31));
    });
    return t;
}

// Lines are decoded by their file's encoding, and codes are split by splitFileCode for the Excel
// source, with no participant INN.
ImportedTable importExcel(const KeptLines& lines)
{
    ImportedTable t = threeColumns();
    t.rows.reserve(lines.count());
    lines.forEach([&](QByteArrayView bytes, bool utf8) {
        QString l = decodeLine(bytes, utf8);
        if (l.startsWith(QLatin1Char('"'))) {
            // Doubled quotes are collapsed before the leading quote is taken off.
            l.replace(QLatin1String("\"\""), QLatin1String("\""));
            l = withoutTrailingQuote(l.mid(1));
        }
        const SplitCode c = splitFileCode(replaceGsSubstitutes(l), QString(), SplitSource::Excel);
        appendIdKey(t.rows, c.id, c.key);
    });
    // Both flags come from keyTooNarrow, that is, whether the Key column would hold at most four
    // characters.
    t.narrowKeyHidden = keyTooNarrow(t.rows);
    t.clearNarrowKeyHeader = t.narrowKeyHidden;
    return t;
}

} // namespace importparts

} // namespace codes
