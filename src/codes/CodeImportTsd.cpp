// "Просмотр файла выгрузки из ТСД": the export of a data collection terminal, one read a line.
#include "codes/CodeImport.h"
#include "codes/CodeImportParts.h"
#include "codes/CodeRules.h"
#include "codes/CodeTable.h"

#include <QFile>

namespace codes {

using namespace importparts;

// Builds a three-column table with one row per line of the terminal export. An empty decoded line
// still appends an empty row, so row positions follow the file's lines.
ImportedTable importTsd(const QByteArray& raw)
{
    QByteArray bytes = raw;
    // Each byte of the mark is tested on its own, as terminals write broken ones too.
    for (char b : {'\xEF', '\xBB', '\xBF'})
        if (bytes.startsWith(b))
            bytes.remove(0, 1);
    // A NUL byte, or any line longer than kMaxLineLength, rejects the whole file before a row is
    // built, so a failed import never leaves a partial table.
    if (bytes.contains('\0'))
        return ImportedTable::failure(kMsgTsdUnreadable, true);
    bool fits = true;
    KeptLines::walkLines(bytes, [&](QByteArrayView line) { fits = fits && line.size() <= kMaxLineLength; });
    if (!fits)
        return ImportedTable::failure(kMsgTsdUnreadable, true);
    // The encoding is judged once for the whole buffer, and every line is then decoded the same
    // way.
    const bool utf8 = isUtf8(bytes);
    ImportedTable t = threeColumns();
    t.setPrintRange = true;
    KeptLines::walkLines(bytes, [&](QByteArrayView rl) {
        QString l = decodeLine(rl, utf8);
        if (l.isEmpty()) {
            t.rows.appendRow();
            return;
        }
        l = dropLeadingFnc1(l);
        if (l.startsWith(GS))
            l.remove(0, 1);
        // A read wrapped in quotes at positions 0 and 36 loses both quotes. The higher one goes
        // first so that index 0 is still the opening quote.
        if (l.size() > 36 && l[0] == QLatin1Char('"') && l[36] == QLatin1Char('"')) {
            l.remove(36, 1);
            l.remove(0, 1);
        }
        l = normaliseBracketed(l);
        // A code under 32 characters goes whole into column 1 with an empty key. Longer lines drop
        // everything from the first tab, then split after 31 characters: a 40-character line gives
        // a 31-character id and a 9-character key.
        if (l.size() < 32) {
            appendIdKey(t.rows, l, QString());
            return;
        }
        const qsizetype tab = l.indexOf(QLatin1Char('\t'));
        if (tab >= 0)
            l.truncate(tab);
        appendIdKey(t.rows, l.left(31), l.mid(31));
    });
    return t;
}

// A file that cannot be opened or read fails with the same message as unreadable content.
ImportedTable importTsdFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ImportedTable::failure(kMsgTsdUnreadable, true);
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return ImportedTable::failure(kMsgTsdUnreadable, true);
    return importTsd(bytes);
}

} // namespace codes
