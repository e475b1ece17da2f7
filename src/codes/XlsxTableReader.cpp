/*
 * Reads one worksheet of an XLSX archive into rows of text, using minizip and QXmlStreamReader.
 * readSheet opens the zip and loads the shared-string table. It finds the sheet's part through
 * workbook.xml and its relationships file, then streams the sheet XML. Each cell is placed by its
 * column letters, and shared-string indexes and numbers are turned into text. Every entry goes
 * through Zip::read with a byte cap. Broken XML, a bad string index or a row past the format's
 * limit fails the whole read instead of returning part of a sheet.
 */
#include "codes/XlsxTableReader.h"

// minizip, the same zip library libxlsxwriter uses: QuaZip exports minizip's function names
// with its own signatures, and the two cannot share one process.
#include <minizip/unzip.h>

#include <QFile>
#include <QXmlStreamReader>

#include <vector>

namespace xlsx {
namespace {

// 256 MiB for the sheet and shared strings, 64 MiB for the workbook and its relations; a larger
// entry is refused.
constexpr qint64 kMaxSheetBytes = 256LL << 20;
constexpr qint64 kMaxPartBytes = 64LL << 20;
constexpr int kMaxRows = 1048576; // the format's own limit

// Namespace of the r:id attribute that links a sheet in workbook.xml to its relationship.
const QString kRelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// Owns one minizip handle, closed once in the destructor, which is why copying is deleted.
// Locating an entry moves the handle's current file, so has and read each locate again before use.
class Zip
{
public:
    // unzOpen64 yields null when the archive cannot be opened; isOpen reports that.
    explicit Zip(const QString& path) : m_file(unzOpen64(QFile::encodeName(path).constData())) {}
    ~Zip()
    {
        if (m_file)
            unzClose(m_file);
    }
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;
    bool isOpen() const { return m_file != nullptr; }
    bool has(const QString& name) { return locate(name); }

