// Exports of the personal account: CSV records after a "productGroup=" line and a header line.
#include "codes/CodeImport.h"
#include "codes/CodeImportParts.h"
#include "codes/CodeTable.h"

#include <QHash>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace codes {

namespace {

// The table has 30 columns: column 0 is left for the row number, and CSV field c goes to column c
// + 1, so at most 29 fields of a record are used.
constexpr int kAccountColumns = 30;

// Header text by table column. Columns 24 and 26 to 29 have no entry and keep an empty header. An
// entry is used only when its column holds some text (see the end of importAccount).
const QMap<int, QString> kHeaderTexts = {
    {1, "КИ"},
    {2, "GTIN"},
    {3, "ТН ВЭД"},
    {4, "Г"},
    {5, "МРЦ"},
    {6, "Находится в упаковке"},
    {7, "ИНН прз."},
    {8, "ИНН влад."},
    {9, "Документ"},
    {10, "Наименование"},
    {11, "Брэнд"},
    {12, "Собственник"},
    {13, "Производитель"},
    {14, "Произведен"},
    {15, "Отгружен"},
    {16, "Статус"},
    {17, "Расширенный статус"},
    {18, "Способ"},
    {19, "Выведен"},
    {20, "Упаковка"},
    {21, "ТГ"},
    {22, "Дата нанесения"},
    {23, "Дата эмиссии"},
    {25, "КИ в агрегате"},
};

// Reorders by position alone, without checking the separators: characters 8-9, 5-6 and 0-3 become
// dd.MM.yyyy. Anything after the tenth character, such as a time, is dropped, and text shorter
// than ten characters gives an empty result.
QString dateDmy(const QString& iso)
{
    if (iso.size() < 10)
        return {};
    return iso.mid(8, 2) + QLatin1Char('.') + iso.mid(5, 2) + QLatin1Char('.') + iso.left(4);
}

// Empty text and "0" are returned unchanged. Other text is trimmed, read as kopecks and divided by
// 100, so "12345" gives "123.45". Text that does not parse becomes "0.00".
QString priceRub(const QString& kopecks)
{
    if (kopecks.isEmpty() || kopecks == QLatin1String("0"))
        return kopecks;
    bool ok = false;
    const double v = kopecks.trimmed().toDouble(&ok);
    return QString::asprintf("%.2f", ok ? v / 100.0 : 0.0);
}

// The words end in " (", so "Ввезен в РФ (" and "FOREIGN" give "Ввезен в РФ (FOREIGN)".
QString wordWithCode(const QString& word, const QString& code)
{
    return word + code + QLatin1Char(')');
}

} // namespace

// Substring tests in a fixed order, so the first group found wins. A line naming none of the three
// gives -1.
int accountExportGroup(const QByteArray& firstLine)
{
    if (firstLine.contains("productGroup=TOBACCO"))
        return 0;
    if (firstLine.contains("productGroup=OTP"))
        return 1;
    if (firstLine.contains("productGroup=NCP"))
        return 2;
    return -1;
}

// An unknown status is returned as it stands. RETIRED and WITHDRAWN share one word.
QString accountStatusWord(const QString& status)
{
    static const QHash<QString, QString> words = {
        {"EMITTED", "ВЫПУЩЕН"},
        {"APPLIED", "НАНЕСЕН"},
        {"APPLIED_PAID", "НАНЕСЕН. ОПЛАЧЕН"},
        {"INTRODUCED", "В ОБОРОТЕ"},
        {"RECYCLED", "УТИЛИЗИРОВАН"},
        {"RETIRED", "ВЫБЫЛ"},
        {"WITHDRAWN", "ВЫБЫЛ"},
        {"WRITTEN_OFF", "СПИСАН"},
        {"DISAGGREGATION", "РАСФОРМИРОВАН"},
        {"RESERVED_NOT_USED", "ЗАРЕЗЕРВИРОВАН"},
        {"INTRODUCED_RETURNED", "ВОЗВРАЩЕН В ОБОРОТ"},
        {"DISAGGREGATED", "ДЕЗАГРЕГИРОВАН"},
        {"WAIT_SHIPMENT", "Ожидает приемку"},
        {"EXPORTED", "ЭКСПОРТ"},
        {"LOAN_RETIRED", "РАССРОЧКА"},
        {"REMARK_RETIRED", "ПЕРЕМАРКИРОВАН"},
        {"APPLIED_NOT_PAID", "НЕ ОПЛАЧЕН"},
        {"FTS_RESPOND_NOT_OK", "ОТКЛОНЕН ФТС"},
        {"FTS_RESPOND_WAITING", "ОЖИДАНИЕ ФТС"},
        {"FTS_CONTROL", "НА КОНТРОЛЕ ФТС"},
    };
    return words.value(status, status);
}

