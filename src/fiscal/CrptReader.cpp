/*
 * Parses a cash-register export held in memory into a text report and the list of marking codes it
 * sells. parseCrpt checks the "CRPT" signature and the offset table, then hands each document's
 * byte range to Parser, which writes one padded line per TLV record into the report's ReportLines.
 * Parser::document reads one document's records, goes down into top-level structures through
 * structure and into nested ones through innerStructure, and productCode decodes tag 1162. A
 * structure that ends unbroken with a non-empty code adds one row to SoldCodes, and setDocument
 * then gives the document's date and number to every row added while that document was read.
 * readCrptFile only loads the file and passes its bytes on.
 */
#include "fiscal/CrptReader.h"

#include "codes/CodeTable.h"
#include "fiscal/CrptTags.h"
#include "fiscal/CrptValues.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace fiscal {

// Defined outside the anonymous namespace because the header declares both extern for use by other
// files.
const QString kNotExportMessage =
    QStringLiteral("Файл, который Вы пытаетесь открыть не является файлом выгрузки из ККТ");
const QString kStreamErrorPrefix = QStringLiteral("При работе с потоком произошла ошибка ");

namespace {

using namespace crpt;

constexpr int kCaptionWidth = 40;
// A streamed report is handed over in blocks of about this many characters.
constexpr qsizetype kFlushChars = 1 << 16;
// A table whose offsets keep failing is damaged as a whole: after this many unreadable
// documents in a row the rest of it is not read, so a small file cannot flood the report.
constexpr int kMaxBrokenInARow = 100;

// reportTree in CrptReport.cpp finds each document's heading by matching an equal 58-character
// rule, so the two must stay the same.
const QString kDocumentRule(58, QLatin1Char('='));
const QString kDashes = QStringLiteral("   ----------------------");
const QString kLevel1 = QStringLiteral("  | ");
const QString kLevel2 = QStringLiteral("  | | ");
// padFrom wraps this array with fromRawData without copying, so no width passed to it may be
// larger than 64; the widths used here are at most 42.
const QChar kSpaces[64] = {u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ',
                           u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ',
                           u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ',
                           u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ',
                           u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' '};

// A record with one of these tags is read as a top-level structure and becomes one Item; any other
// record at document level is printed as a single line.
bool isTopStructure(int tag)
{
    switch (tag) {
    case 1059:
    case 1084:
    case 1157:
    case 1158:
    case 1174:
    case 1194:
        return true;
    }
    return false;
}

// Tags read as structures nested inside a top-level structure; 1162 is decoded by productCode
// rather than as TLV records.
bool isInnerStructure(int tag)
{
    switch (tag) {
    case 1129:
    case 1130:
    case 1131:
    case 1132:
    case 1133:
    case 1145:
    case 1146:
    case 1162:
    case 1163:
    case 1223:
    case 1224:
    case 1232:
    case 1233:
        return true;
    }
    return false;
}

// An unknown type is formatted into *unknown and returned as a view of it, so the caller must keep
// *unknown alive while the result is used; 0 reads as not recognised.
QStringView productCodeType(quint64 type, QString* unknown)
{
    switch (type) {
    case 0x444D:
        return u"GS1 Data Matrix (44 4D)";
    case 0x4508:
        return u"EAN-8 или UPC-E (45 08)";
    case 0x450D:
        return u"EAN-13 или UPC-A (45 0D";
    case 0x490E:
        return u"ITF-14 (49 0E)";
    case 0x5246:
        return u"Меховые изделия (52 46)";
    case 0xC514:
        return u"ЕГАИС 2.0 PDF417 (C5 14)";
    case 0xC51E:
        return u"ЕГАИС 3.0 Data Matrix (C5 1E)";
    case 0:
        return u"Не распознан";
    }
    *unknown = QStringLiteral("Неизвестно (") + QString::number(type) + QLatin1Char(')');
    return *unknown;
}

// What one item (a top-level structure) says about the code sold.
struct Item
{
    QString code;
    QString name;
    QString price;
};

// value points into the parsed data, so it is valid only while that buffer lives.
struct Record
{
    int tag = 0;
    Bytes value;
};

class Parser
{
public:
    // Keeps references into the report's lines and codes: the report must outlive the parser.
    Parser(const uchar* data, CrptReport& report) : m_data(data), m_lines(report.lines), m_codes(report.codes)
    {
    }

    // Reads the document at [start, end) of the file; false when it could not be read at all.
    bool document(qsizetype start, qsizetype end);
    void error(const QString& what) { m_lines << QStringLiteral("ОШИБКА: ") + what; }

private:
    // Steps to the next record of [pos, end). False at the end, or when the record does not fit,
    // in which case the document is stopped with a line saying why (*broken set).
    // parent is the structure's tag, 0 for the document itself.
    bool next(qsizetype& pos, qsizetype end, int parent, Record* r, bool* broken);
    bool structure(int tag, Bytes v);
    bool innerStructure(int tag, Bytes v, Item& item);
    void productCode(Bytes v, Item& item);

