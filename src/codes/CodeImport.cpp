#include "codes/CodeImport.h"

#include "codes/CodeRules.h"
#include "codes/CodeTable.h"
#include "core/Cp1251.h"

#include <QFile>
#include <QHash>
#include <QStringConverter>

#include <algorithm>

namespace codes {

const QString kCodeFilesTitle = QStringLiteral("Файл с кодами маркировки");
const QString kCodeFilesFilter = QStringLiteral("Файлы полученные из кабинета ЧЗ (*.csv, *.txt)|*.csv;*.txt|"
                                                "Файлы полученные из Контур.Маркировка (*.csv)|*.csv|"
                                                "Файлы полученные из Платформа.ОФД (*.csv)|*.csv|"
                                                "Коды из документов \"Честного знака\" или УПД (*.xml)|*.xml|"
                                                "Коды, сохраненные из Excel (*.csv, *.txt)|*.csv;*.txt");
const QString kXlsxTitle = QStringLiteral("Выбор файла с данными кодов маркировки");
const QString kXlsxFilter = QStringLiteral("Файл с данными Excel(*.xlsx)|*.xlsx");
const QString kPdfTitle = QStringLiteral("Импорт кодов из pdf");
const QString kPdfFilter = QStringLiteral("PDF файлы (*.pdf)|*.pdf");
const QString kTsdTitle = QStringLiteral("Файл выгрузки из ТСД");
const QString kTsdFilter = QStringLiteral("Файлы выгрузки из ТСД|*.*");
const QString kRequisitesTitle = QStringLiteral("Файл с дополнительными параметрами этикетки");
const QString kRequisitesFilter = QStringLiteral("Файлы формата Exel (*.csv)|*.csv");
const QString kLoadedFileCaption = QStringLiteral("Загружен файл: ");

const QString kMsgCodeFileUnreadable = QStringLiteral("Не удалось открыть файл с кодами маркировки");
const QString kMsgAccountEmpty = QStringLiteral("В выбранной Вами выгрузке отсутствуют коды маркировки");
const QString kMsgXlsxUnreadable = QStringLiteral("Ошибка! Не удалось открыть таблицу excel");
const QString kMsgPdfUnreadable = QStringLiteral("Ошибка! Не удалось открыть файл pdf");
const QString kMsgCsvNotCreated = QStringLiteral("Ошибка создания файла csv");
const QString kMsgTsdUnreadable = QStringLiteral("Не удалось открыть файл выгрузки из ТСД");
const QString kMsgRequisitesUnreadable = QStringLiteral("Ошибка доступа к файлу");

namespace {

const QString kNameHeader = QStringLiteral("Наименование (Pr3)");
const QString kGtinHeader = QStringLiteral("Код товара (GTIN)");
// Longer than any record of a code file; such a line means the file is not one.
constexpr int kMaxLineLength = 1 << 20;
constexpr int kAccountColumns = 30;
constexpr int kMaxRequisiteColumns = 100;

QStringList fiveColumnHeaders()
{
    return CodeTable::kDefaultHeaders + QStringList{kNameHeader, kGtinHeader};
}

ImportedTable threeColumns()
{
    ImportedTable t;
    t.ok = true;
    t.headers = CodeTable::kDefaultHeaders;
    t.widths = CodeTable::kDefaultWidths;
    return t;
}

ImportedTable fiveColumns()
{
    ImportedTable t = threeColumns();
    t.headers = fiveColumnHeaders();
    t.widths << 64 << 64;
    return t;
}

QString withoutTrailingQuote(QString s)
{
    if (s.endsWith(QLatin1Char('"')))
        s.chop(1);
    return s;
}

bool keyTooNarrow(const QVector<QStringList>& rows)
{
    // Shorter than 50 pixels in the table's monospace font: at most four characters.
    for (const QStringList& r : rows)
        if (r.value(CodeTable::Key).size() > 4)
            return false;
    return true;
}

void removeTrailingEmptyRows(QVector<QStringList>& rows)
{
    auto empty = [](const QStringList& r) {
        return std::all_of(r.begin() + std::min<qsizetype>(1, r.size()), r.end(),
                           [](const QString& c) { return c.isEmpty(); });
    };
    while (!rows.isEmpty() && empty(rows.last()))
        rows.removeLast();
}

QString dateDmy(const QString& iso)
{
    if (iso.size() < 10)
        return {};
    return iso.mid(8, 2) + QLatin1Char('.') + iso.mid(5, 2) + QLatin1Char('.') + iso.left(4);
}

QString priceRub(const QString& kopecks)
{
    if (kopecks.isEmpty() || kopecks == QLatin1String("0"))
        return kopecks;
    bool ok = false;
    const double v = kopecks.trimmed().toDouble(&ok);
    return QString::asprintf("%.2f", ok ? v / 100.0 : 0.0);
}

QString wordWithCode(const QString& word, const QString& code)
{
    return word + code + QLatin1Char(')');
}

} // namespace

QString pdfPatienceMessage(qint64 fileSize)
{
    if (fileSize <= 5000000)
        return {};
    return QStringLiteral("Наберитесь терпения. Обработка pdf файла займет приблизительно ") +
           QString::number(fileSize / 100000) + QStringLiteral(" секунд");
}

QString tailSeparatorMessage(const QString& rowList)
{
    return QStringLiteral("В кодах маркировки ") + rowList + QStringLiteral(" обнаружены ошибки") +
           QStringLiteral("\r\nУдалите эти коды или устраните ошибки");
}

bool isUtf8(const QByteArray& bytes)
{
    // A plain validator: large files are checked without decoding them.
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

QString decodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return isUtf8(bytes) ? QString::fromUtf8(bytes) : cp1251::decode(bytes);
}

QStringList splitTextLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QList<QByteArray> splitLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == '\r' || p[i] == '\n') {
            lines.append(QByteArray(p + start, i - start));
            if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(QByteArray(p + start, n - start));
    return lines;
}