// A known code gets its word with the code in brackets; an unknown one is returned bare.
QString emissionKindWord(const QString& code)
{
    static const QMap<QString, QString> words = {
        {"LOCAL", "Производство РФ ("},       {"FOREIGN", "Ввезен в РФ ("},
        {"REMAINS", "Маркировка остатков ("}, {"CROSSBORDER", "Ввезен из стран ЕАЭС ("},
        {"REMARK", "Перемаркировка ("},       {"COMMISSION", "Принят на комиссию ("},
    };
    const auto it = words.constFind(code);
    return it == words.constEnd() ? code : wordWithCode(*it, code);
}

// Unlike emissionKindWord, an unknown code is still bracketed, after "Не определен (".
QString packageKindWord(const QString& code)
{
    static const QMap<QString, QString> words = {
        {"UNIT", "Единица товара (пачка) ("},
        {"LEVEL1", "Упаковка 1-го уровня (блок) ("},
        {"LEVEL2", "Упаковка 2-го уровня (коробка) ("},
        {"LEVEL3", "Упаковка 3-го уровня (паллетта) ("},
        {"LEVEL4", "Упаковка 4-го уровня ("},
        {"LEVEL5", "Упаковка 5-го уровня ("},
        {"GROUP", "Групповая упаковка ("},
        {"BUNDLE", "Комплект ("},
        {"SET", "Набор ("},
        {"BOX", "Транспортная упаковка ("},
        {"ATK", "Агрегированный таможенный код ("},
    };
    return wordWithCode(words.value(code, QStringLiteral("Не определен (")), code);
}

// Wraps lines that are already kept and UTF-8 in a KeptLines and runs the byte-level importer on
// them.
ImportedTable importAccountExport(const QList<QByteArray>& lines, const Progress& progress)
{
    return importparts::importAccount(importparts::KeptLines::fromList(lines, true), progress);
}