    // Starts a line: prefix, then caption padded with blanks to width characters.
    QString& startLine(QStringView prefix, QStringView caption, int width)
    {
        // Only begins the line under construction: the caller appends the value and must call
        // endLine.
        QString& s = m_lines.text();
        s += prefix;
        const qsizetype at = s.size();
        s += caption;
        padFrom(s, at, width);
        return s;
    }
    // The heading line of a structure: prefix, then lead, caption, beforeTag and "tag)", the
    // part after the prefix padded to width characters.
    void heading(QStringView prefix, QStringView lead, int tag, QStringView beforeTag, int width)
    {
        QString& s = m_lines.text();
        s += prefix;
        const qsizetype at = s.size();
        s += lead;
        s += tagInfo(tag).caption;
        s += beforeTag;
        appendNumber(s, quint64(tag));
        s += QLatin1Char(')');
        padFrom(s, at, width);
        m_lines.endLine();
    }
    // Blanks after s[from..] until it is width characters long.
    static void padFrom(QString& s, qsizetype from, int width)
    {
        // Example: caption "Документ:" (9 characters) at width 39 gets 30 blanks; text already as
        // wide gets none.
        if (s.size() - from < width)
            s.append(QString::fromRawData(kSpaces, width - (s.size() - from)));
    }
    // The line of one record; *value gets its text when asked for, *valid whether it could be
    // decoded.
    void recordLine(int tag, Bytes v, QStringView prefix, QString* value = nullptr, bool* valid = nullptr);