QStringList parseCsvRecord(const QString& line)
{
    QStringList fields;
    const QChar* p = line.constData();
    const qsizetype n = line.size();
    qsizetype i = 0;
    for (;;) {
        if (i < n && p[i] == QLatin1Char('"')) {
            // Quoted: up to the closing quote, a doubled quote standing for one; text after the
            // closing quote up to the comma belongs to the field too.
            QString field;
            ++i;
            for (;;) {
                const qsizetype q = line.indexOf(QLatin1Char('"'), i);
                if (q < 0) {
                    field += QStringView(p + i, n - i);
                    i = n;
                    break;
                }
                field += QStringView(p + i, q - i);
                i = q + 1;
                if (i < n && p[i] == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                    continue;
                }
                break;
            }
            qsizetype comma = line.indexOf(QLatin1Char(','), i);
            if (comma < 0)
                comma = n;
            if (comma > i)
                field += QStringView(p + i, comma - i).toString().remove(QLatin1Char('"'));
            fields << field;
            i = comma;
        } else {
            qsizetype comma = line.indexOf(QLatin1Char(','), i);
            if (comma < 0)
                comma = n;
            QStringView raw(p + i, comma - i);
            fields << (raw.contains(QLatin1Char('"')) ? raw.toString().remove(QLatin1Char('"'))
                                                      : raw.toString());
            i = comma;
        }
        if (i >= n)
            break;
        ++i; // the comma
        if (i == n) {
            fields << QString();
            break;
        }
    }
    return fields;
}

QVector<CodeFile> readCodeFiles(const QStringList& paths)
{
    QVector<CodeFile> files;
    for (const QString& path : paths) {
        CodeFile f;
        f.path = path;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            f.readOk = false;
        } else {
            f.bytes = file.readAll();
            f.readOk = file.error() == QFileDevice::NoError;
        }
        files << f;
    }
    return files;
}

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