namespace importparts {

namespace {

// A CSV record of UTF-8 bytes split as parseCsvRecord splits its text: fields point into the
// line, or into `scratch` when quotes had to be taken out.
class CsvFields
{
public:
    // A quoted field runs to its closing quote, with "" giving one quote, and an unclosed quote
    // takes the rest of the line. Bytes after the closing quote up to the next comma are added
    // with quotes dropped. An unquoted field with quotes is copied without them; any other field
    // is a view into the line. For a,"b""c"x, this gives a, b"cx and a last empty field; an empty
    // line gives one empty field.
    void parse(QByteArrayView line)
    {
        m_fields.clear();
        m_scratch.clear();
        // Each byte put in scratch comes from a byte of the line, so this reserve is enough for
        // the whole record.
        m_scratch.reserve(line.size());
        const char* p = line.data();
        const qsizetype n = line.size();
        qsizetype i = 0;
        for (;;) {
            if (i < n && p[i] == '"') {
                const qsizetype start = m_scratch.size();
                ++i;
                for (;;) {
                    const qsizetype q = line.indexOf('"', i);
                    if (q < 0) {
                        m_scratch.append(p + i, n - i);
                        i = n;
                        break;
                    }
                    m_scratch.append(p + i, q - i);
                    i = q + 1;
                    if (i < n && p[i] == '"') {
                        m_scratch.append('"');
                        ++i;
                        continue;
                    }
                    break;
                }
                qsizetype comma = line.indexOf(',', i);
                if (comma < 0)
                    comma = n;
                for (qsizetype k = i; k < comma; ++k)
                    if (p[k] != '"')
                        m_scratch.append(p[k]);
                m_fields.push_back({true, start, m_scratch.size() - start});
                i = comma;
            } else {
                qsizetype comma = line.indexOf(',', i);
                if (comma < 0)
                    comma = n;
                const QByteArrayView raw(p + i, comma - i);
                if (raw.contains('"')) {
                    const qsizetype start = m_scratch.size();
                    for (char c : raw)
                        if (c != '"')
                            m_scratch.append(c);
                    m_fields.push_back({true, start, m_scratch.size() - start});
                } else {
                    m_fields.push_back({false, i, raw.size()});
                }
                i = comma;
            }
            if (i >= n)
                break;
            ++i; // the comma
            // A trailing comma ends the record with one more empty field.
            if (i == n) {
                m_fields.push_back({false, n, 0});
                break;
            }
        }
        // Views from operator[] stay valid only while the line's bytes live and until the next
        // parse.
        m_line = line;
    }
    qsizetype size() const { return qsizetype(m_fields.size()); }
    // No bounds check: k must be below size().
    QByteArrayView operator[](qsizetype k) const
    {
        const Field& f = m_fields[size_t(k)];
        return f.inScratch ? QByteArrayView(m_scratch.constData() + f.start, f.size)
                           : m_line.sliced(f.start, f.size);
    }

private:
    // start is an offset, not a pointer, so growing m_scratch does not spoil fields already
    // recorded.
    struct Field
    {
        bool inScratch;
        qsizetype start;
        qsizetype size;
    };
    std::vector<Field> m_fields;
    QByteArray m_scratch;
    QByteArrayView m_line;
};

// Wraps the bytes without copying them, for a QHash lookup. The key is valid only while v's bytes
// are, so it is used at once.
QByteArray wordsKey(QByteArrayView v)
{
    return QByteArray::fromRawData(v.data(), v.size());
}

// The display words as UTF-8, looked up without making text.
struct ByteWords
{
    QHash<QByteArray, QByteArray> status, emission, package;
    // Builds the UTF-8 tables from the text functions, so the byte path and the text path give the
    // same words. The tables are built once, since importAccount holds them in a static.
    ByteWords()
    {
        for (const char* s : {"EMITTED",
                              "APPLIED",
                              "APPLIED_PAID",
                              "INTRODUCED",
                              "RECYCLED",
                              "RETIRED",
                              "WITHDRAWN",
                              "WRITTEN_OFF",
                              "DISAGGREGATION",
                              "RESERVED_NOT_USED",
                              "INTRODUCED_RETURNED",
                              "DISAGGREGATED",
                              "WAIT_SHIPMENT",
                              "EXPORTED",
                              "LOAN_RETIRED",
                              "REMARK_RETIRED",
                              "APPLIED_NOT_PAID",
                              "FTS_RESPOND_NOT_OK",
                              "FTS_RESPOND_WAITING",
                              "FTS_CONTROL"})
            status.insert(s, accountStatusWord(QLatin1String(s)).toUtf8());
        for (const char* s : {"LOCAL", "FOREIGN", "REMAINS", "CROSSBORDER", "REMARK", "COMMISSION"})
            emission.insert(s, emissionKindWord(QLatin1String(s)).toUtf8());
        for (const char* s : {"UNIT", "LEVEL1", "LEVEL2", "LEVEL3", "LEVEL4", "LEVEL5", "GROUP", "BUNDLE",
                              "SET", "BOX", "ATK"})
            package.insert(s, packageKindWord(QLatin1String(s)).toUtf8());
    }
};

// Column 5: kopecks as roubles with two decimals.
void setPrice(CodeRows& rows, qsizetype r, QByteArrayView v)
{
    // Empty text and "0" are stored as they are, and non-ASCII text goes through priceRub on
    // decoded text.
    if (v.isEmpty() || v == "0" || !isAscii(v)) {
        rows.setCell(r, 5,
                     v.isEmpty() || v == "0" ? v : QByteArrayView(priceRub(QString::fromUtf8(v)).toUtf8()));
        return;
    }
    bool ok = false;
    // fromRawData avoids a copy. The number is then read as priceRub reads it, trimmed.
    const double value = QByteArray::fromRawData(v.data(), v.size()).trimmed().toDouble(&ok);
    const double roubles = ok ? value / 100.0 : 0.0;
    // Below 1e15 and not negative, "%.2f" needs at most 18 characters, well within text[40].
    if (!std::isfinite(roubles) || roubles < 0 || roubles >= 1e15) {
        // Left to the text formatter, which also decides how these look.
        rows.setCell(r, 5, priceRub(QString::fromUtf8(v)));
        return;
    }
    char text[40];
    // For example, "12345" gives 123.45, which is written as "123.45".
    const int n = std::snprintf(text, sizeof text, "%.2f", roubles);
    rows.setCell(r, 5, QByteArrayView(text, n));
}

// Columns 14, 15, 22 and 23: an ISO date as dd.MM.yyyy.
void setDate(CodeRows& rows, qsizetype r, int c, QByteArrayView v)
{
    // Decoded text is cut by character positions, not bytes.
    if (!isAscii(v)) {
        rows.setCell(r, c, dateDmy(QString::fromUtf8(v)));
        return;
    }
    // Too short a date leaves the cell unset, as the empty result of dateDmy would.
    if (v.size() < 10)
        return;
    // Exactly ten bytes: dd, '.', MM, '.', yyyy.
    char text[10];
    std::memcpy(text, v.data() + 8, 2);
    text[2] = '.';
    std::memcpy(text + 3, v.data() + 5, 2);
    text[5] = '.';
    std::memcpy(text + 6, v.data(), 4);
    rows.setCell(r, c, QByteArrayView(text, 10));
}

} // namespace

ImportedTable importAccount(const KeptLines& lines, const Progress& progress)
{
    static const ByteWords words;
    ImportedTable t;
    t.ok = true;
    t.kind = QStringLiteral("TACK");
    // The group comes from the "productGroup=" line; with no lines it is -1.
    t.productGroup = lines.count() == 0 ? -1 : accountExportGroup(lines.first().toByteArray());
    t.headers = QStringList(kAccountColumns);
    // Only column 0 gets a default header. The others stay empty until kHeaderTexts fills the ones
    // that hold text.
    t.headers[0] = CodeTable::kDefaultHeaders[0];
    t.widths = QVector<int>(kAccountColumns, 64);
    t.rows.setColumnCount(kAccountColumns);
    const qsizetype total = lines.count();
    // The first two lines (the product group and the CSV header) make no row. About 48 bytes of
    // code per row are reserved for the Id column.
    t.rows.reserve(std::max<qsizetype>(0, total - 2));
    t.rows.reserveBytes(CodeTable::Id, (total - 2) * 48);
    CsvFields fields;
    QByteArray scratch;
    qsizetype i = 0;
    lines.forEach([&](QByteArrayView rawLine, bool) {
        if (i++ < 2)
            return;
        // The lines are read as UTF-8 whatever the file is.
        fields.parse(asUtf8(rawLine, true, scratch));
        const qsizetype r = t.rows.appendRow();
        // Fields past the 29th have no column and are dropped.
        for (qsizetype c = 0; c < fields.size() && c + 1 < kAccountColumns; ++c) {
            const QByteArrayView v = fields[c];
            // Empty fields leave the cell unset, which lets hasText below find columns with no
            // data.
            if (v.isEmpty())
                continue;
            const int col = int(c + 1);
            switch (col) {
            case 5:
                setPrice(t.rows, r, v);
                break;
            case 14:
            case 15:
            case 22:
            case 23:
                setDate(t.rows, r, col, v);
                break;
            // Status and emission values not in the tables are stored raw.
            case 16: {
                const auto it = words.status.constFind(wordsKey(v));
                t.rows.setCell(r, col, it == words.status.constEnd() ? v : QByteArrayView(*it));
                break;
            }
            case 18: {
                const auto it = words.emission.constFind(wordsKey(v));
                t.rows.setCell(r, col, it == words.emission.constEnd() ? v : QByteArrayView(*it));
                break;
            }
            // An unknown package code still goes through packageKindWord, as "Не определен (" plus
            // the code and ")".
            case 20: {
                const auto it = words.package.constFind(wordsKey(v));
                if (it != words.package.constEnd())
                    t.rows.setCell(r, col, *it);
                else
                    t.rows.setCell(r, col, packageKindWord(QString::fromUtf8(v)));
                break;
            }
            default:
                t.rows.setCell(r, col, v);
            }
        }
        // Reports every 1000 data rows; after the 1000th, i is 1002.
        if (progress && (i - 2) % 1000 == 0)
            progress(int(i - 2), int(total - 2));
    });
    // When the second row's Id holds this export message, the import fails with kMsgAccountEmpty,
    // keeping its kind and product group.
    if (t.rows.size() > 1 &&
        t.rows.bytes(1, CodeTable::Id) ==
            QStringLiteral("5: Коды маркировки по критериям отбора не найдены").toUtf8()) {
        ImportedTable empty = ImportedTable::failure(kMsgAccountEmpty, true);
        empty.kind = t.kind;
        empty.productGroup = t.productGroup;
        return empty;
    }
    // Headers only above the columns that stay visible, that is, hold some text.
    for (auto it = kHeaderTexts.constBegin(); it != kHeaderTexts.constEnd(); ++it)
        if (t.rows.hasText(it.key()))
            t.headers[it.key()] = it.value();
    // Pairs of a column and its minimum width.
    t.minWidths = {{20, 70}, {22, 110}, {23, 100}, {25, 100}};
    // A last report of all rows done.
    if (progress)
        progress(int(total - 2), int(total - 2));
    return t;
}

} // namespace importparts

} // namespace codes
