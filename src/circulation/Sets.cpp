/*
 * Builds and checks sets of product codes. Set codes read from text files become grid rows, and
 * catalogue answers give each row its status, name and component GTINs. matchItems then fills
 * those places with item codes from the code table. The filled grid feeds the SETS_AGGREGATION
 * bodies, the XML upload file, the workbook and the print run, which replaces the code table with
 * set codes followed by their items. The expected order is readSetCodeFiles and setRowOf, then
 * identifySets, then matchItems, then the outputs. matchItems writes itemRows, and
 * setPrintSequence needs those to still point into the same table.
 */
#include "circulation/Sets.h"

#include "codes/CodeTable.h"
#include "codes/XlsxFile.h"
#include "core/Cp1251.h"
#include "gismt/DocumentApi.h"

#include <QDir>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <xlsxwriter.h>

#include <algorithm>

namespace circulation {

using gismt::jsonText;

namespace {

const QString kCrlf = QStringLiteral("\r\n");
// The column 10 value that marks a set code in a checked table; addPrintOrderColumn and
// itemStatusProblem both compare against it.
const QString kSetPackage = QStringLiteral("Набор (SET)");

// A set_gtins quantity: a number or a numeric string; anything else counts once.
int quantityOf(const QJsonValue& v)
{
    int n = 0;
    // A double is clamped before the int cast, so a huge value cannot overflow: 2.7 becomes 2, and
    // 5000 becomes 1001 and then falls back to 1. A string " 3 " gives 3, while "abc" parses to 0
    // and also gives 1.
    if (v.isDouble())
        n = int(std::clamp(v.toDouble(), -1.0, double(kMaxSetQuantity) + 1));
    else if (v.isString())
        n = v.toString().trimmed().toInt();
    return n >= 1 && n <= kMaxSetQuantity ? n : 1;
}

bool isSetFlag(const QJsonValue& v)
{
    // A JSON true, the number 1 or the string "true" in any case marks a set. Anything else does
    // not, including a missing member, whose toString is empty.
    return v.isBool()
               ? v.toBool()
               : (v.isDouble()
                      ? v.toDouble() == 1
                      : v.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
}

// Status, name and places of one catalogue answer.
void applyAnswer(SetRow& row, const ProductAnswer& answer)
{
    // Places are rebuilt from scratch on every answer, so identifying a grid a second time never
    // doubles them.
    row.gtins.clear();
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body.toUtf8());
    const QJsonValue result = doc.object().value(QStringLiteral("result"));
    // A failed request, a body that is not a JSON object, or a result that is missing, not an
    // array or empty marks the row as an error with the missing-name caption.
    if (!answer.ok || !doc.isObject() || !result.isArray() || result.toArray().isEmpty()) {
        row.status = kSetErrorWord;
        row.name = kSetNameMissing;
        return;
    }
    // Every card of the result is applied in turn. The status follows the last card, places from
    // each set card are appended, and the name comes from the last card that has good_name.
    for (const QJsonValue& v : result.toArray()) {
        const QJsonObject card = v.toObject();
        if (isSetFlag(card.value(QStringLiteral("is_set")))) {
            row.status = kSetWord;
            for (const QJsonValue& c : card.value(QStringLiteral("set_gtins")).toArray()) {
                const QJsonObject part = c.toObject();
                const QJsonValue g = part.value(QStringLiteral("gtin"));
                // A numeric gtin is printed through qint64 because QString::number on a double
                // would switch to exponent form for a 13- or 14-digit value.
                const QString gtin =
                    (g.isDouble() ? QString::number(qint64(g.toDouble())) : g.toString()).trimmed();
                if (gtin.isEmpty())
                    continue;
                // A part with quantity 3 adds its GTIN three times, one place per item.
                for (int i = quantityOf(part.value(QStringLiteral("quantity"))); i > 0; --i)
                    row.gtins << gtin;
            }
        } else {
            row.status = kSetErrorWord;
        }
        if (card.contains(QStringLiteral("good_name")))
            row.name = card.value(QStringLiteral("good_name")).toString();
    }
}

QString stamp(const QDateTime& now)
{
    // Dots are used instead of colons because the stamp goes into file names, where Windows
    // forbids ':'.
    return now.toString(QStringLiteral("dd.MM.yyyy_hh.mm.ss"));
}

} // namespace

int SetRow::filled() const
{
    // Counts the places that received an item. Rows that are not sets, and sets whose match
    // failed, give 0.
    int n = 0;
    for (const QString& m : matched)
        n += !m.isEmpty();
    return n;
}

QStringList SetRow::cells() const
{
    // Places start as GTINs and each matched code replaces its GTIN. For places {A, A, B} with
    // only the first matched, the cells are code, A, B.
    QStringList out = gtins;
    for (qsizetype i = 0; i < out.size() && i < matched.size(); ++i)
        if (!matched[i].isEmpty())
            out[i] = matched[i];
    return out;
}

QVector<QStringList> setGridRows(const SetGrid& grid)
{
    QVector<QStringList> rows;
    // Width starts at the five fixed columns and grows to the longest row. Every row is then
    // padded with empty strings so the grid is rectangular.
    qsizetype width = 5;
    for (qsizetype r = 0; r < grid.size(); ++r) {
        const SetRow& s = grid[r];
        QStringList row = {QString::number(r + 1), s.code, s.key, s.status, s.name};
        row += s.cells();
        width = std::max(width, row.size());
        rows.append(row);
    }
    for (QStringList& row : rows)
        row.resize(width);
    return rows;
}

SetCodeFiles readSetCodeFiles(const QStringList& files)
{
    SetCodeFiles out;
    for (const QString& path : files) {
        QFile f(path);
        // A file that cannot be opened aborts the whole read. Codes from earlier files stay in
        // out, but loadSetCodes checks error first.
        if (!f.open(QIODevice::ReadOnly)) {
            out.error = QStringLiteral("Не удалось открыть файл с кодами наборов");
            return out;
        }
        QByteArray bytes = f.readAll();
        // A UTF-8 byte order mark would otherwise be decoded as three Windows-1251 characters
        // glued to the first code.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        // Splitting on LF and then trimming also drops the CR of CR LF lines.
        for (const QByteArray& line : bytes.split('\n')) {
            // Codes are ASCII with GS; a stray non-ASCII byte is kept as Windows-1251 would read it.
            const QString code = cp1251::decode(line).trimmed();
            // Lines of 24 characters or fewer, blank lines included, are not taken as codes.
            if (code.size() > 24)
                out.codes << code;
        }
    }
    return out;
}

SetRow setRowOf(const QString& code)
{
    SetRow r;
    // A 31-character code is 25 characters and "93" with the check part, its GS lost: the tail must
    // not go out with the set code either.
    const bool tailWithoutGs = code.size() == 31 && code.mid(25, 2) == QLatin1String("93");
    // A 30-character code stays whole with an empty key. A 31-character code with "93" at indices
    // 25-26 splits into 25 characters and a 6-character key. A 40-character code splits into 25
    // and 15.
    if (code.size() < 32 && !tailWithoutGs) {
        r.code = code;
    } else {
        r.code = code.left(25);
        r.key = code.mid(25);
    }
    return r;
}

QString setGtin(const QString& code)
{
    // For a code starting "01" followed by a 14-digit GTIN, indices 3 to 15 are the last 13 digits
    // of that GTIN.
    return code.mid(3, 13);
}

bool identifySets(SetGrid& grid, const ProductReader& read)
{
    bool any = false;
    for (qsizetype r = 0; r < grid.size(); ++r) {
        SetRow& row = grid[r];
        // Matches from an earlier run are dropped because the new catalogue answer may change the
        // places.
        row.matched.clear();
        row.itemRows.clear();
        // Only adjacent rows share an answer, so the catalogue is asked once per run of equal
        // GTINs. The same GTIN further down the grid is asked again.
        if (r > 0 && setGtin(row.code) == setGtin(grid[r - 1].code)) {
            row.status = grid[r - 1].status;
            row.name = grid[r - 1].name;
            row.gtins = grid[r - 1].gtins;
        } else {
            applyAnswer(row, read(setGtin(row.code)));
        }
        any = any || row.isSet();
    }
    return any;
}

QVector<int> matchItems(SetGrid& grid, const CodeTable& table)
{
    // An unfilled table contributes no rows, so every set with places fails and the unused list is
    // empty.
    const int n = table.isFilled() ? table.rowCount() : 0;
    QStringList pool;
    pool.reserve(n);
    for (int r = 0; r < n; ++r)
        pool << table.cell(r, 1);
    QVector<bool> used(n, false);
    // For each GTIN the pool rows holding it, in table order, and how far they are taken.
    QHash<QString, QVector<int>> holders;
    QHash<QString, int> next;
    // take returns the next unused pool row whose code contains the GTIN, or -1. The holder list
    // for a GTIN is built once by a substring scan of the whole pool. next records how far that
    // list has been consumed, and rows already used through another GTIN are skipped.
    auto take = [&](const QString& gtin) {
        auto it = holders.find(gtin);
        if (it == holders.end()) {
            QVector<int> rows;
            for (int r = 0; r < n; ++r)
                if (pool[r].contains(gtin))
                    rows << r;
            it = holders.insert(gtin, rows);
        }
        // next[gtin] is inserted as 0 on first use and only ever moves forward.
        int& i = next[gtin];
        while (i < it->size() && used[(*it)[i]])
            ++i;
        if (i >= it->size())
            return -1;
        const int row = (*it)[i++];
        used[row] = true;
        return row;
    };
    for (SetRow& s : grid) {
        // Every row loses its old matches first, so rows that are not sets end with empty matched
        // and itemRows.
        s.matched = QStringList();
        s.itemRows.clear();
        if (!s.isSet())
            continue;
        // There is one slot per GTIN entry. Empty strings and -1 mark unfilled slots, so a partly
        // filled set can be undone by index.
        s.matched.resize(s.gtins.size());
        s.itemRows.fill(-1, s.gtins.size());
        bool complete = true;
        for (qsizetype i = 0; i < s.gtins.size(); ++i) {
            const int row = take(s.gtins[i]);
            if (row < 0) {
                complete = false;
                continue;
            }
            s.matched[i] = pool[row];
            s.itemRows[i] = row;
        }
        if (!complete) {
            // The codes it took are free again: a failed set must not swallow them.
            for (int row : std::as_const(s.itemRows))
                if (row >= 0)
                    used[row] = false;
            s.matched.fill(QString());
            s.itemRows.fill(-1);
            // An incomplete set becomes an error row, which drops it from setCount and from every
            // output.
            s.status = kSetErrorWord;
        }
    }
    // Rows not marked used are returned in table order for the unused-codes file, including rows
    // released by failed sets.
    QVector<int> unused;
    for (int r = 0; r < n; ++r)
        if (!used[r])
            unused << r;
    return unused;
}

int setCount(const SetGrid& grid)
{
    // Only rows still marked НАБОР after matching are counted.
    return int(std::count_if(grid.begin(), grid.end(), [](const SetRow& s) { return s.isSet(); }));
}

QString partialSetsQuestion(int sets, int rows)
{
    return QStringLiteral("ВНИМАНИЕ!!!\r\nПолучится сформировать ") + QString::number(sets) +
           QStringLiteral(" наборов из ") + QString::number(rows) + QStringLiteral(" возможных") + kCrlf +
           QStringLiteral("Создаем ") + QString::number(sets) + QStringLiteral(" наборов?");
}

QString unusedSetCodesName(const QDateTime& now)
{
    return QStringLiteral("Не использованные в наборах коды_") + stamp(now) + QStringLiteral(".txt");
}

QString setPrintCodesName(const QDateTime& now)
{
    return QStringLiteral("Коды для печати наборов_") + stamp(now) + QStringLiteral(".txt");
}

QString saveBesideProgram(const QString& programDir, const QString& name, const QStringList& lines)
{
    // Every line ends with CR LF, the last one included.
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += cp1251::encode(line) + "\r\n";
    const QString path = QDir(programDir).filePath(name);
    // The file is written atomically in programDir. The path comes back with native separators, or
    // empty when the write fails.
    return writeFileAtomically(path, bytes).ok ? QDir::toNativeSeparators(path) : QString();
}

QStringList setPrintSequence(const SetGrid& grid, const CodeTable& table)
{
    QStringList out;
    for (const SetRow& s : grid) {
        // A complete set has every place filled and a failed set has none, so the first place
        // tells them apart.
        if (!s.isSet() || s.matched.isEmpty() || s.matched.first().isEmpty())
            continue;
        // The set code goes out with its key, so the printed label carries the whole code.
        out << s.code + s.key;
        for (qsizetype i = 0; i < s.matched.size(); ++i) {
            if (s.matched[i].isEmpty())
                continue;
            // Items are read back from the table by row so they carry their keys. value(i, -1)
            // covers an itemRows shorter than matched and falls back to the matched code alone.
            const int row = s.itemRows.value(i, -1);
            out << (row >= 0 ? table.cell(row, 1) + table.cell(row, 2) : s.matched[i]);
        }
    }
    return out;
}

QStringList splitPrintEntry(const QString& entry)
{
    // Splits by total length: 29 gives 21 + 8, 36 gives 25 + 11 and 43 gives 25 + 18. A
    // 25-character entry ending in "AAAA" splits 21 + 4, any other 25-character entry stays whole
    // with an empty key, and so does every other length.
    switch (entry.size()) {
    case 25:
        if (entry.mid(21, 4) == QLatin1String("AAAA"))
            return {entry.left(21), entry.mid(21)};
        return {entry.left(25), entry.mid(25)};
    case 29:
        return {entry.left(21), entry.mid(21)};
    case 36:
    case 43:
        return {entry.left(25), entry.mid(25)};
    default:
        return {entry, QString()};
    }
}

void fillSetPrintTable(CodeTable& table, const QStringList& sequence)
{
    QVector<QStringList> rows;
    rows.reserve(sequence.size());
    for (const QString& entry : sequence) {
        const QStringList parts = splitPrintEntry(entry);
        // Column 0 stays empty; columns 1 and 2 get the identification part and the key.
        rows.append({QString(), parts[0], parts[1]});
    }
    table.setKind(kKindNabor);
    table.reset(CodeTable::kDefaultHeaders, CodeTable::kDefaultWidths, rows);
}

void addPrintOrderColumn(CodeTable& table)
{
    if (!table.isFilled())
        return;
    // A second run writes over the column of the first.
    int col = table.columnCount();
    // The last header starting "[Pr" wins. With none, col stays one past the end and a new column
    // is appended.
    for (int c = 0; c < table.columnCount(); ++c)
        if (table.header(c).startsWith(QLatin1String("[Pr")))
            col = c;
    if (col >= table.columnCount())
        table.setColumnCount(col + 1);
    QVector<QStringList> rows = table.rows();
    int set = 0, item = 0;
    for (QStringList& r : rows) {
        if (r.size() <= col)
            r.resize(col + 1);
        // Column 10 holds the package type after a status check. Each set code starts a new group
        // and resets the item counter.
        if (r.value(10) == kSetPackage) {
            ++set;
            item = 0;
            r[col] = QStringLiteral("Набор ") + QString::number(set);
        } else {
            ++item;
            // Items before the first set code are numbered under set 1, as 1/1, 1/2; after the
            // second set code they read 2/1, 2/2.
            r[col] = QString::number(std::max(set, 1)) + QLatin1Char('/') + QString::number(item);
        }
    }
    table.setRows(std::move(rows));
    // The header number is the column index minus 2, so a column appended at index 12 is named
    // "[Pr10]".
    table.setHeader(col, QStringLiteral("[Pr") + QString::number(col - 2) + QLatin1Char(']'));
}

QString setCodesAnswerProblem(const QJsonArray& results)
{
    if (results.isEmpty())
        return QStringLiteral(
            "ОШИБКА!\r\nНе удалось получить информацию по наборам\r\nПопробуйте проверить позже");
    // Each result adds to every tally it matches. A missing or non-SET packageType counts as a
    // unit code, EMITTED and INTRODUCED are counted by status, and a non-empty child array counts
    // as an already formed set.
    int units = 0, emitted = 0, introduced = 0, formed = 0;
    for (const QJsonValue& v : results) {
        const QJsonObject info = v.toObject().value(QStringLiteral("cisInfo")).toObject();
        const QString status = info.value(QStringLiteral("status")).toString();
        units += info.value(QStringLiteral("packageType")).toString() != QLatin1String("SET");
        emitted += status == QLatin1String("EMITTED");
        introduced += status == QLatin1String("INTRODUCED");
        formed += !info.value(QStringLiteral("child")).toArray().isEmpty();
    }
    const int total = int(results.size());
    // Checks run in a fixed priority: unit codes, codes not yet ready, codes in circulation (all,
    // then some), and sets already formed (all, then some). Only the first problem found is
    // reported.
    if (units)
        return QStringLiteral("ОШИБКА!\r\nВ таблице наборов найдены коды единиц (всего ") +
               QString::number(units) + QStringLiteral(" шт.)") + kCrlf +
               QStringLiteral("Удалите коды единиц из таблицы наборов и попробуйте заново");
    if (emitted)
        return QStringLiteral("ОШИБКА!\r\nНе все коды в таблице наборов (всего ") + QString::number(emitted) +
               QStringLiteral(" шт.) готовы к формированию") + kCrlf +
               QStringLiteral("Подождите пару минут и сформируйте наборы заново");
    // When every code is already introduced there is nothing left to do, whereas a partial count
    // can be fixed by removing those codes.
    if (introduced == total)
        return QStringLiteral("ОШИБКА!\r\nВсе коды в таблице наборов уже в обороте\r\nСформировать наборы "
                              "повторно не возможно");
    if (introduced)
        return QStringLiteral("ОШИБКА!\r\nЧасть кодов в таблице наборов (всего ") +
               QString::number(introduced) + QStringLiteral(" шт.) уже в обороте") + kCrlf +
               QStringLiteral("Удалите их из таблицы и попробуйте заново");
    if (formed == total)
        return QStringLiteral(
            "ОШИБКА!\r\nВсе коды наборов уже сформированы\r\nСформировать наборы повторно не возможно");
    if (formed)
        return QStringLiteral("ОШИБКА!\r\nЧасть кодов наборов (всего ") + QString::number(formed) +
               QStringLiteral(" шт.) уже сформирована") + kCrlf +
               QStringLiteral("Удалите их из таблицы и попробуйте заново");
    return {};
}

QString itemStatusProblem(const CodeTable& table, bool* allApplied)
{
    *allApplied = false;
    if (!table.isFilled())
        return {};
    // GIS MT's EMITTED is shown as "ВЫПУЩЕН" in the status column.
    static const QStringList emittedWords = {QStringLiteral("ВЫПУЩЕН"), QStringLiteral("ЭМИТИРОВАН")};
    const int n = table.rowCount();
    QSet<QString> other;
    int applied = 0;
    bool emitted = false, packed = false, sets = false;
    for (int r = 0; r < n; ++r) {
        // Column 3 holds the status after a status check. Column 4 marks codes already in a pack,
        // and column 10 holds the package type.
        const QString status = table.cell(r, 3).trimmed();
        emitted = emitted || emittedWords.contains(status);
        applied += status == QStringLiteral("НАНЕСЕН");
        // Every status other than В ОБОРОТЕ is collected, НАНЕСЕН and empty included. A mix of
        // applied and introduced codes is therefore refused with the list of those statuses.
        if (status != QStringLiteral("В ОБОРОТЕ"))
            other.insert(status);
        packed = packed || table.cell(r, 4).contains(QStringLiteral("УПАКОВАН!"));
        sets = sets || table.cell(r, 10) == kSetPackage;
    }
    if (emitted)
        return QStringLiteral("ОШИБКА!\r\nВ таблице присутствуют коды в статусе ЭМИТИРОВАН\r\nОни пока не "
                              "обработаны в базе ГИС МТ\r\nПодождите минуту и попробуйте снова");
    if (applied == n) {
        *allApplied = true;
        return QStringLiteral(
            "ВНИМАНИЕ!\r\nВсе коды единиц в таблице в статусе НАНЕСЕН\r\nВведите коды в оборот, "
            "потом сформируйте наборы!");
    }
    if (!other.isEmpty()) {
        QStringList words(other.begin(), other.end());
        // The words are sorted so the message does not depend on QSet order.
        words.sort();
        return QStringLiteral("ОШИБКА! В таблице найдены коды в статусе ") +
               words.join(QStringLiteral(", ")) + kCrlf +
               QStringLiteral("Удалите эти коды и попробуйте заново");
    }
    if (packed)
        return QStringLiteral("ОШИБКА!\r\nВ таблице найдены коды уже состоящие в наборе\r\nУдалите эти коды "
                              "и попробуйте заново");
    if (sets)
        return QStringLiteral("ОШИБКА!\r\nВ таблице с кодами товаров найдены коды наборов\r\nУдалите эти "
                              "коды и попробуйте заново");
    return {};
}

QByteArray setsAggregationBody(const QString& inn, const SetGrid& grid)
{
    // The body is assembled as text with jsonText quoting each value, so member order is exactly
    // as written here.
    QString b =
        QStringLiteral("{\"participantId\":") + jsonText(inn) + QStringLiteral(",\"aggregationUnits\":[");
    bool first = true;
    for (const SetRow& s : grid) {
        if (!s.isSet())
            continue;
        // Only rows still marked as sets become units. The first flag decides where commas go.
        b += first ? QStringLiteral("{") : QStringLiteral(",{");
        first = false;
        b += QStringLiteral("\"aggregationType\":\"SETS_AGGREGATION\"");
        const int filled = s.filled();
        // A set card that lists no set_gtins gives a set with no places; it has filled 0 and goes
        // out with only its type and serial number.
        if (filled > 0) {
            // Count and capacity are both the number of filled places.
            b += QStringLiteral(",\"aggregatedItemsCount\":") + QString::number(filled) +
                 QStringLiteral(",\"aggregationUnitCapacity\":") + QString::number(filled) +
                 QStringLiteral(",\"sntins\":[");
            bool firstItem = true;
            for (const QString& m : s.matched) {
                if (m.isEmpty())
                    continue;
                b += (firstItem ? QString() : QStringLiteral(",")) + jsonText(m.trimmed());
                firstItem = false;
            }
            b += QLatin1Char(']');
        }
        // The serial number is the set code without its key.
        b += QStringLiteral(",\"unitSerialNumber\":") + jsonText(s.code) + QLatin1Char('}');
    }
    b += QStringLiteral("]}");
    return b.toUtf8();
}

QByteArray packedSetsBody(const QString& inn, const QVector<Pack>& packs)
{
    // Unlike setsAggregationBody, the INN and the pack codes are trimmed here, while items go out
    // as they are.
    QString b = QStringLiteral("{\"participantId\":") + jsonText(inn.trimmed()) +
                QStringLiteral(",\"aggregationUnits\":[");
    for (qsizetype i = 0; i < packs.size(); ++i) {
        b += (i ? QStringLiteral(",") : QString()) + QStringLiteral("{\"unitSerialNumber\":") +
             jsonText(packs[i].code.trimmed()) +
             QStringLiteral(",\"aggregationType\":\"SETS_AGGREGATION\",\"sntins\":[");
        for (qsizetype j = 0; j < packs[i].items.size(); ++j)
            b += (j ? QStringLiteral(",") : QString()) + jsonText(packs[i].items[j]);
        b += QStringLiteral("]}");
    }
    b += QStringLiteral("]}");
    return b.toUtf8();
}

QByteArray setsXml(const QString& inn, const SetGrid& grid)
{
    // The INN goes into an XML attribute, hence the HTML escaping. Codes are wrapped by
    // gismt::cdataSection.
    QStringList l = {QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
                     QStringLiteral("<unit_pack action_id=\"30\" version=\"1\">"),
                     QStringLiteral("<organisation>"),
                     QStringLiteral("<id_info>"),
                     QStringLiteral("<LP_info LP_TIN=\"") + inn.toHtmlEscaped() + QStringLiteral("\"/>"),
                     QStringLiteral("</id_info>"),
                     QStringLiteral("</organisation>")};
    for (const SetRow& s : grid) {
        // Only complete sets: a pack_content without items would be refused as a whole.
        if (!s.isSet() || s.filled() == 0)
            continue;
        l << QStringLiteral("<pack_content>");
        l << QStringLiteral("<pack_code>") + gismt::cdataSection(s.code) + QStringLiteral("</pack_code>");
        for (const QString& m : s.matched)
            if (!m.isEmpty())
                l << QStringLiteral("      <cis>") + gismt::cdataSection(m) + QStringLiteral("</cis>");
        l << QStringLiteral("</pack_content>");
    }
    l << QStringLiteral("</unit_pack>");
    // Lines are joined with CR LF and the file ends with one.
    return (l.join(kCrlf) + kCrlf).toUtf8();
}

QString setsXmlName(const QString& inn, const QDate& today)
{
    // Built from the trimmed INN and the date in dd.MM.yyyy form.
    return QStringLiteral("Наборы ИНН") + inn.trimmed() + QLatin1Char('_') +
           today.toString(QStringLiteral("dd.MM.yyyy"));
}

QString setsXlsxName(const QString& inn)
{
    return QStringLiteral("Описание наборов Tarvenkol ИНН ") + inn.trimmed();
}

WriteResult saveSetsXlsx(const SetGrid& grid, const QString& path)
{
    const QVector<QStringList> rows = setGridRows(grid);
    // The worksheet is written inside the callback of writeXlsxAtomically. Its rows are those from
    // setGridRows, already padded to one width.
    return codes::writeXlsxAtomically(path, [&rows](lxw_workbook* wb) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Описание наборов");
        QVector<int> widths;
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                if (widths.size() <= c)
                    widths.resize(c + 1, 0);
                // Width is tracked per column in characters. Each cell passes through
                // codes::xlsxCellText before being written as UTF-8.
                widths[c] = std::max(widths[c], int(rows[r][c].size()));
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c),
                                       codes::xlsxCellText(rows[r][c]).toUtf8().constData(), nullptr);
            }
        // Columns as wide as their longest cell, as the grid sizes them.
        for (int c = 0; c < widths.size(); ++c)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(4, widths[c] + 2), nullptr);
    });
}

} // namespace circulation