ImportedTable importAccountExport(const QList<QByteArray>& lines, const Progress& progress)
{
    static const QMap<int, QString> headerTexts = {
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
    ImportedTable t;
    t.ok = true;
    t.kind = QStringLiteral("TACK");
    t.productGroup = lines.isEmpty() ? -1 : accountExportGroup(lines.first());
    t.headers = QStringList(kAccountColumns);
    t.headers[0] = CodeTable::kDefaultHeaders[0];
    t.widths = QVector<int>(kAccountColumns, 64);
    const int total = int(lines.size());
    t.rows.reserve(std::max(0, total - 2));
    for (int i = 2; i < total; ++i) {
        QStringList fields = parseCsvRecord(QString::fromUtf8(lines[i]));
        QStringList row;
        row.reserve(kAccountColumns);
        row << QString();
        for (int c = 0; c < fields.size() && c + 1 < kAccountColumns; ++c)
            row << fields[c];
        row.resize(kAccountColumns);
        t.rows << std::move(row);
        if (progress && (i - 1) % 1000 == 0)
            progress(i - 1, total - 2);
    }
    if (t.rows.size() > 1 &&
        t.rows[1][CodeTable::Id] == QStringLiteral("5: Коды маркировки по критериям отбора не найдены")) {
        ImportedTable empty = ImportedTable::failure(kMsgAccountEmpty, true);
        empty.kind = t.kind;
        empty.productGroup = t.productGroup;
        return empty;
    }
    for (QStringList& r : t.rows) {
        r[5] = priceRub(r[5]);
        for (int c : {14, 15, 22, 23})
            r[c] = dateDmy(r[c]);
        r[16] = accountStatusWord(r[16]);
        if (!r[18].isEmpty())
            r[18] = emissionKindWord(r[18]);
        if (!r[20].isEmpty())
            r[20] = packageKindWord(r[20]);
    }
    // Headers only above the columns that stay visible, that is, hold some text.
    for (auto it = headerTexts.constBegin(); it != headerTexts.constEnd(); ++it) {
        const int c = it.key();
        const bool used = std::any_of(t.rows.cbegin(), t.rows.cend(),
                                      [c](const QStringList& r) { return !r[c].isEmpty(); });
        if (used)
            t.headers[c] = it.value();
    }
    t.minWidths = {{20, 70}, {22, 110}, {23, 100}, {25, 100}};
    if (progress)
        progress(total - 2, total - 2);
    return t;
}

TextDialect detectDialect(const QStringList& lines)
{
    const QString* longest = nullptr;
    for (const QString& l : lines)
        if (!longest || l.size() > longest->size())
            longest = &l;
    if (!longest)
        return TextDialect::Plain;
    const int tabs = int(longest->count(QLatin1Char('\t')));
    const int subst = int(longest->count(QLatin1String("\\u001d"), Qt::CaseInsensitive));
    if (tabs == 2 && subst == 2)
        return TextDialect::OneC;
    if (tabs == 2)
        return TextDialect::Kontur;
    return TextDialect::Plain;
}

ImportedTable importPlainList(const QStringList& lines, const QString& participantInn)
{
    ImportedTable t = threeColumns();
    t.rows.reserve(lines.size());
    for (const QString& l : lines) {
        const SplitCode c = splitFileCode(replaceGsSubstitutes(l), participantInn, SplitSource::File);
        t.rows << QStringList{QString(), c.id, c.key};
    }
    return t;
}

namespace {

// Code, GTIN and product name of a tab-separated line; the code is split 31 + rest.
QStringList tabbedRow(const QString& line, int keyLength)
{
    const qsizetype tab1 = line.indexOf(QLatin1Char('\t'));
    const QString code = tab1 < 0 ? line : line.left(tab1);
    QString gtin, name;
    if (tab1 >= 0) {
        const qsizetype tab2 = line.indexOf(QLatin1Char('\t'), tab1 + 1);
        gtin = tab2 < 0 ? line.mid(tab1 + 1) : line.mid(tab1 + 1, tab2 - tab1 - 1);
        if (tab2 >= 0)
            name = line.mid(tab2 + 1);
    }
    const QString key = keyLength < 0 ? code.mid(31) : code.mid(31, keyLength);
    return {QString(), code.left(31), withoutTrailingQuote(key), name, gtin};
}

} // namespace

ImportedTable importKontur(const QStringList& lines)
{
    ImportedTable t = fiveColumns();
    t.rows.reserve(lines.size());
    for (QString l : lines) {
        if (l.startsWith(QLatin1Char('"'))) {
            l.replace(QLatin1String("\"\""), QLatin1String("\""));
            l.remove(0, 1);
        }
        t.rows << tabbedRow(l, -1);
    }
    return t;
}

ImportedTable import1C(const QStringList& lines)
{
    ImportedTable t = fiveColumns();
    t.rows.reserve(lines.size());
    bool first = true;
    for (QString l : lines) {
        l.replace(QLatin1String("\\u001d"), QString(GS), Qt::CaseInsensitive);
        if (first) {
            // Whatever an exporting program put before the first code (a mark, a stray byte).
            const qsizetype zero = l.indexOf(QLatin1Char('0'));
            l = zero < 0 ? QString() : l.mid(zero);
            first = false;
        }
        t.rows << tabbedRow(l, 54);
    }
    return t;
}

ImportedTable importOfd(const QStringList& lines)
{
    ImportedTable t = threeColumns();
    t.rows.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        QString l = lines[i];
        // The header line is short and never kept; a longer one that starts with "Code" is one too.
        if (i == 0 && (l.startsWith(QLatin1String("Code"), Qt::CaseInsensitive) ||
                       l.startsWith(QLatin1String("\"Code"), Qt::CaseInsensitive)))
            continue;
        if (l.startsWith(QLatin1Char('"'))) {
            l = withoutTrailingQuote(l.mid(1));
            l.replace(QLatin1String("\\\""), QLatin1String("\""));
        }
        t.rows << QStringList{QString(), l.left(31), l.mid(31)};
    }
    return t;
}

