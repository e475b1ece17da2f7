// Tab-separated exports: Kontur.Markirovka (code, GTIN, name) and 1C (GS written as "\u001d").
#include "codes/CodeImport.h"
#include "codes/CodeImportParts.h"
#include "codes/CodeRules.h"
#include "codes/CodeTable.h"

namespace codes {

namespace {

// Code, GTIN and product name of a tab-separated line; the code is split 31 + rest.
void appendTabbedRow(CodeRows& rows, const QString& line, int keyLength)
{
    // Fields are cut at the first two tabs. Missing tabs leave GTIN and name empty, and further
    // tabs stay inside the name.
    const qsizetype tab1 = line.indexOf(QLatin1Char('\t'));
    const QString code = tab1 < 0 ? line : line.left(tab1);
    QString gtin, name;
    if (tab1 >= 0) {
        const qsizetype tab2 = line.indexOf(QLatin1Char('\t'), tab1 + 1);
        gtin = tab2 < 0 ? line.mid(tab1 + 1) : line.mid(tab1 + 1, tab2 - tab1 - 1);
        if (tab2 >= 0)
            name = line.mid(tab2 + 1);
    }
    // The key starts at character 31, and is limited to keyLength characters unless keyLength is
    // negative.
    const QString key = keyLength < 0 ? code.mid(31) : code.mid(31, keyLength);
    const qsizetype r = rows.appendRow();
    rows.setCell(r, CodeTable::Id, code.left(31));
    rows.setCell(r, CodeTable::Key, importparts::withoutTrailingQuote(key));
    // The name goes to column 3 and the GTIN to column 4, in the reverse of their order in the
    // line.
    rows.setCell(r, 3, name);
    rows.setCell(r, 4, gtin);
}

} // namespace

ImportedTable importKontur(const QStringList& lines)
{
    const QList<QByteArray> bytes = importparts::utf8Lines(lines);
    return importparts::importKontur(importparts::KeptLines::fromList(bytes, true));
}

ImportedTable import1C(const QStringList& lines)
{
    const QList<QByteArray> bytes = importparts::utf8Lines(lines);
    return importparts::import1C(importparts::KeptLines::fromList(bytes, true));
}

namespace importparts {

// Every line is decoded as UTF-8, and the whole rest of the code after 31 characters is the key.
ImportedTable importKontur(const KeptLines& lines)
{
    ImportedTable t = fiveColumns();
    t.rows.reserve(lines.count());
    lines.forEach([&](QByteArrayView bytes, bool) {
        QString l = QString::fromUtf8(bytes);
        // Doubled quotes are collapsed and the leading quote removed; any trailing quote is dealt
        // with only in the key.
        if (l.startsWith(QLatin1Char('"'))) {
            l.replace(QLatin1String("\"\""), QLatin1String("\""));
            l.remove(0, 1);
        }
        appendTabbedRow(t.rows, l, -1);
    });
    return t;
}

ImportedTable import1C(const KeptLines& lines)
{
    ImportedTable t = fiveColumns();
    t.rows.reserve(lines.count());
    bool first = true;
    lines.forEach([&](QByteArrayView bytes, bool) {
        QString l = QString::fromUtf8(bytes);
        l.replace(QLatin1String("\\u001d"), QString(GS), Qt::CaseInsensitive);
        if (first) {
            // Whatever an exporting program put before the first code (a mark, a stray byte).
            const qsizetype zero = l.indexOf(QLatin1Char('0'));
            l = zero < 0 ? QString() : l.mid(zero);
            first = false;
        }
        appendTabbedRow(t.rows, l, 54);
    });
    return t;
}

} // namespace importparts

} // namespace codes