    const uchar* m_data;
    ReportLines& m_lines;
    SoldCodes& m_codes;
};

void Parser::recordLine(int tag, Bytes v, QStringView prefix, QString* value, bool* valid)
{
    // Tags 1171 and 1225 are padded to 38 characters instead of 40.
    const int width = tag == 1171 || tag == 1225 ? 38 : kCaptionWidth;
    bool ok = true;
    qsizetype at = 0;
    // A translated caption takes precedence; its value is written by appendTranslated, which also
    // reports whether it decoded.
    if (const char16_t* caption = translatedCaption(tag)) {
        QString& s = startLine(prefix, QStringView(caption), width);
        at = s.size();
        ok = appendTranslated(s, tag, v);
    } else {
        const TagInfo* known = knownTag(tag);
        // For a tag not in the known table, tagInfo builds a caption; the copy in unknown keeps
        // the reference below valid.
        const TagInfo unknown = known ? TagInfo{} : tagInfo(tag);
        const TagInfo& info = known ? *known : unknown;
        QString& s = startLine(prefix, info.caption, width);
        at = s.size();
        appendValue(s, info.type, v);
        ok = fits(info.type, v.n);
    }
    if (value)
        *value = m_lines.text().sliced(at);
    if (valid)
        *valid = ok;
    m_lines.endLine();
}

bool Parser::next(qsizetype& pos, qsizetype end, int parent, Record* r, bool* broken)
{
    auto where = [parent] {
        return parent ? QStringLiteral("структуры ") + QString::number(parent) : QStringLiteral("документа");
    };
    *broken = false;
    // Reaching end exactly is the normal finish and leaves *broken false.
    if (pos >= end)
        return false;
    const qsizetype left = end - pos;
    if (left < 4) {
        error(QStringLiteral("запись TLV обрезана: в конце ") + where() + QStringLiteral(" осталось ") +
              QString::number(left) +
              QStringLiteral(" байт, меньше заголовка записи. Разбор документа остановлен"));
        *broken = true;
        return false;
    }
    const uchar* p = m_data + pos;
    // Header: tag and value length, two bytes each, little-endian.
    r->tag = int(littleEndian(p, 2));
    const qsizetype length = qsizetype(littleEndian(p + 2, 2));
    // Example: 10 bytes left and a stated length of 8 fail, because only 6 remain after the
    // header.
    if (length > left - 4) {
        error(QStringLiteral("тег ") + QString::number(r->tag) + QStringLiteral(": длина значения ") +
              QString::number(length) + QStringLiteral(" больше остатка ") + where() + QStringLiteral(" (") +
              QString::number(left - 4) + QStringLiteral(" байт). Разбор документа остановлен"));
        *broken = true;
        return false;
    }
    r->value = Bytes{p + 4, length};
    pos += 4 + length;
    return true;
}

bool Parser::document(qsizetype start, qsizetype end)
{
    const qsizetype size = end - start;
    // Fewer than 4 bytes cannot hold the type and length; parseCrpt reports the document as
    // skipped.
    if (size < 4)
        return false;
    const uchar* p = m_data + start;
    // Width 39 matches the offset reportTree cuts at to drop the padding after "Документ:".
    startLine({}, u"Документ:", 39) += documentTypeName(int(littleEndian(p, 2)));
    m_lines.endLine();
    // The length from the document header is only printed; the offset table alone bounds the
    // records.
    appendNumber(startLine({}, u"Длина документа:", kCaptionWidth), littleEndian(p + 2, 2));
    m_lines.endLine();

    // Codes get the date and number of their own document, wherever in it those tags stand.
    const qsizetype firstCode = m_codes.size();
    QString date, number;
    qsizetype pos = start + 4;
    Record r;
    bool broken = false;
    // Stops at the end of the range, on a broken record, or when a top-level structure fails.
    while (next(pos, end, 0, &r, &broken)) {
        if (isTopStructure(r.tag)) {
            if (!structure(r.tag, r.value))
                break;
            continue;
        }
        if (r.tag == 1012 || r.tag == 1040) {
            QString value;
            bool valid = false;
            recordLine(r.tag, r.value, {}, &value, &valid);
            // Only values that decoded are taken; the date keeps its first 10 characters.
            if (valid && r.tag == 1012)
                date = value.left(10);
            else if (valid)
                number = value;
        } else {
            recordLine(r.tag, r.value, {});
        }
    }
    // Called even when reading stopped early, so codes already collected still get their date and
    // number.
    m_codes.setDocument(firstCode, date, number);
    return true;
}

bool Parser::structure(int tag, Bytes v)
{
    // The heading is built from tagInfo's caption and the tag number, padded to 42 characters.
    heading({}, {}, tag, u"(тег ", 42);
    m_lines << kDashes;
    // next works with offsets into m_data, so the value's pointer is turned back into one.
    const qsizetype base = v.p - m_data;
    qsizetype pos = base;
    Record r;
    bool broken = false;
    Item item;
    while (next(pos, base + v.n, tag, &r, &broken)) {
        if (isInnerStructure(r.tag)) {
            if (!innerStructure(r.tag, r.value, item))
                return false;
            continue;
        }
        if (r.tag == 1030 || r.tag == 1079) {
            QString value;
            recordLine(r.tag, r.value, kLevel1, &value);
            (r.tag == 1030 ? item.name : item.price) = value.trimmed();
        } else {
            recordLine(r.tag, r.value, kLevel1);
            if (r.tag == 1305)
                item.code = codeText(r.value).trimmed();
        }
    }
    if (broken)
        return false; // an item cut short gives no code
    m_lines << kDashes;
    if (!item.code.isEmpty())
        m_codes.append(item.code, item.price, item.name);
    return true;
}

bool Parser::innerStructure(int tag, Bytes v, Item& item)
{
    // Nested structure headings are indented one level and padded to 39 characters.
    heading(kLevel1, u"| ", tag, u" (", 39);
    if (tag == 1162) {
        productCode(v, item);
        return true;
    }
    const qsizetype base = v.p - m_data;
    qsizetype pos = base;
    Record r;
    bool broken = false;
    while (next(pos, base + v.n, tag, &r, &broken)) {
        recordLine(r.tag, r.value, kLevel2);
        if (r.tag == 1305)
            item.code = codeText(r.value).trimmed();
    }
    // A broken nested record makes structure and then document stop.
    return !broken;
}

void Parser::productCode(Bytes v, Item& item)
{
    // The value needs 2 bytes of type and 6 of GTIN before the serial.
    if (v.n < 8) {
        startLine(kLevel2, u"Код товарной номенклатуры", kCaptionWidth) += notShown(ValueType::Structure, v);
        m_lines.endLine();
        return;
    }
    QString unknown;
    startLine(kLevel2, u"Код типа маркировки", kCaptionWidth) += productCodeType(bigEndian(v.p, 2), &unknown);
    m_lines.endLine();
    QString& s = startLine(kLevel2, u"Идентификатор продукта GTIN", kCaptionWidth);
    const qsizetype gtinAt = s.size();
    // The GTIN is the next 6 bytes read big-endian, printed with 14 as the width argument; a
    // longer number fails the size check below.
    appendNumber(s, bigEndian(v.p + 2, 6), 14);
    const QStringView gtin = QStringView(s).sliced(gtinAt);
    // Only a code of the full length (13-character serial) is taken into the table.
    QString code;
    if (gtin.size() == 14) {
        const Bytes serial{v.p + 8, v.n - 8};
        code.reserve(18 + serial.n);
        code += u"01";
        code += gtin;
        code += u"21";
        code += codeText(serial);
        // "01" + 14-digit GTIN + "21" + 13-character serial = 2 + 14 + 2 + 13 = 31.
        if (code.size() != 31)
            code.clear();
    }
    m_lines.endLine();
    // The serial is printed whether or not the code was taken.
    appendText(startLine(kLevel2, u"Код идентификации экземпляра", kCaptionWidth), Bytes{v.p + 8, v.n - 8});
    m_lines.endLine();
    if (!code.isEmpty())
        item.code = code;
}

} // namespace