ImportedTable importExcelList(const QStringList& lines)
{
    ImportedTable t = threeColumns();
    t.rows.reserve(lines.size());
    for (QString l : lines) {
        if (l.startsWith(QLatin1Char('"'))) {
            l.replace(QLatin1String("\"\""), QLatin1String("\""));
            l = withoutTrailingQuote(l.mid(1));
        }
        const SplitCode c = splitFileCode(replaceGsSubstitutes(l), QString(), SplitSource::Excel);
        t.rows << QStringList{QString(), c.id, c.key};
    }
    t.narrowKeyHidden = keyTooNarrow(t.rows);
    t.clearNarrowKeyHeader = t.narrowKeyHidden;
    return t;
}

namespace {

QString xmlText(const QByteArray& bytes)
{
    // The declaration names the encoding; UPD files are usually windows-1251.
    const QByteArray head = bytes.left(200).toLower();
    if (!bytes.startsWith("\xEF\xBB\xBF") &&
        (head.contains("encoding=\"windows-1251\"") || head.contains("encoding='windows-1251'")))
        return cp1251::decode(bytes);
    return decodeText(bytes);
}

// Every text between `open` and `close` (or the `fixedLength` characters after `open`).
void collect(const QString& text, const QString& open, const QString& close, int fixedLength,
             QStringList& out)
{
    qsizetype from = 0;
    while ((from = text.indexOf(open, from)) >= 0) {
        from += open.size();
        if (fixedLength > 0) {
            out << text.mid(from, fixedLength);
            continue;
        }
        const qsizetype end = text.indexOf(close, from);
        if (end < 0)
            break;
        out << text.mid(from, end - from);
        from = end + close.size();
    }
}

} // namespace

