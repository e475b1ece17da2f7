/*
 * Turns order files and typed lines into checked order requests. Both readers fill LoadedLines
 * with OrderLine values that carry the caller's release method and code type. checkOrderLines has
 * to pass before orderBody is used, because orderBody converts quantities without checking them.
 * SuzClient splits the lines into groups of kLinesPerOrder, counts the groups with orderCount and
 * sends one orderBody per group; closeBody is used for the close request.
 */
#include "suz/OrderLines.h"

#include "catalogue/GtinDescriptions.h"
#include "codes/XlsxTableReader.h"
#include "core/Cp1251.h"
#include "suz/SuzTexts.h"

#include <QDir>
#include <QFile>

namespace suz {

namespace {

// Decodes Windows-1251 and turns CR LF and lone CR into LF before splitting. Only one trailing
// empty piece is dropped: "a\r\nb\r\n" gives ["a","b"], while "a\n\n" gives ["a",""].
QStringList fileLines(const QByteArray& bytes)
{
    QString text = cp1251::decode(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

LoadedLines readTextOrderFile(const QString& path, const QString& release, const QString& codeType)
{
    LoadedLines out;
    QFile f(path);
    // An unreadable file leaves ok false; a readable empty file gives ok true with no lines.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    out.ok = true;
    const QStringList lines = fileLines(f.readAll());
    // Only the first line is tested: its first ';' must come after exactly 14 characters. The
    // warning does not stop the load. Every line still becomes an OrderLine, blank ones included,
    // and checkOrderLines later refuses their empty quantity.
    if (!lines.isEmpty() && lines.first().indexOf(QLatin1Char(';')) != 14)
        out.warning = kMsgBadOrderFile;
    for (const QString& line : lines) {
        // A line without ';' keeps its whole text as the GTIN and gets an empty quantity; fields
        // after the second are ignored.
        const QStringList fields = line.split(QLatin1Char(';'));
        OrderLine l;
        l.gtin = fields.value(0).trimmed();
        l.quantity = fields.value(1).trimmed();
        l.release = release;
        l.codeType = codeType;
        out.lines.append(l);
    }
    return out;
}

LoadedLines readSheetOrderFile(const QString& path, const QString& release, const QString& codeType)
{
    LoadedLines out;
    const std::optional<xlsx::Sheet> sheet = xlsx::readFirstSheet(path);
    if (!sheet)
        return out;
    out.ok = true;
    // Row 0 is the heading. A row whose column A is blank is skipped even when column B holds a
    // GTIN. The description is kept untrimmed.
    for (int r = 1; r < sheet->rows.size(); ++r) {
        const QStringList& row = sheet->rows[r];
        if (row.value(0).trimmed().isEmpty())
            continue;
        OrderLine l;
        l.quantity = row.value(0).trimmed();
        l.gtin = row.value(1).trimmed();
        l.description = row.value(2);
        l.release = release;
        l.codeType = codeType;
        out.lines.append(l);
    }
    return out;
}

QString describedGtin(const QString& programDir, const QString& inn, const QString& gtin)
{
    // An empty GTIN would match every line through contains(), so the function returns at once.
    if (gtin.isEmpty())
        return {};
    QFile f(QDir(programDir).filePath(QStringLiteral("GTINTarvenkol_") + inn + QStringLiteral(".csv")));
    if (f.open(QIODevice::ReadOnly))
        for (const QString& line : fileLines(f.readAll())) {
            // The match is a substring test on the whole line, and the first matching line wins
            // even when its third field is empty. A table that opens but has no match falls
            // through to the catalogue.
            if (!line.contains(gtin))
                continue;
            QString name = line.split(QLatin1Char(';')).value(2);
            // Quotes are removed only when both ends have one: "\"Tea\"" becomes "Tea", while
            // "\"Tea" is kept as it is.
            if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
                name = name.mid(1, name.size() - 2);
            return name;
        }
    // Nothing writes that table today; the participant's description file has the names.
    return catalogue::GtinDescriptions(programDir, inn).name(gtin);
}

QString checkOrderLines(const QList<OrderLine>& lines)
{
    // The first bad line decides the message: "200000" gets the 150 000 message, while "abc", "0"
    // or "-5" get the non-zero message. The line count is tested only after every line has passed.
    for (const OrderLine& l : lines) {
        bool ok = false;
        const qlonglong q = l.quantity.trimmed().toLongLong(&ok);
        if (ok && q > kMaxQuantity)
            return QStringLiteral("Количество кодов по одному GTIN не должно превышать 150 000");
        if (!ok || q <= 0)
            return QStringLiteral("Количество заказываемых кодов не должно быть нулевым");
    }
    if (lines.size() > kMaxLines)
        return QStringLiteral(
            "Количество заказов не может превышать 100 (один заказ 10 строк)\r\nСократите таблицу "
            "до 1000 строк и попробуйте снова");
    return {};
}

int orderCount(int lines)
{
    // Rounds up: 21 lines give (21 + 9) / 10 = 3 orders, 20 give 2, 0 gives 0.
    return (lines + kLinesPerOrder - 1) / kLinesPerOrder;
}

QString orderGtin(const QString& gtin)
{
    const QString g = gtin.trimmed();
    // Only a 13-character trimmed value gets the leading zero; any other length comes back trimmed
    // and unchecked.
    return g.size() == 13 ? QLatin1Char('0') + g : g;
}

namespace {

// templateId and cisType by product group and code type.
QPair<int, QString> templateOf(const QString& group, const QString& codeType)
{
    // An unknown code type (index -1) is clamped to 0 and treated as a unit. Group packs and sets
    // share the pack template. Groups other than ncp and otp use the default pair.
    const int kind = std::max<qsizetype>(0, kCodeTypes.indexOf(codeType));
    const QString cis = kind == 0   ? QStringLiteral("UNIT")
                        : kind == 1 ? QStringLiteral("GROUP")
                                    : QStringLiteral("SET");
    int unit = 4, pack = 3;
    if (group == QLatin1String("ncp"))
        unit = 22, pack = 21;
    else if (group == QLatin1String("otp"))
        unit = 15, pack = 14;
    return {kind == 0 ? unit : pack, cis};
}

QString releaseType(const QString& release)
{
    // Any other text, including an empty one, is sent as REMAINS.
    if (release == kReleaseMethods.value(0))
        return QStringLiteral("PRODUCTION");
    if (release == kReleaseMethods.value(1))
        return QStringLiteral("IMPORT");
    return QStringLiteral("REMAINS");
}

} // namespace

QByteArray orderBody(const QList<OrderLine>& lines, const QString& group, const OrderAttributes& a)
{
    QString s = QStringLiteral("{\"products\":[");
    // Each line takes its template and cisType from its own code type, but only the first line's
    // release method reaches the body.
    for (int i = 0; i < lines.size(); ++i) {
        const OrderLine& l = lines[i];
        const auto [templateId, cisType] = templateOf(group, l.codeType);
        if (i > 0)
            s += QLatin1Char(',');
        // An unreadable quantity would be sent as 0 here, which is why checkOrderLines runs first.
        s += QStringLiteral("{\"gtin\":") + jsonString(orderGtin(l.gtin)) + QStringLiteral(",\"quantity\":") +
             QString::number(l.quantity.trimmed().toLongLong()) +
             QStringLiteral(",\"serialNumberType\":\"OPERATOR\",\"templateId\":") +
             QString::number(templateId) + QStringLiteral(",\"cisType\":") + jsonString(cisType);
        if (group == QLatin1String("tobacco"))
            s += QStringLiteral(",\"attributes\":{\"mrp\":") + jsonString(l.price) + QLatin1Char('}');
        s += QLatin1Char('}');
    }
    s += QStringLiteral("],\"productGroup\":") + jsonString(group) + QStringLiteral(",\"attributes\":{") +
         QStringLiteral("\"releaseMethodType\":") + jsonString(releaseType(lines.value(0).release));
    if (group == QLatin1String("otp"))
        s += QStringLiteral(",\"createMethodType\":\"SELF_MADE\"");
    s += QStringLiteral(",\"factoryId\":") + jsonString(a.factoryId) +
         QStringLiteral(",\"factoryCountry\":") + jsonString(a.country) +
         QStringLiteral(",\"productCode\":") + jsonString(a.productCode) +
         QStringLiteral(",\"productDescription\":") + jsonString(a.description) + QStringLiteral("}}");
    return s.toUtf8();
}

QByteArray closeBody(const QString& orderId, const QString& gtin)
{
    QString s = QStringLiteral("{\"orderId\":") + jsonString(orderId);
    if (!gtin.isEmpty())
        s += QStringLiteral(",\"gtin\":") + jsonString(gtin);
    return (s + QLatin1Char('}')).toUtf8();
}

QString normalisedPrice(const QString& text, QChar separator)
{
    // Accepts either decimal mark: "12,5" becomes 12.5, prints as "12.50" and is returned as
    // "12,50"; empty or unreadable text gives "0,00".
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    QString out = ok && !t.isEmpty() ? QString::number(v, 'f', 2) : QStringLiteral("0.00");
    out.replace(QLatin1Char('.'), separator);
    return out;
}

} // namespace suz
