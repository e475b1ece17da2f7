// Plain code lists: one code a line, in UTF-8 or Windows-1251, brackets and "\u001d" allowed.
#include "codes/CodeImport.h"
#include "codes/CodeImportParts.h"
#include "codes/CodeRules.h"
#include "codes/CodeTable.h"

namespace codes {

namespace {

// GS as a single byte, for the byte-level split.
const char kGs = char(GS.unicode());

// The longest line decides; it is measured in characters as the decoded text would be.
struct DialectCounts
{
    int tabs = 0;
    int substitutes = 0;
};

DialectCounts countDialect(QByteArrayView line)
{
    DialectCounts d;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '\t')
            ++d.tabs;
        else if (line[i] == '\\' && i + 6 <= line.size() && (line[i + 1] | 0x20) == 'u' &&
                 importparts::midOf(line, i + 2, 3) == "001" && (line[i + 5] | 0x20) == 'd')
            ++d.substitutes;
    }
    return d;
}

// Exactly two tabs and two substitutes give OneC, and exactly two tabs otherwise give Kontur. Any
// other count, three tabs included, is Plain.
TextDialect dialectOf(const DialectCounts& d)
{
    if (d.tabs == 2 && d.substitutes == 2)
        return TextDialect::OneC;
    if (d.tabs == 2)
        return TextDialect::Kontur;
    return TextDialect::Plain;
}

// The rules of splitFileCode for a file line, on ASCII bytes: no text is made.
void appendAsciiCode(CodeRows& rows, QByteArrayView raw, QByteArrayView inn, QByteArray& scratch)
{
    QByteArrayView line = raw;
    // "\u001d" and "\u001D" stand for GS.
    if (line.contains("\\u001")) {
        scratch.clear();
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 6 <= line.size() && importparts::midOf(line, i + 1, 4) == "u001" &&
                (line[i + 5] == 'd' || line[i + 5] == 'D')) {
                scratch += kGs;
                // With the loop's ++i, this steps over all six bytes.
                i += 5;
            } else {
                scratch += line[i];
            }
        }
        line = scratch;
    }
    line = line.trimmed();
    QByteArray unbracketed;
    // Brackets at positions 0, 3, 18 and 21 are dropped: "(01)" + 14 bytes + "(21)" + serial
    // becomes "01" + 14 bytes + "21" + serial, four bytes shorter.
    if (line.size() >= 22 && line[0] == '(' && line[3] == ')' && line[18] == '(' && line[21] == ')') {
        unbracketed.reserve(line.size() - 4);
        unbracketed.append(line.sliced(1, 2))
            .append(line.sliced(4, 14))
            .append(line.sliced(19, 2))
            .append(line.sliced(22));
        line = unbracketed;
    }
    // The Id is everything before the first GS, and the key starts with the GS itself.
    const qsizetype gs = line.indexOf(kGs);
    if (gs >= 0) {
        importparts::appendIdKey(rows, line.first(gs), line.sliced(gs));
        return;
    }
    // With no GS the split goes by length. at = size keeps the whole line as Id with an empty key.
    qsizetype at = line.size(); // where the key starts
    switch (line.size()) {
    case 25:
        // A 25-byte line starting "01" with "21" at byte 16, or one containing the INN, stays
        // whole; any other is split 21 + 4.
        if (line.first(2) == "01" && line.sliced(16, 2) == "21")
            break;
        if (!inn.isEmpty() && line.contains(inn))
            break;
        at = 21;
        break;
    case 29:
        at = 21;
        break;
    case 31:
    case 32:
    case 43:
    case 54:
        at = 25;
        break;
    default:
        break;
    }
    importparts::appendIdKey(rows, line.first(at), line.sliced(at));
}

} // namespace

// The first of equally long lines wins, since the test is strictly greater.
TextDialect detectDialect(const QStringList& lines)
{
    const QString* longest = nullptr;
    for (const QString& l : lines)
        if (!longest || l.size() > longest->size())
            longest = &l;
    if (!longest)
        return TextDialect::Plain;
    DialectCounts d;
    d.tabs = int(longest->count(QLatin1Char('\t')));
    d.substitutes = int(longest->count(QLatin1String("\\u001d"), Qt::CaseInsensitive));
    return dialectOf(d);
}

ImportedTable importPlainList(const QStringList& lines, const QString& participantInn)
{
    const QList<QByteArray> bytes = importparts::utf8Lines(lines);
    return importparts::importPlain(importparts::KeptLines::fromList(bytes, true), participantInn);
}

namespace importparts {

// UTF-8 lines are measured in UTF-16 units, so they compare as QString sizes would; Windows-1251
// lines in bytes, one per character. With no lines the result is Plain.
TextDialect detectDialect(const KeptLines& lines)
{
    qsizetype longest = -1;
    QByteArrayView line;
    lines.forEach([&](QByteArrayView l, bool utf8) {
        const qsizetype n = utf8 ? utf16Length(l) : l.size();
        if (n > longest) {
            longest = n;
            line = l;
        }
    });
    return longest < 0 ? TextDialect::Plain : dialectOf(countDialect(line));
}

// ASCII lines take the byte path. Others are decoded by their file's encoding and split by
// splitFileCode with the participant INN.
ImportedTable importPlain(const KeptLines& lines, const QString& participantInn)
{
    ImportedTable t = threeColumns();
    t.rows.reserve(lines.count());
    // Both columns are reserved for the total kept bytes, since each line's bytes end up split
    // between Id and Key.
    t.rows.reserveBytes(CodeTable::Id, lines.bytes());
    t.rows.reserveBytes(CodeTable::Key, lines.bytes());
    const QByteArray inn = participantInn.toUtf8();
    QByteArray scratch;
    lines.forEach([&](QByteArrayView l, bool utf8) {
        if (isAscii(l)) {
            appendAsciiCode(t.rows, l, inn, scratch);
        } else {
            const SplitCode c =
                splitFileCode(replaceGsSubstitutes(decodeLine(l, utf8)), participantInn, SplitSource::File);
            appendIdKey(t.rows, c.id, c.key);
        }
    });
    return t;
}

} // namespace importparts

} // namespace codes
