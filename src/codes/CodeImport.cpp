#include "codes/CodeImport.h"

#include "codes/CodeImportParts.h"
#include "codes/CodeTable.h"
#include "core/Cp1251.h"
#include "core/IniFile.h"

#include <QFile>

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

namespace importparts {

namespace {
const QString kNameHeader = QStringLiteral("Наименование (Pr3)");
const QString kGtinHeader = QStringLiteral("Код товара (GTIN)");
} // namespace

ImportedTable threeColumns()
{
    ImportedTable t;
    t.ok = true;
    t.headers = CodeTable::kDefaultHeaders;
    t.widths = CodeTable::kDefaultWidths;
    t.rows.setColumnCount(int(t.headers.size()));
    return t;
}

ImportedTable fiveColumns()
{
    ImportedTable t = threeColumns();
    t.headers = CodeTable::kDefaultHeaders + QStringList{kNameHeader, kGtinHeader};
    t.widths << 64 << 64;
    t.rows.setColumnCount(int(t.headers.size()));
    return t;
}

QString withoutTrailingQuote(QString s)
{
    if (s.endsWith(QLatin1Char('"')))
        s.chop(1);
    return s;
}

bool keyTooNarrow(const CodeRows& rows)
{
    if (rows.columnCount() <= CodeTable::Key)
        return true;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QByteArrayView k = rows.bytes(r, CodeTable::Key);
        if (k.size() > 4 && utf16Length(k) > 4)
            return false;
    }
    return true;
}

void removeTrailingEmptyRows(CodeRows& rows)
{
    auto empty = [&](qsizetype r) {
        for (int c = 1; c < rows.columnCount(); ++c)
            if (!rows.isEmptyCell(r, c))
                return false;
        return true;
    };
    qsizetype n = rows.size();
    while (n > 0 && empty(n - 1))
        --n;
    rows.truncate(n);
}

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

qsizetype utf16Length(QByteArrayView utf8)
{
    qsizetype n = 0;
    for (char b : utf8) {
        const uchar c = uchar(b);
        if ((c & 0xC0) != 0x80)
            ++n;
        if (c >= 0xF0)
            ++n; // beyond the first plane: a surrogate pair
    }
    return n;
}

QString decodeLine(QByteArrayView bytes, bool utf8)
{
    if (utf8)
        return QString::fromUtf8(bytes);
    return cp1251::decode(QByteArray::fromRawData(bytes.data(), bytes.size()));
}

QByteArrayView asUtf8(QByteArrayView bytes, bool utf8, QByteArray& scratch)
{
    if (isAscii(bytes) || (utf8 && isUtf8(QByteArray::fromRawData(bytes.data(), bytes.size()))))
        return bytes;
    scratch = decodeLine(bytes, utf8).toUtf8();
    return scratch;
}

QList<QByteArray> utf8Lines(const QStringList& lines)
{
    QList<QByteArray> out;
    out.reserve(lines.size());
    for (const QString& l : lines)
        out << l.toUtf8();
    return out;
}

void appendIdKey(CodeRows& rows, QByteArrayView id, QByteArrayView key)
{
    const qsizetype r = rows.appendRow();
    rows.setCell(r, CodeTable::Id, id);
    rows.setCell(r, CodeTable::Key, key);
}

void appendIdKey(CodeRows& rows, const QString& id, const QString& key)
{
    const qsizetype r = rows.appendRow();
    rows.setCell(r, CodeTable::Id, id);
    rows.setCell(r, CodeTable::Key, key);
}

qsizetype KeptLines::characters(QByteArrayView line)
{
    qsizetype n = 0;
    for (char b : line)
        if ((uchar(b) & 0xC0) != 0x80)
            ++n;
    return n;
}

bool KeptLines::fromFiles(const QVector<CodeFile>& files, KeptLines& out)
{
    out = KeptLines();
    out.m_files = &files;
    out.m_utf8.resize(size_t(files.size()));
    bool fits = true;
    for (qsizetype i = 0; i < files.size() && fits; ++i) {
        const QByteArray& b = files[i].bytes;
        if (b.isEmpty())
            continue;
        out.m_utf8[size_t(i)] = isUtf8(b);
        walkLines(b, [&](QByteArrayView line) {
            if (line.size() > kMaxLineLength)
                fits = false;
        });
    }
    if (!fits)
        return false;
    out.forEach([&](QByteArrayView line, bool) {
        if (out.m_count++ == 0)
            out.m_first = line;
        out.m_bytes += line.size();
    });
    return true;
}

KeptLines KeptLines::fromList(const QList<QByteArray>& lines, bool utf8)
{
    KeptLines out;
    out.m_list = &lines;
    out.m_listUtf8 = utf8;
    out.m_count = lines.size();
    if (!lines.isEmpty())
        out.m_first = lines.first();
    for (const QByteArray& l : lines)
        out.m_bytes += l.size();
    return out;
}

} // namespace importparts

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
ImportedTable importCodeFiles(const QVector<CodeFile>& files, CodeFileFilter filter,
                              const QString& participantInn, const Progress& progress)
{
    using namespace importparts;
    // A text file holds no NUL bytes; one that does is not a code file at all.
    for (const CodeFile& f : files)
        if (!f.readOk || f.bytes.contains('\0'))
            return ImportedTable::failure(kMsgCodeFileUnreadable);

    if (filter == CodeFileFilter::Xml) {
        ImportedTable all = threeColumns();
        for (const CodeFile& f : files)
            all.rows += importXml(f.bytes).rows;
        all.narrowKeyHidden = keyTooNarrow(all.rows);
        return all;
    }

    KeptLines kept;
    if (!KeptLines::fromFiles(files, kept))
        return ImportedTable::failure(kMsgCodeFileUnreadable);
    if (kept.count() > 0 && accountExportGroup(kept.first().toByteArray()) >= 0)
        return importAccount(kept, progress);

    // Account-style exports (Kontur, 1C, Platform OFD) are UTF-8; plain lists may be either.
    ImportedTable t;
    switch (filter) {
    case CodeFileFilter::Account:
        switch (detectDialect(kept)) {
        case TextDialect::OneC:
            t = import1C(kept);
            break;
        case TextDialect::Kontur:
            t = importparts::importKontur(kept);
            break;
        case TextDialect::Plain:
            t = importPlain(kept, participantInn);
            break;
        }
        break;
    case CodeFileFilter::Kontur:
        t = importparts::importKontur(kept);
        break;
    case CodeFileFilter::Ofd:
        t = importparts::importOfd(kept);
        break;
    case CodeFileFilter::Excel:
        t = importExcel(kept);
        break;
    case CodeFileFilter::Xml:
        break;
    }
    removeTrailingEmptyRows(t.rows);
    t.setPrintRange = true;
    return t;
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

void applyImport(CodeTable& table, ImportedTable&& imported)
{
    table.setKind(imported.kind);
    table.reset(imported.headers, imported.widths, std::move(imported.rows));
    imported.rows = CodeRows();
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
        for (int r = 0; r < table.rowCount(); ++r)
            if (table.byteLength(r, c) > chars) // never fewer bytes than characters
                chars = std::max(chars, table.textLength(r, c));
        const int cellsW = width(chars);
        int w = cellsW < 20 ? -1 : std::max(cellsW, width(table.header(c).size()));
        if (c == 0 && w >= 0)
            w = std::max(w, 19);
        table.setWidth(c, w);
    }
}

} // namespace codes