ImportedTable importXml(const QByteArray& bytes)
{
    ImportedTable t = threeColumns();
    const QString text = xmlText(bytes);
    QStringList values;
    if (text.contains(QStringLiteral(" КНД=\"1115131\""))) {
        QStringList found;
        collect(text, QStringLiteral("ИдентТрансУпак=\""), {}, 18, found);
        collect(text, QStringLiteral("<НомУпак>"), QStringLiteral("</НомУпак>"), 0, found);
        collect(text, QStringLiteral("<КИЗ>"), QStringLiteral("</КИЗ>"), 0, found);
        for (const QString& f : found) {
            const QString v = xmlUnescapeCode(f);
            if (v.size() <= 25)
                t.rows << QStringList{QString(), v, QString()};
            else
                t.rows << QStringList{QString(), v.left(25), v.mid(25)};
        }
    } else {
        const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
        for (QStringView line : lines) {
            const qsizetype cdata = line.indexOf(QLatin1String("[CDATA["));
            if (cdata >= 0) {
                QStringView v = line.mid(cdata + 7);
                const qsizetype end = v.indexOf(QLatin1String("]]>"));
                if (end >= 0)
                    v = v.left(end);
                t.rows << QStringList{QString(), v.left(31).toString(), QString()};
            }
            const qsizetype ki = line.indexOf(QLatin1String("<ki>"));
            if (ki >= 0) {
                QStringView v = line.mid(ki + 4);
                const qsizetype end = v.indexOf(QLatin1String("</ki>"));
                if (end >= 0)
                    v = v.left(end);
                t.rows << QStringList{QString(), xmlUnescapeCode(v.trimmed().toString()), QString()};
            }
        }
    }
    for (QStringList& r : t.rows)
        r[CodeTable::Id] = r[CodeTable::Id].trimmed();
    t.narrowKeyHidden = keyTooNarrow(t.rows);
    return t;
}

