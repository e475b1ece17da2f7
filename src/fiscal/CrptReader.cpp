#include "fiscal/CrptReader.h"

#include "codes/CodeTable.h"
#include "core/Cp1251.h"
#include "fiscal/Cp866.h"
#include "fiscal/CrptTags.h"

#include <QFile>

#include <array>
#include <cstring>

namespace fiscal {

const QString kNotExportMessage =
    QStringLiteral("Файл, который Вы пытаетесь открыть не является файлом выгрузки из ККТ");
const QString kStreamErrorPrefix = QStringLiteral("При работе с потоком произошла ошибка ");

namespace {

constexpr int kCaptionWidth = 40;
// A streamed report is handed over in blocks of about this many characters.
constexpr qsizetype kFlushChars = 1 << 16;
// A table whose offsets keep failing is damaged as a whole: after this many unreadable
// documents in a row the rest of it is not read, so a small file cannot flood the report.
constexpr int kMaxBrokenInARow = 100;

const QString kDocumentRule(58, QLatin1Char('='));
const QString kDashes = QStringLiteral("   ----------------------");
const QString kLevel1 = QStringLiteral("  | ");
const QString kLevel2 = QStringLiteral("  | | ");
const QChar kSpaces[64] = {u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ',
                           u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ',
                           u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ',
                           u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ',
                           u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' '};

struct Bytes
{
    const uchar* p = nullptr;
    qsizetype n = 0;
};

quint64 littleEndian(const uchar* p, qsizetype n)
{
    quint64 v = 0;
    for (qsizetype i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

quint64 bigEndian(const uchar* p, qsizetype n)
{
    quint64 v = 0;
    for (qsizetype i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

QString hexBytes(Bytes v, qsizetype limit = -1)
{
    static const char digits[] = "0123456789ABCDEF";
    const qsizetype shown = limit >= 0 && v.n > limit ? limit : v.n;
    QString s;
    s.reserve(shown * 3 + 2);
    for (qsizetype i = 0; i < shown; ++i) {
        if (i)
            s += QLatin1Char(' ');
        s += QLatin1Char(digits[v.p[i] >> 4]);
        s += QLatin1Char(digits[v.p[i] & 15]);
    }
    if (shown < v.n)
        s += QStringLiteral(" …");
    return s;
}

// Text bytes as the program shows them: code page 866, control bytes as '?', and characters
// that the Windows code page cannot hold as '?' too, so the screen matches the saved file.
const std::array<QChar, 256>& textTable()
{
    static const std::array<QChar, 256> t = [] {
        std::array<QChar, 256> a;
        for (int b = 0; b < 256; ++b) {
            const QChar c = cp866::toUnicode(uchar(b));
            a[b] =
                b < 32 || (c != QLatin1Char('?') && cp1251::encode(QString(c)) == "?") ? QLatin1Char('?') : c;
        }
        return a;
    }();
    return t;
}

QString textValue(Bytes v)
{
    const std::array<QChar, 256>& t = textTable();
    qsizetype n = 0;
    while (n < v.n && v.p[n] != 0) // the value ends at its first zero byte
        ++n;
    QString s(n, Qt::Uninitialized);
    QChar* out = s.data();
    for (qsizetype i = 0; i < n; ++i)
        out[i] = t[v.p[i]];
    return s;
}

// A marking code taken into the table keeps its GS separators (shown as '?' in the report).
QString codeText(Bytes v)
{
    QString s = textValue(v);
    for (qsizetype i = 0; i < s.size(); ++i)
        if (v.p[i] == 0x1D)
            s[i] = QChar(0x1D);
    return s;
}

QString notShown(ValueType type, Bytes v)
{
    return QStringLiteral("(значение не показано: длина ") + QString::number(v.n) +
           QStringLiteral(" не подходит для типа ") + QLatin1Char(char(type)) +
           (v.n ? QStringLiteral("; ") + hexBytes(v, 16) : QString()) + QLatin1Char(')');
}

bool integerOf(Bytes v, quint64* out)
{
    if (v.n != 1 && v.n != 2 && v.n != 4)
        return false;
    *out = littleEndian(v.p, v.n);
    return true;
}

// Writes the last `width` decimal digits of value (zero-padded) ending just before `end`.
QChar* digitsBefore(QChar* end, quint64 value, int width)
{
    for (int i = 0; i < width; ++i, value /= 10)
        *--end = QLatin1Char(char('0' + value % 10));
    return end;
}

QString money(quint64 kopecks)
{
    // Formatted by hand: a large export has a million amounts.
    QChar buf[24];
    QChar* const end = buf + 24;
    QChar* p = digitsBefore(end, kopecks % 100, 2);
    *--p = QLatin1Char('.');
    quint64 rubles = kopecks / 100;
    do {
        *--p = QLatin1Char(char('0' + rubles % 10));
        rubles /= 10;
    } while (rubles);
    return QString(p, end - p);
}

QString decimal(quint64 value, int places)
{
    QString digits = QString::number(value);
    if (places == 0)
        return digits;
    if (digits.size() <= places)
        digits = digits.rightJustified(places + 1, QLatin1Char('0'));
    digits.insert(digits.size() - places, QLatin1Char('.'));
    return digits;
}

// "dd.MM.yyyy  hh:mm:ss" in UTC; the civil date from the day count by Hinnant's algorithm,
// which costs far less than a QDateTime for each of a million documents.
QString unixTime(quint64 seconds)
{
    const qint64 days = qint64(seconds / 86400);
    const int secs = int(seconds % 86400);
    const qint64 z = days + 719468;
    const qint64 era = z / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const qint64 year = yoe + era * 400 + (month <= 2);
    // A 32-bit time stays within four-digit years.
    QString s(20, QLatin1Char(' '));
    QChar* out = s.data();
    digitsBefore(out + 2, quint64(day), 2);
    out[2] = QLatin1Char('.');
    digitsBefore(out + 5, quint64(month), 2);
    out[5] = QLatin1Char('.');
    digitsBefore(out + 10, quint64(year), 4);
    digitsBefore(out + 14, quint64(secs / 3600), 2);
    out[14] = QLatin1Char(':');
    digitsBefore(out + 17, quint64(secs / 60 % 60), 2);
    out[17] = QLatin1Char(':');
    digitsBefore(out + 20, quint64(secs % 60), 2);
    return s;
}

QString valueByType(ValueType type, Bytes v)
{
    quint64 n = 0;
    switch (type) {
    case ValueType::Integer:
        return integerOf(v, &n) ? QString::number(n) : notShown(type, v);
    case ValueType::Money:
        return v.n >= 1 && v.n <= 5 ? money(littleEndian(v.p, v.n)) : notShown(type, v);
    case ValueType::Decimal:
        return v.n >= 2 && v.n <= 6 ? decimal(littleEndian(v.p + 1, v.n - 1), v.p[0]) : notShown(type, v);
    case ValueType::UnixTime:
        return v.n == 4 ? unixTime(littleEndian(v.p, 4)) : notShown(type, v);
    case ValueType::Text:
        return textValue(v);
    case ValueType::Structure:
        return hexBytes(v);
    }
    return QString();
}

QString pick(quint64 n, std::initializer_list<const char*> names, int first, const QString& other)
{
    if (n >= quint64(first) && n < quint64(first) + names.size())
        return QString::fromUtf8(names.begin()[n - first]);
    return other;
}

QString bitNames(quint64 n, std::initializer_list<const char*> names, const QString& separator,
                 bool afterEach)
{
    QString s;
    int bit = 0;
    for (const char* name : names) {
        if (n & (quint64(1) << bit)) {
            if (!s.isEmpty() && !afterEach)
                s += separator;
            s += QString::fromUtf8(name);
            if (afterEach)
                s += separator;
        }
        ++bit;
    }
    return s;
}

struct Line
{
    QString caption;
    QString value;
    int width = kCaptionWidth;
    bool valid = true; // the value could be decoded
    // Written straight into the report's buffer: a large export has millions of lines.
    void writeTo(ReportLines& lines, const QString& prefix = QString()) const
    {
        QString& s = lines.text();
        s += prefix;
        s += caption;
        if (caption.size() < width)
            s.append(QString::fromRawData(kSpaces, width - caption.size()));
        s += value;
        lines.endLine();
    }
};

const char* yesNoCaption(int tag)
{
    switch (tag) {
    case 1001:
        return "Торговый автомат (Тег 1001)";
    case 1002:
        return "Автономный режим (Тег 1002)";
    case 1056:
        return "Шифрование данных(Тег 1056)";
    case 1108:
        return "Только Интернет  (Тег 1108)";
    case 1109:
        return "ККТ для услуг    (Тег 1109)";
    case 1110:
        return "Только АС БСО    (Тег 1110)";
    case 1126:
        return "Проведение лотерей";
    case 1193:
        return "Проведение азартных игр";
    case 1207:
        return "Торговля подакцизными товарами";
    case 1221:
        return "Установлен в торговом автомате";
    }
    return nullptr;
}

// Tags whose numbers are shown in words. Returns false for every other tag.
bool translate(int tag, Bytes v, Line* line)
{
    if (tag == 1077) {
        line->caption = QStringLiteral("Фискальный признак документа");
        if (v.n >= 6)
            line->value = QString::number(bigEndian(v.p + 2, 4)).rightJustified(10, QLatin1Char('0'));
        else
            line->value = notShown(ValueType::Structure, v), line->valid = false;
        return true;
    }

    const char* yesNo = yesNoCaption(tag);
    const char* caption = yesNo;
    switch (tag) {
    case 1054:
        caption = "Признак расчета:";
        break;
    case 1055:
    case 1062:
        caption = "Системы налогообложения:";
        break;
    case 1057:
    case 1222:
        caption = "Признак агента (субагента):";
        break;
    case 1101:
        caption = "Код причины перерегистрации:";
        break;
    case 1173:
        caption = "Тип коррекции:";
        break;
    case 1189:
        caption = "Версия ФФД ККТ (Тег 1189)";
        break;
    case 1190:
        caption = "Версия ФФД ФН  (Тег 1190)";
        break;
    case 1209:
        caption = "Версия ФФД (Тег 1209)";
        break;
    case 1199:
        caption = "Cтавка НДС";
        break;
    case 1212:
        caption = "Признак предмета расчета";
        break;
    case 1214:
        caption = "Признак способа расчета";
        break;
    }
    if (!caption)
        return false;
    line->caption = QString::fromUtf8(caption);

    quint64 n = 0;
    if (!integerOf(v, &n)) {
        line->value = notShown(ValueType::Integer, v);
        line->valid = false;
        return true;
    }
    const QString number = QString::number(n);
    if (yesNo) {
        line->value = n == 0 ? QStringLiteral("0-Нет") : n == 1 ? QStringLiteral("1-Да") : QString();
        return true;
    }
    switch (tag) {
    case 1054:
        line->value = pick(n, {"Приход", "Возврат прихода", "Расход", "Возврат расхода"}, 1, number);
        break;
    case 1055:
    case 1062:
        line->value = QStringLiteral("0x") +
                      QString::number(n, 16).toUpper().rightJustified(2, QLatin1Char('0')) +
                      QStringLiteral("  ") +
                      bitNames(n,
                               {"Общая (ОСН)", "Упрощенная доход (6%)", "Упрощенная доход - расход (15%)",
                                "Единый налог на вмененный доход (ЕНВД)",
                                "Единый сельскохозяйственный налог (ЕСХН)", "Патент(ПСН)"},
                               QStringLiteral(", "), false);
        break;
    case 1057:
    case 1222:
        line->value = bitNames(n,
                               {"Банковский агент", "Банковский субагент", "Платежный агент",
                                "Платежный субагент", "Поверенный", "Комиссионер", "Другой агент"},
                               QStringLiteral(" "), true);
        break;
    case 1101:
        line->value = pick(
            n,
            {"Регистрация", "Замена ФН", "Смена ОФД", "Смена реквизитов пользователя", "Смена настроек ККТ"},
            0, QStringLiteral("Неизвестная причина"));
        break;
    case 1173:
        line->value = pick(n, {"Самостоятельно", "По предписанию"}, 0, number);
        break;
    case 1189:
    case 1190:
    case 1209:
        line->value = pick(n, {"1.0", "1.05", "1.1", "1.2"}, 1, QStringLiteral("Не известно"));
        break;
    case 1199:
        line->value = pick(n, {"НДС 20%", "НДС 10%", "НДС 20/120", "НДС 10/110", "НДС 0%", "Без НДС"}, 1,
                           QStringLiteral("Не известная ставка"));
        break;
    case 1212:
        if (n >= 30 && n <= 33)
            line->value = pick(n,
                               {"Подакцизный маркированный товар, без кода (АТНМ)",
                                "Подакцизный маркированный товар (АТМ)",
                                "Маркированный товар, без кода (ТНМ)", "Маркированный товар (ТМ)"},
                               30, QString());
        else
            line->value = pick(n,
                               {"Товар",
                                "Подакцизный товар",
                                "Работа",
                                "Услуга",
                                "Ставка азартной игры",
                                "Выигрыш азартной игры",
                                "Ставка лотереи",
                                "Выигрыш лотереи",
                                "Предоставление РИД",
                                "Платеж/ выплата",
                                "Агентское вознаграждение",
                                "Составной предмет расчета",
                                "Иной предмет расчета",
                                "Имущественное право",
                                "Внереализационный доход",
                                "Страховые взносы",
                                "Торговый сбор",
                                "Курортный сбор",
                                "Залог",
                                "Расход, уменьшающий доход",
                                "Взносы на пенсионное страхование ИП",
                                "Взносы на пенсионное страхование",
                                "Взносы на медицинское страхование ИП",
                                "Взносы на медицинское страхование",
                                "Взносы на социальное страхование ИП",
                                "Взносы на социальное страхование",
                                "Выдача ДС банковским агентом"},
                               1, QStringLiteral("Неизвестный предмет расчета"));
        break;
    case 1214:
        line->value = pick(n,
                           {"Предоплата 100%", "Частичная предоплата", "Аванс", "Полный расчет",
                            "Частичный расчет и кредит", "Передача в кредит", "Оплата кредита"},
                           1, number);
        break;
    }
    return true;
}

Line plainLine(int tag, Bytes v)
{
    Line line;
    if (tag == 1171 || tag == 1225)
        line.width = 38;
    if (translate(tag, v, &line))
        return line;
    const TagInfo info = tagInfo(tag);
    line.caption = info.caption;
    line.value = valueByType(info.type, v);
    switch (info.type) {
    case ValueType::Integer:
        line.valid = v.n == 1 || v.n == 2 || v.n == 4;
        break;
    case ValueType::Money:
        line.valid = v.n >= 1 && v.n <= 5;
        break;
    case ValueType::Decimal:
        line.valid = v.n >= 2 && v.n <= 6;
        break;
    case ValueType::UnixTime:
        line.valid = v.n == 4;
        break;
    default:
        break;
    }
    return line;
}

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

QString productCodeType(quint64 type)
{
    switch (type) {
    case 0x444D:
        return QStringLiteral("GS1 Data Matrix (44 4D)");
    case 0x4508:
        return QStringLiteral("EAN-8 или UPC-E (45 08)");
    case 0x450D:
        return QStringLiteral("EAN-13 или UPC-A (45 0D");
    case 0x490E:
        return QStringLiteral("ITF-14 (49 0E)");
    case 0x5246:
        return QStringLiteral("Меховые изделия (52 46)");
    case 0xC514:
        return QStringLiteral("ЕГАИС 2.0 PDF417 (C5 14)");
    case 0xC51E:
        return QStringLiteral("ЕГАИС 3.0 Data Matrix (C5 1E)");
    case 0:
        return QStringLiteral("Не распознан");
    }
    return QStringLiteral("Неизвестно (") + QString::number(type) + QLatin1Char(')');
}

// What one item (a top-level structure) says about the code sold.
struct Item
{
    QString code;
    QString name;
    QString price;
};

struct Record
{
    int tag = 0;
    Bytes value;
};

class Parser
{
public:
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

    const uchar* m_data;
    ReportLines& m_lines;
    SoldCodes& m_codes;
};

bool Parser::next(qsizetype& pos, qsizetype end, int parent, Record* r, bool* broken)
{
    auto where = [parent] {
        return parent ? QStringLiteral("структуры ") + QString::number(parent) : QStringLiteral("документа");
    };
    *broken = false;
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
    r->tag = int(littleEndian(p, 2));
    const qsizetype length = qsizetype(littleEndian(p + 2, 2));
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
    if (size < 4)
        return false;
    const uchar* p = m_data + start;
    m_lines << QStringLiteral("Документ:").leftJustified(39) + documentTypeName(int(littleEndian(p, 2)));
    m_lines << QStringLiteral("Длина документа:").leftJustified(kCaptionWidth) +
                   QString::number(littleEndian(p + 2, 2));

    // Codes get the date and number of their own document, wherever in it those tags stand.
    const qsizetype firstCode = m_codes.size();
    QString date, number;
    qsizetype pos = start + 4;
    Record r;
    bool broken = false;
    while (next(pos, end, 0, &r, &broken)) {
        if (isTopStructure(r.tag)) {
            if (!structure(r.tag, r.value))
                break;
            continue;
        }
        const Line line = plainLine(r.tag, r.value);
        line.writeTo(m_lines);
        if (r.tag == 1012 && line.valid)
            date = line.value.left(10);
        else if (r.tag == 1040 && line.valid)
            number = line.value;
    }
    m_codes.setDocument(firstCode, date, number);
    return true;
}

bool Parser::structure(int tag, Bytes v)
{
    const TagInfo info = tagInfo(tag);
    m_lines << (info.caption + QStringLiteral("(тег ") + QString::number(tag) + QLatin1Char(')'))
                   .leftJustified(42);
    m_lines << kDashes;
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
        const Line line = plainLine(r.tag, r.value);
        line.writeTo(m_lines, kLevel1);
        if (r.tag == 1030)
            item.name = line.value.trimmed();
        else if (r.tag == 1079)
            item.price = line.value.trimmed();
        else if (r.tag == 1305)
            item.code = codeText(r.value).trimmed();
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
    const TagInfo info = tagInfo(tag);
    m_lines << kLevel1 + (QStringLiteral("| ") + info.caption + QStringLiteral(" (") + QString::number(tag) +
                          QLatin1Char(')'))
                             .leftJustified(39);
    if (tag == 1162) {
        productCode(v, item);
        return true;
    }
    const qsizetype base = v.p - m_data;
    qsizetype pos = base;
    Record r;
    bool broken = false;
    while (next(pos, base + v.n, tag, &r, &broken)) {
        const Line line = plainLine(r.tag, r.value);
        line.writeTo(m_lines, kLevel2);
        if (r.tag == 1305)
            item.code = codeText(r.value).trimmed();
    }
    return !broken;
}

void Parser::productCode(Bytes v, Item& item)
{
    auto add = [this](const char* label, const QString& value) {
        m_lines << kLevel2 + QString::fromUtf8(label).leftJustified(kCaptionWidth) + value;
    };
    if (v.n < 8) {
        add("Код товарной номенклатуры", notShown(ValueType::Structure, v));
        return;
    }
    const QString gtin = QString::number(bigEndian(v.p + 2, 6)).rightJustified(14, QLatin1Char('0'));
    const QString serial = textValue(Bytes{v.p + 8, v.n - 8});
    add("Код типа маркировки", productCodeType(bigEndian(v.p, 2)));
    add("Идентификатор продукта GTIN", gtin);
    add("Код идентификации экземпляра", serial);
    // Only a code of the full length (13-character serial) is taken into the table.
    const QString code =
        QStringLiteral("01") + gtin + QStringLiteral("21") + codeText(Bytes{v.p + 8, v.n - 8});
    if (code.size() == 31 && code.startsWith(QLatin1String("01")) && code.mid(16, 2) == QLatin1String("21"))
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
    const quint64 dataStart = 8 + 4 * count;
    if (dataStart > quint64(size)) {
        report.error = kStreamErrorPrefix + QStringLiteral("чтения: таблица смещений (") +
                       QString::number(count) + QStringLiteral(" записей) выходит за конец файла");
        return report;
    }
    const quint64 dataSize = quint64(size) - dataStart;

    Parser parser(d, report);
    int brokenInARow = 0;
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
        if (sink && report.lines.chars() >= kFlushChars)
            report.lines.flush();
        brokenInARow = read ? 0 : brokenInARow + 1;
        if (brokenInARow >= kMaxBrokenInARow && k + 2 < count) {
            parser.error(QStringLiteral("таблица смещений повреждена: ") + QString::number(kMaxBrokenInARow) +
                         QStringLiteral(" документов подряд не прочитаны, остальные ") +
                         QString::number(count - k - 2) + QStringLiteral(" не читаются"));
            break;
        }
    }
    report.lines.flush();
    report.lines.setSink({});
    report.ok = true;
    return report;
}

CrptReport readCrptFile(const QString& path, const ReportLines::Sink& sink)
{
    QFile f(path);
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
