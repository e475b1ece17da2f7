// How the values of a fiscal document's records are shown in the export report.
#include "fiscal/CrptValues.h"

#include "core/Cp1251.h"
#include "fiscal/Cp866.h"

#include <array>

namespace fiscal::crpt {

// Each byte becomes two uppercase hex digits, with a space between bytes. For example, bytes 0A 1B
// FF with limit 2 give "0A 1B …".
QString hexBytes(Bytes v, qsizetype limit)
{
    static const char digits[] = "0123456789ABCDEF";
    // A negative limit shows every byte. With 20 bytes and limit 16, shown is 16 and " …" is
    // appended after the loop.
    const qsizetype shown = limit >= 0 && v.n > limit ? limit : v.n;
    QString s;
    s.reserve(shown * 3 + 2);
    for (qsizetype i = 0; i < shown; ++i) {
        if (i)
            s += QLatin1Char(' ');
        // The high nibble comes first: byte 0xA7 gives 'A' then '7'.
        s += QLatin1Char(digits[v.p[i] >> 4]);
        s += QLatin1Char(digits[v.p[i] & 15]);
    }
    if (shown < v.n)
        s += QStringLiteral(" …");
    return s;
}

// Text bytes as the program shows them: code page 866, control bytes as '?', and characters
// that the Windows code page cannot hold as '?' too, so the screen matches the saved file.
static const std::array<QChar, 256>& textTable()
{
    // The table is built once, on the first call, as a function-local static. Each byte goes
    // through code page 866; bytes below 32, and characters that cp1251::encode turns into "?",
    // become '?'. A byte that already decodes to '?' keeps it without the encoding check.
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

// Value formatting writes straight into the report's text: a large export has millions of lines,
// and a string per value would cost an allocation each.

// Text bytes as the program shows them, up to the first zero byte.
void appendText(QString& out, Bytes v)
{
    // The value is cut at its first zero byte, so bytes 41 42 00 43 give two characters. Each
    // remaining byte becomes one QChar through the table.
    const std::array<QChar, 256>& t = textTable();
    qsizetype n = 0;
    while (n < v.n && v.p[n] != 0) // the value ends at its first zero byte
        ++n;
    // The string grows once and its buffer is written directly, avoiding an append per character.
    const qsizetype at = out.size();
    out.resize(at + n);
    QChar* o = out.data() + at;
    for (qsizetype i = 0; i < n; ++i)
        o[i] = t[v.p[i]];
}

// The same text as appendText, returned as a new string.
QString textValue(Bytes v)
{
    QString s;
    appendText(s, v);
    return s;
}

// A marking code taken into the table keeps its GS separators (shown as '?' in the report).
QString codeText(Bytes v)
{
    // appendText gives one QChar per byte up to the first zero byte, so s[i] matches v.p[i]. A GS
    // byte (0x1D), which the table turned into '?' because it is below 32, is written back as
    // U+001D.
    QString s = textValue(v);
    for (qsizetype i = 0; i < s.size(); ++i)
        if (v.p[i] == 0x1D)
            s[i] = QChar(0x1D);
    return s;
}

// For example, an Integer with bytes 01 02 03 gives "(значение не показано: длина 3 не подходит
// для типа I; 01 02 03)". An empty value has no hex part, and at most 16 bytes are shown.
QString notShown(ValueType type, Bytes v)
{
    return QStringLiteral("(значение не показано: длина ") + QString::number(v.n) +
           QStringLiteral(" не подходит для типа ") + QLatin1Char(char(type)) +
           (v.n ? QStringLiteral("; ") + hexBytes(v, 16) : QString()) + QLatin1Char(')');
}

// Accepts only the lengths fits allows for Integer (1, 2 or 4) and reads them little-endian.
static bool integerOf(Bytes v, quint64* out)
{
    if (v.n != 1 && v.n != 2 && v.n != 4)
        return false;
    *out = littleEndian(v.p, v.n);
    return true;
}

// Writes the last `width` decimal digits of value (zero-padded) ending just before `end`.
static QChar* digitsBefore(QChar* end, quint64 value, int width)
{
    // Digits are written from right to left, exactly width of them, so higher digits are dropped:
    // value 2024 with width 2 writes "24". Returns the position of the first written digit.
    for (int i = 0; i < width; ++i, value /= 10)
        *--end = QLatin1Char(char('0' + value % 10));
    return end;
}

// The decimal digits of value, at least `width` of them (zero-padded).
void appendNumber(QString& out, quint64 value, int width)
{
    // The digits are built backwards from the end of the buffer. The do-while writes at least one
    // digit, so 0 gives "0".
    QChar buf[24];
    QChar* const end = buf + 24;
    QChar* p = end;
    do {
        *--p = QLatin1Char(char('0' + value % 10));
        value /= 10;
    } while (value);
    // Zeros are added on the left until width is reached: value 7 with width 2 gives "07".
    while (end - p < width)
        *--p = QLatin1Char('0');
    out.append(p, end - p);
}

static void appendMoney(QString& out, quint64 kopecks)
{
    // For example, kopecks 12345 give "123.45" and 5 give "0.05"; the two-digit width keeps the
    // leading zero of the fraction.
    appendNumber(out, kopecks / 100);
    out += QLatin1Char('.');
    appendNumber(out, kopecks % 100, 2);
}

// places comes from the value's first byte. For value 12345 with places 2: "12345" becomes
// "123.45".
static QString decimal(quint64 value, int places)
{
    QString digits = QString::number(value);
    if (places == 0)
        return digits;
    // When there are no more digits than places, zeros are added on the left to leave one integer
    // digit: value 5 with places 3 goes "5", then "0005", then "0.005".
    if (digits.size() <= places)
        digits = digits.rightJustified(places + 1, QLatin1Char('0'));
    digits.insert(digits.size() - places, QLatin1Char('.'));
    return digits;
}

// "dd.MM.yyyy  hh:mm:ss" in UTC; the civil date from the day count by Hinnant's algorithm,
// which costs far less than a QDateTime for each of a million documents.
static void appendUnixTime(QString& s, quint64 seconds)
{
    // For example, 0 seconds: days 0, z 719468 (days from 0000-03-01 to 1970-01-01), era 4, doe
    // 135080, yoe 369, doy 306, mp 10, giving day 1, month 1 and year 369 + 1600 + 1 = 1970.
    const qint64 days = qint64(seconds / 86400);
    const int secs = int(seconds % 86400);
    // The count is taken from a year that starts on 1 March; era is a 400-year cycle of 146097
    // days, yoe the year within it (0..399) and doy the day counted from March.
    const qint64 z = days + 719468;
    const qint64 era = z / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    // mp counts months from March (0..11). January and February (mp 10 and 11) belong to the next
    // civil year, hence the (month <= 2) added to the year.
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const qint64 year = yoe + era * 400 + (month <= 2);
    // A 32-bit time stays within four-digit years.
    const qsizetype at = s.size();
    // Twenty characters filled with spaces: "dd.MM.yyyy" takes 10, positions 10 and 11 stay as two
    // spaces, and "hh:mm:ss" takes 12..19.
    s.resize(at + 20, QLatin1Char(' '));
    QChar* out = s.data() + at;
    digitsBefore(out + 2, quint64(day), 2);
    out[2] = QLatin1Char('.');
    digitsBefore(out + 5, quint64(month), 2);
    out[5] = QLatin1Char('.');
    digitsBefore(out + 10, quint64(year), 4);
    // For example, 86399 seconds give hours 23, minutes 59 and seconds 59, so the text is
    // "01.01.1970  23:59:59".
    digitsBefore(out + 14, quint64(secs / 3600), 2);
    out[14] = QLatin1Char(':');
    digitsBefore(out + 17, quint64(secs / 60 % 60), 2);
    out[17] = QLatin1Char(':');
    digitsBefore(out + 20, quint64(secs % 60), 2);
}

// Whether a value of the type has a length it can be shown with.
bool fits(ValueType type, qsizetype n)
{
    // Decimal needs one point byte plus 1 to 5 value bytes, hence the range 2..6.
    switch (type) {
    case ValueType::Integer:
        return n == 1 || n == 2 || n == 4;
    case ValueType::Money:
        return n >= 1 && n <= 5;
    case ValueType::Decimal:
        return n >= 2 && n <= 6;
    case ValueType::UnixTime:
        return n == 4;
    case ValueType::Text:
    // Text and Structure accept any length, including zero.
    case ValueType::Structure:
        return true;
    }
    // Reached only by a value outside the enumerators.
    return true;
}

// Dispatches on the type once the length fits; a value whose length does not fit gets the notShown
// text instead.
void appendValue(QString& out, ValueType type, Bytes v)
{
    if (!fits(type, v.n)) {
        out += notShown(type, v);
        return;
    }
    switch (type) {
    case ValueType::Integer:
        appendNumber(out, littleEndian(v.p, v.n));
        return;
    case ValueType::Money:
        appendMoney(out, littleEndian(v.p, v.n));
        return;
    case ValueType::Decimal:
        // The first byte gives the places and the rest is the little-endian value. For example,
        // bytes 02 39 30 give 0x3039 = 12345 with 2 places, shown as "123.45".
        out += decimal(littleEndian(v.p + 1, v.n - 1), v.p[0]);
        return;
    case ValueType::UnixTime:
        // The date is shown in UTC, with no time-zone shift.
        appendUnixTime(out, littleEndian(v.p, 4));
        return;
    case ValueType::Text:
        appendText(out, v);
        return;
    case ValueType::Structure:
        // A structure is shown as hex of every byte, with no limit.
        out += hexBytes(v);
        return;
    }
}

// names[k] stands for the number first + k, and any number outside the list appends other. For tag
// 1054, 2 gives "Возврат прихода" while 7 gives "7".
static void pick(QString& out, quint64 n, std::initializer_list<const char16_t*> names, int first,
                 QStringView other)
{
    if (n >= quint64(first) && n < quint64(first) + names.size())
        out += QStringView(names.begin()[n - first]);
    else
        out += other;
}

// Bit k of n selects the k-th name; bits beyond the list are ignored. With afterEach the separator
// follows every name, including the last; otherwise it goes only between names.
static void bitNames(QString& out, quint64 n, std::initializer_list<const char16_t*> names,
                     QStringView separator, bool afterEach)
{
    bool any = false;
    int bit = 0;
    for (const char16_t* name : names) {
        if (n & (quint64(1) << bit)) {
            // For example, n = 5 with the tax-system list gives "Общая (ОСН), Упрощенная доход -
            // расход (15%)".
            if (any && !afterEach)
                out += separator;
            out += QStringView(name);
            if (afterEach)
                out += separator;
            any = true;
        }
        ++bit;
    }
}

// A non-null caption here is what makes appendTranslated show a tag as 0-Нет/1-Да.
static const char16_t* yesNoCaption(int tag)
{
    switch (tag) {
    case 1001:
        return u"Торговый автомат (Тег 1001)";
    case 1002:
        return u"Автономный режим (Тег 1002)";
    case 1056:
        return u"Шифрование данных(Тег 1056)";
    case 1108:
        return u"Только Интернет  (Тег 1108)";
    case 1109:
        return u"ККТ для услуг    (Тег 1109)";
    case 1110:
        return u"Только АС БСО    (Тег 1110)";
    case 1126:
        return u"Проведение лотерей";
    case 1193:
        return u"Проведение азартных игр";
    case 1207:
        return u"Торговля подакцизными товарами";
    case 1221:
        return u"Установлен в торговом автомате";
    }
    return nullptr;
}

// The caption of a tag whose numbers are shown in words; nullptr for every other tag.
const char16_t* translatedCaption(int tag)
{
    // Tags missing from this switch fall through to the yes/no captions, so the translated tags
    // are both sets together.
    switch (tag) {
    case 1077:
        return u"Фискальный признак документа";
    case 1054:
        return u"Признак расчета:";
    case 1055:
    case 1062:
        return u"Системы налогообложения:";
    case 1057:
    case 1222:
        return u"Признак агента (субагента):";
    case 1101:
        return u"Код причины перерегистрации:";
    case 1173:
        return u"Тип коррекции:";
    case 1189:
        return u"Версия ФФД ККТ (Тег 1189)";
    case 1190:
        return u"Версия ФФД ФН  (Тег 1190)";
    case 1209:
        return u"Версия ФФД (Тег 1209)";
    case 1199:
        return u"Cтавка НДС";
    case 1212:
        return u"Признак предмета расчета";
    case 1214:
        return u"Признак способа расчета";
    }
    return yesNoCaption(tag);
}

// The value of a tag with a translated caption in words; false when it could not be decoded.
bool appendTranslated(QString& out, int tag, Bytes v)
{
    // Tag 1077 needs at least 6 bytes; the first two are skipped, and bytes 2..5 are read
    // big-endian.
    if (tag == 1077) {
        if (v.n < 6) {
            out += notShown(ValueType::Structure, v);
            return false;
        }
        // Ten digits with zero padding: bytes xx xx 00 00 30 39 give "0000012345".
        appendNumber(out, bigEndian(v.p + 2, 4), 10);
        return true;
    }
    quint64 n = 0;
    if (!integerOf(v, &n)) {
        out += notShown(ValueType::Integer, v);
        return false;
    }
    // A yes/no flag shows 0 as "0-Нет" and 1 as "1-Да"; any other value appends nothing but still
    // counts as decoded.
    if (yesNoCaption(tag)) {
        if (n <= 1)
            out += n == 0 ? u"0-Нет" : u"1-Да";
        return true;
    }
    // The plain number is the fallback shown for tags 1054, 1173 and 1214.
    const QString number = QString::number(n);
    switch (tag) {
    case 1054:
        pick(out, n, {u"Приход", u"Возврат прихода", u"Расход", u"Возврат расхода"}, 1, number);
        break;
    case 1055:
    case 1062:
        // The mask comes first as at least two uppercase hex digits and two spaces, so n = 5
        // starts "0x05  ".
        out += QStringLiteral("0x") + QString::number(n, 16).toUpper().rightJustified(2, QLatin1Char('0')) +
               QStringLiteral("  ");
        bitNames(out, n,
                 {u"Общая (ОСН)", u"Упрощенная доход (6%)", u"Упрощенная доход - расход (15%)",
                  u"Единый налог на вмененный доход (ЕНВД)", u"Единый сельскохозяйственный налог (ЕСХН)",
                  u"Патент(ПСН)"},
                 u", ", false);
        break;
    case 1057:
    case 1222:
        // Agent names are each followed by a space, so the text ends with one.
        bitNames(out, n,
                 {u"Банковский агент", u"Банковский субагент", u"Платежный агент", u"Платежный субагент",
                  u"Поверенный", u"Комиссионер", u"Другой агент"},
                 u" ", true);
        break;
    case 1101:
        pick(out, n,
             {u"Регистрация", u"Замена ФН", u"Смена ОФД", u"Смена реквизитов пользователя",
              u"Смена настроек ККТ"},
             0, u"Неизвестная причина");
        break;
    case 1173:
        pick(out, n, {u"Самостоятельно", u"По предписанию"}, 0, number);
        break;
    case 1189:
    case 1190:
    case 1209:
        // Numbers 1..4 give "1.0", "1.05", "1.1" and "1.2"; others give "Не известно".
        pick(out, n, {u"1.0", u"1.05", u"1.1", u"1.2"}, 1, u"Не известно");
        break;
    case 1199:
        pick(out, n, {u"НДС 20%", u"НДС 10%", u"НДС 20/120", u"НДС 10/110", u"НДС 0%", u"Без НДС"}, 1,
             u"Не известная ставка");
        break;
    case 1212:
        // Numbers 30..33 use the marked-goods list, 1..27 the general one, and anything else gives
        // "Неизвестный предмет расчета". A tag that matches no case appends nothing and still
        // returns true.
        if (n >= 30 && n <= 33)
            pick(out, n,
                 {u"Подакцизный маркированный товар, без кода (АТНМ)",
                  u"Подакцизный маркированный товар (АТМ)", u"Маркированный товар, без кода (ТНМ)",
                  u"Маркированный товар (ТМ)"},
                 30, {});
        else
            pick(out, n,
                 {u"Товар",
                  u"Подакцизный товар",
                  u"Работа",
                  u"Услуга",
                  u"Ставка азартной игры",
                  u"Выигрыш азартной игры",
                  u"Ставка лотереи",
                  u"Выигрыш лотереи",
                  u"Предоставление РИД",
                  u"Платеж/ выплата",
                  u"Агентское вознаграждение",
                  u"Составной предмет расчета",
                  u"Иной предмет расчета",
                  u"Имущественное право",
                  u"Внереализационный доход",
                  u"Страховые взносы",
                  u"Торговый сбор",
                  u"Курортный сбор",
                  u"Залог",
                  u"Расход, уменьшающий доход",
                  u"Взносы на пенсионное страхование ИП",
                  u"Взносы на пенсионное страхование",
                  u"Взносы на медицинское страхование ИП",
                  u"Взносы на медицинское страхование",
                  u"Взносы на социальное страхование ИП",
                  u"Взносы на социальное страхование",
                  u"Выдача ДС банковским агентом"},
                 1, u"Неизвестный предмет расчета");
        break;
    case 1214:
        pick(out, n,
             {u"Предоплата 100%", u"Частичная предоплата", u"Аванс", u"Полный расчет",
              u"Частичный расчет и кредит", u"Передача в кредит", u"Оплата кредита"},
             1, number);
        break;
    }
    return true;
}

} // namespace fiscal::crpt