namespace {

// Characters of a line that is UTF-8 or Windows-1251: bytes that do not continue a character.
qsizetype characterCount(const QByteArray& line)
{
    qsizetype n = 0;
    for (char b : line)
        if ((uchar(b) & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

ImportedTable importCodeFiles(const QVector<CodeFile>& files, CodeFileFilter filter,
                              const QString& participantInn, const Progress& progress)
{
    QList<QByteArray> kept;
    QList<bool> keptUtf8; // whether the file of each kept line reads as UTF-8
    for (const CodeFile& f : files) {
        // A text file holds no NUL bytes; one that does is not a code file at all.
        if (!f.readOk || f.bytes.contains('\0'))
            return ImportedTable::failure(kMsgCodeFileUnreadable);
        if (f.bytes.isEmpty() || filter == CodeFileFilter::Xml)
            continue;
        const bool utf8 = isUtf8(f.bytes);
        QList<QByteArray> lines = splitLines(f.bytes);
        if (!lines.isEmpty() && lines.first().startsWith("\xEF\xBB\xBF"))
            lines.first().remove(0, 3);
        for (const QByteArray& l : lines) {
            if (l.size() > kMaxLineLength)
                return ImportedTable::failure(kMsgCodeFileUnreadable);
            const QByteArray trimmed = l.trimmed();
            if (trimmed.size() > 12 && (!utf8 || characterCount(trimmed) > 12)) {
                kept << trimmed;
                keptUtf8 << utf8;
            }
        }
    }

    if (filter == CodeFileFilter::Xml) {
        ImportedTable all = threeColumns();
        for (const CodeFile& f : files) {
            const ImportedTable one = importXml(f.bytes);
            all.rows += one.rows;
        }
        all.narrowKeyHidden = keyTooNarrow(all.rows);
        return all;
    }

    if (!kept.isEmpty() && accountExportGroup(kept.first()) >= 0)
        return importAccountExport(kept, progress);

    // Account-style exports (Kontur, 1C, Platform OFD) are UTF-8; plain lists may be either.
    const auto decoded = [&](bool forceUtf8) {
        QStringList lines;
        lines.reserve(kept.size());
        for (int i = 0; i < kept.size(); ++i)
            lines << (forceUtf8 || keptUtf8[i] ? QString::fromUtf8(kept[i]) : cp1251::decode(kept[i]));
        return lines;
    };

    ImportedTable t;
    switch (filter) {
    case CodeFileFilter::Account: {
        const QStringList lines = decoded(false);
        switch (detectDialect(lines)) {
        case TextDialect::OneC:
            t = import1C(decoded(true));
            break;
        case TextDialect::Kontur:
            t = importKontur(decoded(true));
            break;
        case TextDialect::Plain:
            t = importPlainList(lines, participantInn);
            break;
        }
        break;
    }
    case CodeFileFilter::Kontur:
        t = importKontur(decoded(true));
        break;
    case CodeFileFilter::Ofd:
        t = importOfd(decoded(true));
        break;
    case CodeFileFilter::Excel:
        t = importExcelList(decoded(false));
        break;
    case CodeFileFilter::Xml:
        break;
    }
    removeTrailingEmptyRows(t.rows);
    t.setPrintRange = true;
    return t;
}

ImportedTable importTsd(const QByteArray& raw)
{
    QByteArray bytes = raw;
    // Each byte of the mark is tested on its own, as terminals write broken ones too.
    for (char b : {'\xEF', '\xBB', '\xBF'})
        if (bytes.startsWith(b))
            bytes.remove(0, 1);
    if (bytes.contains('\0'))
        return ImportedTable::failure(kMsgTsdUnreadable, true);
    const QList<QByteArray> rawLines = splitLines(bytes);
    const bool utf8 = isUtf8(bytes);
    ImportedTable t = threeColumns();
    t.setPrintRange = true;
    t.rows.reserve(rawLines.size());
    for (const QByteArray& rl : rawLines) {
        if (rl.size() > kMaxLineLength)
            return ImportedTable::failure(kMsgTsdUnreadable, true);
        QString l = utf8 ? QString::fromUtf8(rl) : cp1251::decode(rl);
        if (l.isEmpty()) {
            t.rows << QStringList{QString(), QString(), QString()};
            continue;
        }
        l = dropLeadingFnc1(l);
        if (l.startsWith(GS))
            l.remove(0, 1);
        if (l.size() > 36 && l[0] == QLatin1Char('"') && l[36] == QLatin1Char('"')) {
            l.remove(36, 1);
            l.remove(0, 1);
        }
        l = normaliseBracketed(l);
        if (l.size() < 32) {
            t.rows << QStringList{QString(), l, QString()};
            continue;
        }
        const qsizetype tab = l.indexOf(QLatin1Char('\t'));
        if (tab >= 0)
            l.truncate(tab);
        t.rows << QStringList{QString(), l.left(31), l.mid(31)};
    }
    return t;
}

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

QString pdfCsvPath(const QString& pdfPath)
{
    return pdfPath + QStringLiteral(".csv");
}

void applyImport(CodeTable& table, const ImportedTable& imported)
{
    table.setKind(imported.kind);
    table.reset(imported.headers, imported.widths, imported.rows);
}

void applyAfterFit(CodeTable& table, const ImportedTable& imported)
{
    if (imported.narrowKeyHidden && table.columnCount() > CodeTable::Key) {
        table.setWidth(CodeTable::Key, -1);
        if (imported.clearNarrowKeyHeader)
            table.setHeader(CodeTable::Key, QString());
    }
    for (auto it = imported.minWidths.constBegin(); it != imported.minWidths.constEnd(); ++it)
        if (it.key() < table.columnCount() && !table.isHidden(it.key()) && table.width(it.key()) < it.value())
            table.setWidth(it.key(), it.value());
}

void estimateColumnWidths(CodeTable& table)
{
    // As the table view fits its columns, with Courier New bold taken as 8 pixels a character:
    // the cells decide whether a column shows, the header may widen it.
    constexpr int charWidth = 8;
    const auto width = [](qsizetype chars) {
        return int(std::min<qsizetype>(chars, 100000)) * charWidth + 11;
    };
    for (int c = 0; c < table.columnCount(); ++c) {
        qsizetype chars = 0;
        for (const QStringList& r : table.rows())
            chars = std::max(chars, r.value(c).size());
        const int cellsW = width(chars);
        int w = cellsW < 20 ? -1 : std::max(cellsW, width(table.header(c).size()));
        if (c == 0 && w >= 0)
            w = std::max(w, 19);
        table.setWidth(c, w);
    }
}

bool addLabelRequisites(CodeTable& table, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError || bytes.contains('\0'))
        return false;
    for (const QByteArray& l : splitLines(bytes))
        if (l.size() > kMaxLineLength)
            return false; // not a requisites file
    addLabelRequisitesText(table, decodeText(bytes));
    return true;
}

void addLabelRequisitesText(CodeTable& table, const QString& text)
{
    const QStringList lines = splitTextLines(text);
    if (lines.isEmpty())
        return;
    // A label layout has a handful of variables; a line of thousands of fields is no header.
    const QStringList names = lines.first().split(QLatin1Char(';')).mid(0, kMaxRequisiteColumns);
    const int first = table.columnCount();
    QStringList headers = table.headers();
    QVector<int> widths;
    for (int c = 0; c < first; ++c)
        widths << table.width(c);
    for (const QString& n : names) {
        headers << n;
        widths << 64;
    }
    QVector<QStringList> rows = table.rows();
    // Lines beyond the table's rows have no row to go to.
    const int n = int(std::min<qsizetype>(rows.size(), lines.size() - 1));
    for (int k = 0; k < n; ++k) {
        QStringList& r = rows[k];
        r.resize(headers.size());
        const QStringList fields = lines[k + 1].split(QLatin1Char(';'));
        for (int i = 0; i < fields.size() && i < names.size(); ++i)
            r[first + i] = fields[i];
    }
    const bool filled = table.isFilled();
    table.reset(headers, widths, rows);
    if (!filled && table.rowCount() == 1)
        table.setCell(0, CodeTable::Number, QString());
}

void requisitesAfterFit(CodeTable& table)
{
    if (table.columnCount() > 3) {
        table.setWidth(CodeTable::Key, -1);
        table.setHeader(CodeTable::Key, QString());
    }
}

} // namespace codes

#include "codes/XlsxTableReader.h"

namespace codes {

ImportedTable importXlsxTable(const QString& path)
{
    const auto sheet = xlsx::readFirstSheet(path);
    if (!sheet)
        return ImportedTable::failure(kMsgXlsxUnreadable, true);
    ImportedTable t;
    t.ok = true;
    t.statusBar = false;
    QVector<QStringList> rows = sheet->rows;
    for (QStringList& r : rows) {
        // The table writes GS as _x001D_ in every cell, so every cell gets it back.
        for (QString& c : r)
            if (c.contains(QLatin1String("_x001"), Qt::CaseInsensitive))
                c.replace(QLatin1String("_x001D_"), QString(GS), Qt::CaseInsensitive);
    }
    const int columns = std::max(sheet->columns, 3);
    if (!rows.isEmpty()) {
        t.headers = rows.takeFirst();
    }
    t.headers.resize(columns);
    t.widths = QVector<int>(columns, 64);
    for (QStringList& r : rows)
        r.resize(columns);
    t.rows = std::move(rows);
    return t;
}

} // namespace codes

#include "codes/CodeFiles.h"
#include "codes/PdfCodeReader.h"

namespace codes {

ImportedTable importPdf(const QString& path, const Progress& progress)
{
    const pdfcodes::ReadResult read = pdfcodes::readPdf(path, progress);
    if (!read.opened)
        return ImportedTable::failure(kMsgPdfUnreadable, true);
    ImportedTable t;
    t.ok = true;
    t.fit = false;
    t.headers = CodeTable::kDefaultHeaders + QStringList{QString()};
    t.widths = {CodeTable::kDefaultWidths[0], CodeTable::kDefaultWidths[1], 790, -1};
    t.rows.reserve(read.texts.size());
    for (QString text : read.texts) {
        if (text.startsWith(FNC1) || text.startsWith(QLatin1Char('e')))
            text.remove(0, 1);
        if (text.size() == 29)
            t.rows << QStringList{QString(), text.left(21), text.mid(21), QString()};
        else
            t.rows << QStringList{QString(), text.left(25), text.mid(25), QString()};
    }
    return t;
}

PdfFinish finishPdfImport(CodeTable& table, const QString& pdfPath, bool idOnly)
{
    PdfFinish f;
    const QString bad = table.checkTailSeparators();
    if (!bad.isEmpty())
        f.tailMessage = tailSeparatorMessage(bad);
    f.csvWritten = saveCodeFile(table, pdfCsvPath(pdfPath), idOnly).ok;
    return f;
}

} // namespace codes
