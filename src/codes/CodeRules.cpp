/*
 * Pure string rules for marking codes: recognising and removing the bracketed AI form, splitting a
 * code into identification part and key by its length and source, classifying scanner reads,
 * computing EAN-13, SSCC and INN check digits, and deriving label and DataMatrix text. No state is
 * kept; each function works only on its arguments. The importers and the table call these per line
 * or per row.
 */
#include "codes/CodeRules.h"

namespace codes {

namespace {

// A 25-character line with "01" at the start and "21" at position 16 is kept whole by
// splitFileCode instead of being split at 21.
bool lengthOf25IsUnitCode(const QString& s)
{
    return s.mid(0, 2) == QLatin1String("01") && s.mid(16, 2) == QLatin1String("21");
}

SplitCode splitAt(const QString& s, int n)
{
    return {s.left(n), s.mid(n)};
}

// There is no range check; values 0–9 come only from digits the callers have already passed
// through isDigits.
int digit(QChar c)
{
    return c.unicode() - '0';
}

} // namespace

// Matches "(01)" + 14 characters + "(21)…": brackets must sit at positions 0, 3, 18 and 21, so at
// least 22 characters are needed.
bool isBracketed(const QString& t)
{
    return t.size() >= 22 && t[0] == QLatin1Char('(') && t[3] == QLatin1Char(')') &&
           t[18] == QLatin1Char('(') && t[21] == QLatin1Char(')');
}

QString normaliseBracketed(const QString& text)
{
    // Removing the four brackets shortens the text by 4, so a 26-character bracketed code becomes
    // 22 characters. Text that does not match is returned unchanged.
    if (!isBracketed(text))
        return text;
    QString out = text;
    // Highest position first so the lower ones stay in place.
    out.remove(21, 1);
    out.remove(18, 1);
    out.remove(3, 1);
    out.remove(0, 1);
    return out;
}

// The steps run in a fixed order: trim, remove brackets (file source only), then split just before
// an existing GS. That GS split wins over every length rule. PDF reads split 29 at 21 and anything
// else at 25. Other sources follow the length table below.
SplitCode splitFileCode(const QString& rawLine, const QString& participantInn, SplitSource source)
{
    QString line = rawLine.trimmed();
    if (source == SplitSource::File)
        line = normaliseBracketed(line);
    const qsizetype gs = line.indexOf(GS);
    if (gs >= 0)
        return {line.left(gs), line.mid(gs)};

    const int len = int(line.size());
    if (source == SplitSource::Pdf)
        return len == 29 ? splitAt(line, 21) : splitAt(line, 25);

    // The length table: 29 splits 21 + 8; 31, 32 and 43 split 25 + rest. A 25-character line is
    // kept whole for Excel, for unit codes, or when it contains the participant INN; otherwise it
    // splits 21 + 4. A 54-character line splits only for files. Every other length is kept whole
    // with an empty key.
    switch (len) {
    case 25:
        if (source == SplitSource::Excel || lengthOf25IsUnitCode(line))
            return {line, {}};
        if (!participantInn.isEmpty() && line.contains(participantInn))
            return {line, {}};
        return splitAt(line, 21);
    case 29:
        return splitAt(line, 21);
    case 31:
    case 32:
    case 43:
        return splitAt(line, 25);
    case 54:
        if (source == SplitSource::File)
            return splitAt(line, 25);
        return {line, {}};
    default:
        return {line, {}};
    }
}

// 29 characters split 21 + 8. Otherwise the first 25 are the id, and a key longer than 9 without a
// leading GS gets one GS in front and another after its first 10 characters. So "800512345693xy"
// becomes GS "8005123456" GS "93xy".
SplitCode splitScannedCode(const QString& read)
{
    if (read.size() == 29)
        return splitAt(read, 21);
    SplitCode c = splitAt(read, 25);
    if (c.key.size() > 9 && !c.key.startsWith(GS))
        c.key = GS + c.key.left(10) + GS + c.key.mid(10);
    return c;
}

// EAN and SSCC lengths are tested first, so a read of those lengths is never a marking code. For a
// 24-character read the minimum decides: from the serial scanner (29) it is TooShort, from the
// window (21) it is MarkingCode.
ScanClass classifyScan(int length, ScanSource source)
{
    if (length == 8 || length == 13)
        return ScanClass::Ean;
    if (length == 18 || length == 20)
        return ScanClass::Sscc;
    const int minimum = source == ScanSource::SerialScanner ? 29 : 21;
    return length >= minimum ? ScanClass::MarkingCode : ScanClass::TooShort;
}

// The same 21/25 cut used when splitting, so matching compares the identification parts only.
QString matchKey(const QString& fullCode)
{
    return fullCode.size() == 29 ? fullCode.left(21) : fullCode.left(25);
}

QString dropLeadingFnc1(const QString& read)
{
    // 0xE8 arrives as U+00E8 from byte-transparent sources and as 'и' from Windows-1251 text.
    if (!read.isEmpty() && (read[0] == FNC1 || read[0] == QChar(0x0438)))
        return read.mid(1);
    return read;
}

QString replaceGsSubstitutes(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("\\u001d"), QString(GS));
    out.replace(QLatin1String("\\u001D"), QString(GS));
    return out;
}

bool isGs1Character(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return true;
    switch (u) {
    case '!':
    case '"':
    case '%':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '_':
        return true;
    default:
        return false;
    }
}