CrptReport parseCrpt(QByteArrayView data, const ReportLines::Sink& sink)
{
    CrptReport report;
    report.lines.setSink(sink);
    const auto* d = reinterpret_cast<const uchar*>(data.data());
    const qsizetype size = data.size();
    if (size < 4 || std::memcmp(d, "CRPT", 4) != 0) {
        report.error = kNotExportMessage;
        return report;
    }
    if (size < 8) {
        report.error = kStreamErrorPrefix + QStringLiteral("чтения: файл кончается до числа документов");
        return report;
    }
    const quint64 count = littleEndian(d + 4, 4);
    // Offsets count from the end of the table. Example: count 3 gives 8 + 4 * 3 = 20. Kept in 64
    // bits so a large count cannot overflow.
    const quint64 dataStart = 8 + 4 * count;
    if (dataStart > quint64(size)) {
        report.error = kStreamErrorPrefix + QStringLiteral("чтения: таблица смещений (") +
                       QString::number(count) + QStringLiteral(" записей) выходит за конец файла");
        return report;
    }
    const quint64 dataSize = quint64(size) - dataStart;

    // A document that sells a code takes well over 64 bytes: a damaged count cannot make the
    // reservation larger than the file would fill.
    report.codes.reserveForDocuments(qsizetype(std::min<quint64>(count, dataSize / 64)));
    Parser parser(d, report);
    int brokenInARow = 0;
    // N offsets bound N - 1 documents, document k running from offset k to offset k + 1; counts of
    // 0 and 1 read no document.
    for (quint64 k = 0; k + 1 < count; ++k) {
        const quint64 from = littleEndian(d + 8 + 4 * k, 4);
        const quint64 to = littleEndian(d + 8 + 4 * (k + 1), 4);
        report.lines << QString() << kDocumentRule;
        const QString which = QStringLiteral("документ ") + QString::number(k + 1) + QStringLiteral(": ");
        bool read = false;
        if (to < from)
            parser.error(which + QStringLiteral("смещение конца ") + QString::number(to) +
                         QStringLiteral(" меньше смещения начала ") + QString::number(from) +
                         QStringLiteral(". Документ пропущен"));
        else if (to > dataSize)
            parser.error(which + QStringLiteral("смещения ") + QString::number(from) + QStringLiteral("–") +
                         QString::number(to) + QStringLiteral(" выходят за конец файла (данных ") +
                         QString::number(dataSize) + QStringLiteral(" байт). Документ пропущен"));
        else if (!parser.document(qsizetype(dataStart + from), qsizetype(dataStart + to)))
            parser.error(which + QStringLiteral("длина ") + QString::number(to - from) +
                         QStringLiteral(" байт меньше заголовка документа (4 байта). Документ пропущен"));
        else
            read = true;
        // With a sink the text goes out in blocks of about 64K characters instead of growing with
        // the whole report.
        if (sink && report.lines.chars() >= kFlushChars)
            report.lines.flush();
        brokenInARow = read ? 0 : brokenInARow + 1;
        // Breaks only when documents remain. Example: count 102 and the 100th failure at k = 99
        // leaves 102 - 99 - 2 = 1 unread.
        if (brokenInARow >= kMaxBrokenInARow && k + 2 < count) {
            parser.error(QStringLiteral("таблица смещений повреждена: ") + QString::number(kMaxBrokenInARow) +
                         QStringLiteral(" документов подряд не прочитаны, остальные ") +
                         QString::number(count - k - 2) + QStringLiteral(" не читаются"));
            break;
        }
    }
    // Hands over the last block; without a sink flush does nothing and the lines stay in the
    // report.
    report.lines.flush();
    // The returned report no longer holds the caller's sink.
    report.lines.setSink({});
    report.ok = true;
    return report;
}

CrptReport readCrptFile(const QString& path, const ReportLines::Sink& sink)
{
    QFile f(path);
    // Failing to open or to read gives a report with only error set and ok false.
    if (!f.open(QIODevice::ReadOnly)) {
        CrptReport r;
        r.error = kStreamErrorPrefix + f.errorString();
        return r;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        CrptReport r;
        r.error = kStreamErrorPrefix + f.errorString();
        return r;
    }
    return parseCrpt(bytes, sink);
}

} // namespace fiscal