    // The entry's bytes, at most `cap`; nullopt when missing, broken or larger than the cap,
    // whatever size the archive claims.
    std::optional<QByteArray> read(const QString& name, qint64 cap)
    {
        unz_file_info64 info{};
        if (!locate(name) ||
            unzGetCurrentFileInfo64(m_file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return std::nullopt;
        // The declared size is checked first. The loop then checks the cap again on the bytes
        // actually inflated, because the header's size can differ from the data.
        if (info.uncompressed_size > quint64(cap) || unzOpenCurrentFile(m_file) != UNZ_OK)
            return std::nullopt;
        QByteArray data;
        std::vector<char> buf(1 << 16);
        bool ok = true;
        for (;;) {
            const int n = unzReadCurrentFile(m_file, buf.data(), unsigned(buf.size()));
            // Example with a 64 MiB cap: an entry claiming 1 KiB that inflates past 64 MiB stops
            // here. One that inflates to less than it claims fails the size comparison after
            // closing.
            if (n < 0 || data.size() + n > cap) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            data.append(buf.data(), n);
        }
        // Closing checks the CRC of an entry read to its end.
        const int closed = unzCloseCurrentFile(m_file);
        if (!ok || closed != UNZ_OK || quint64(data.size()) != info.uncompressed_size)
            return std::nullopt;
        return data;
    }

private:
    bool locate(const QString& name)
    {
        // 2: names compared without regard to case.
        return unzLocateFile(m_file, name.toUtf8().constData(), 2) == UNZ_OK;
    }
    unzFile m_file;
};

// Text of the <t> elements under the current element (rich runs joined, phonetic runs left out).
QString readStringItem(QXmlStreamReader& xml)
{
    // Called while positioned on the start tag of si or is, whose name becomes the end to stop at.
    // phonetic counts open rPh elements, so any t inside a phonetic run is skipped.
    QString text;
    const QString end = xml.name().toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        const auto tok = xml.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (tok == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

std::optional<QStringList> sharedStrings(Zip& zip)
{
    QStringList strings;
    // A missing part gives an empty list, but a part that cannot be read or parsed gives nullopt.
    if (!zip.has(QStringLiteral("xl/sharedStrings.xml")))
        return strings; // a workbook of numbers only has none
    const auto data = zip.read(QStringLiteral("xl/sharedStrings.xml"), kMaxSheetBytes);
    if (!data)
        return std::nullopt;
    QXmlStreamReader xml(*data);
    while (!xml.atEnd()) {
        // Each si adds exactly one entry, so a list index equals the shared-string index a cell
        // refers to.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            strings << readStringItem(xml);
    }
    if (xml.hasError())
        return std::nullopt;
    return strings;
}

// The sheets of the workbook in their order: name and relation id.
QList<std::pair<QString, QString>> workbookSheets(Zip& zip)
{
    // An unreadable workbook.xml gives an empty list. A parse error ends the loop and keeps the
    // sheets found before it.
    QList<std::pair<QString, QString>> out;
    const auto wb = zip.read(QStringLiteral("xl/workbook.xml"), kMaxPartBytes);
    if (!wb)
        return out;
    QXmlStreamReader w(*wb);
    while (!w.atEnd()) {
        if (w.readNext() == QXmlStreamReader::StartElement && w.name() == QLatin1String("sheet")) {
            // The relation id is looked up in the relationships namespace first. Failing that, any
            // attribute whose local name is id is taken, whatever its namespace.
            QString rid = w.attributes().value(kRelNs, QStringLiteral("id")).toString();
            if (rid.isEmpty())
                for (const QXmlStreamAttribute& a : w.attributes())
                    if (a.name() == QLatin1String("id"))
                        rid = a.value().toString();
            out.append({w.attributes().value(QStringLiteral("name")).toString(), rid});
        }
    }
    return out;
}

// A sheet's part name (the first sheet when name is empty), through the workbook and its
// relations; empty when the workbook has no sheet of that name.
QString sheetPart(Zip& zip, const QString& name = {})
{
    // Only the unnamed request has a fallback. Without relations or an id, the usual sheet1 path
    // is tried. A named sheet that is not found gives empty, which readSheet turns into nullopt.
    const QString fallback = name.isEmpty() ? QStringLiteral("xl/worksheets/sheet1.xml") : QString();
    const auto rels = zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), kMaxPartBytes);
    QString rid;
    for (const auto& [sheetName, id] : workbookSheets(zip))
        if (name.isEmpty() || sheetName == name) {
            rid = id;
            break;
        }
    if (!rels || rid.isEmpty())
        return fallback;
    QXmlStreamReader r(*rels);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("Relationship") &&
            r.attributes().value(QStringLiteral("Id")) == rid) {
            QString target = r.attributes().value(QStringLiteral("Target")).toString();
            // Targets are usually relative to xl/: worksheets/sheet2.xml becomes
            // xl/worksheets/sheet2.xml. An absolute /xl/worksheets/sheet2.xml only loses its
            // leading slash.
            if (target.startsWith(QLatin1Char('/')))
                return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    return fallback;
}

// "BC12" -> 54 (0-based column); -1 when the reference has no letters.
int columnOf(QStringView ref)
{
    // Letters are read as a base-26 number with A as 1, so "BC" gives 2*26+3 = 55, minus 1 for
    // zero-based. Reading stops at the first digit.
    int col = 0;
    int letters = 0;
    for (QChar c : ref) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            col = col * 26 + (u - 'A' + 1);
        else if (u >= 'a' && u <= 'z')
            col = col * 26 + (u - 'a' + 1);
        else
            break;
        // More than three letters is past the format's last column, so "AAAA1" gives -1.
        if (++letters > 3)
            return -1;
    }
    return letters ? col - 1 : -1;
}

// Text that is not a number, including an empty v, comes back unchanged. "0.30000000000000004"
// becomes "0.3", "42" stays "42", and 12345678901234567890 becomes "1.23456789012346e+19".
QString numberText(const QString& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return v;
    // Fifteen significant digits drop the binary noise of stored decimals.
    return QString::number(d, 'g', 15);
}

} // namespace

QStringList sheetNames(const QString& path)
{
    // Empty when the archive cannot be opened or has no readable workbook.xml.
    Zip zip(path);
    QStringList out;
    if (zip.isOpen())
        for (const auto& sheet : workbookSheets(zip))
            out << sheet.first;
    return out;
}

std::optional<Sheet> readFirstSheet(const QString& path, int maxColumns)
{
    // An empty name makes sheetPart pick the first sheet listed, or the sheet1 path.
    return readSheet(path, {}, maxColumns);
}

std::optional<Sheet> readSheet(const QString& path, const QString& name, int maxColumns)
{
    Zip zip(path);
    if (!zip.isOpen())
        return std::nullopt;
    // Shared strings are loaded before the sheet, since string cells only hold an index into them.
    const auto strings = sharedStrings(zip);
    if (!strings)
        return std::nullopt;
    const QString part = sheetPart(zip, name);
    if (part.isEmpty())
        return std::nullopt;
    const auto data = zip.read(part, kMaxSheetBytes);
    if (!data)
        return std::nullopt;

    Sheet sheet;
    QXmlStreamReader xml(*data);
    // Cells of the row being read, indexed by zero-based column.
    QStringList row;
    int rowNumber = 0;
    bool sawSheetData = false;
    while (!xml.atEnd()) {
        const auto tok = xml.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            if (name == QLatin1String("sheetData")) {
                sawSheetData = true;
            } else if (name == QLatin1String("row")) {
                const int r = xml.attributes().value(QStringLiteral("r")).toInt();
                // A row without an r attribute follows the previous one. rowNumber only bounds the
                // count; rows are not placed by it, and gaps between used rows are not kept.
                rowNumber = r > 0 ? r : rowNumber + 1;
                if (rowNumber > kMaxRows)
                    return std::nullopt;
                row.clear();
            } else if (name == QLatin1String("c")) {
                const QXmlStreamAttributes attrs = xml.attributes();
                const QString type = attrs.value(QStringLiteral("t")).toString();
                // A cell without a usable reference goes right after the last column filled so
                // far.
                int col = columnOf(attrs.value(QStringLiteral("r")));
                if (col < 0)
                    col = int(row.size());
                QString value;
                bool inlineText = false;
                // Consumes the cell up to its end tag, so the outer loop never sees a cell's end.
                while (!xml.atEnd()) {
                    const auto t = xml.readNext();
                    if (t == QXmlStreamReader::StartElement) {
                        if (xml.name() == QLatin1String("v")) {
                            value = xml.readElementText();
                        } else if (xml.name() == QLatin1String("is")) {
                            value = readStringItem(xml);
                            inlineText = true;
                        } else {
                            xml.skipCurrentElement(); // formulas and extensions
                        }
                    } else if (t == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c")) {
                        break;
                    }
                }
                // For example, t="s" with v 3 becomes the fourth shared string. An index outside
                // the table fails the whole read.
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    const int idx = value.toInt(&ok);
                    if (!ok || idx < 0 || idx >= strings->size())
                        return std::nullopt;
                    value = strings->at(idx);
                } else if (!inlineText && (type.isEmpty() || type == QLatin1String("n"))) {
                    value = numberText(value);
                }
                // Columns at or past maxColumns are read but dropped. With 100, column CW (index
                // 100) is lost.
                if (col < maxColumns) {
                    // Resizing fills gaps with empty strings, so cells A1 and C1 give "a", "",
                    // "c".
                    if (row.size() <= col)
                        row.resize(col + 1);
                    row[col] = value;
                }
            }
        } else if (tok == QXmlStreamReader::EndElement && xml.name() == QLatin1String("row")) {
            bool used = false;
            for (const QString& c : row)
                used = used || !c.isEmpty();
            // A row whose kept cells are all empty is left out.
            if (used) {
                sheet.columns = std::max(sheet.columns, int(row.size()));
                sheet.rows << row;
            }
        }
    }
    // A part that parses but has no sheetData is refused.
    if (xml.hasError() || !sawSheetData)
        return std::nullopt;
    // Every row is padded to the widest used row.
    for (QStringList& r : sheet.rows)
        r.resize(sheet.columns);
    return sheet;
}

} // namespace xlsx