bool hasValidCharset(const QString& id)
{
    for (QChar c : id)
        if (!isGs1Character(c))
            return false;
    return true;
}

bool isDigits(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

// Weights alternate 1, 3 starting at the first digit. For "460123456789" the sum is 117, giving
// (10 − 7) % 10 = 3. The outer % 10 turns a sum that is a multiple of 10 into check digit 0.
int ean13CheckDigit(const QString& d)
{
    if (d.size() != 12 || !isDigits(d))
        return -1;
    int s = 0;
    for (int i = 0; i < 12; ++i)
        s += digit(d[i]) * (i % 2 == 1 ? 3 : 1);
    return (10 - s % 10) % 10;
}

// Unlike the EAN-13 weights, the first of the 17 digits is weighted 3.
int ssccCheckDigit(const QString& d)
{
    if (d.size() != 17 || !isDigits(d))
        return -1;
    int s = 0;
    for (int i = 0; i < 17; ++i)
        s += digit(d[i]) * (i % 2 == 0 ? 3 : 1);
    return (10 - s % 10) % 10;
}

bool checkGtin(const QString& gtin)
{
    // A 14-character GTIN loses its first character unchecked. The remaining 13 must be digits
    // whose last matches the EAN-13 check of the first 12. Any other length fails.
    const QString g = gtin.size() == 14 ? gtin.mid(1) : gtin;
    return g.size() == 13 && isDigits(g) && ean13CheckDigit(g.left(12)) == digit(g[12]);
}

// Length is tested before the checksum, so a non-empty INN of the wrong length still gets the
// "must be given" message.
QString participantInnProblem(const QString& inn)
{
    const QString t = inn.trimmed();
    if (t.size() != 10 && t.size() != 12)
        return QStringLiteral("Необходимо указать ИНН УОТ (участника оборота торговли)");
    if (!checkInn(t))
        return QStringLiteral("Введен некорректный ИНН УОТ (участника оборота торговли)");
    return {};
}

bool checkInn(const QString& inn)
{
    if ((inn.size() != 10 && inn.size() != 12) || !isDigits(inn))
        return false;
    // Weighted sum modulo 11, then modulo 10, so a remainder of 10 counts as 0. A 10-digit INN is
    // checked at its tenth digit. A 12-digit INN must match at both its eleventh and twelfth
    // digits, with two different weight sets.
    auto sum = [&](std::initializer_list<int> weights) {
        int s = 0, i = 0;
        for (int w : weights)
            s += digit(inn[i++]) * w;
        return (s % 11) % 10;
    };
    if (inn.size() == 10)
        return sum({2, 4, 10, 3, 5, 9, 4, 6, 8}) == digit(inn[9]);
    return sum({7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) == digit(inn[10]) &&
           sum({3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) == digit(inn[11]);
}

// Positions assume an unbracketed code. A 29-character code has the GTIN at 0 and the serial at
// 14; other codes skip the two-character prefix, putting the GTIN at 2–15 and the serial at 18–24.
QString labelGtin(const QString& full)
{
    return full.size() == 29 ? full.mid(0, 14) : full.mid(2, 14);
}

QString labelSerial(const QString& full)
{
    return full.size() == 29 ? full.mid(14, 7) : full.mid(18, 7);
}

QString labelEan13(const QString& full)
{
    return full.mid(3, 13);
}

QString dataMatrixData(const QString& full)
{
    // A 29-character code goes to the encoder without the FNC1 prefix; every other length gets it.
    return full.size() == 29 ? full : FNC1 + full;
}

// Brackets are removed only when column 1 is longer than 25. FNC1 is prefixed only when id plus
// key reach 30 characters, so a 21 + 8 code shows without it.
QString previewData(const QString& col1, const QString& col2, bool ignoreTail)
{
    const QString id = col1.size() > 25 ? normaliseBracketed(col1) : col1;
    if (ignoreTail)
        return id;
    const QString full = id + col2;
    return full.size() >= 30 ? FNC1 + full : full;
}

QString previewDataOnToggle(const QString& col1, const QString& col2, bool tailIgnored, bool hasKeyColumn)
{
    if (tailIgnored || !hasKeyColumn)
        return FNC1 + col1;
    return FNC1 + col1 + col2;
}

// A 21-character id needs a key of at least 8 characters, and a 20-character id is always
// printable. Any other id needs a key starting with GS, so an empty key fails.
bool isPrintable(const QString& col1, const QString& col2)
{
    const QString id = col1.trimmed();
    if (id.size() == 21)
        return col2.size() >= 8;
    if (id.size() == 20)
        return true;
    return !col2.isEmpty() && col2[0] == GS;
}

QString xmlUnescapeCode(QString t)
{
    t.replace(QLatin1String("&lt;"), QLatin1String("<"));
    t.replace(QLatin1String("&#60;"), QLatin1String("<"));
    t.replace(QLatin1String("&gt;"), QLatin1String(">"));
    t.replace(QLatin1String("&#62;"), QLatin1String(">"));
    t.replace(QLatin1String("&amp;"), QLatin1String("&"));
    t.replace(QLatin1String("&#38;"), QLatin1String("&"));
    t.replace(QLatin1String("&apos;"), QLatin1String("'"));
    t.replace(QLatin1String("&#39;"), QLatin1String("'"));
    t.replace(QLatin1String("&quot;"), QLatin1String("\""));
    t.replace(QLatin1String("&#34;"), QLatin1String("\""));
    return t;
}

} // namespace codes
