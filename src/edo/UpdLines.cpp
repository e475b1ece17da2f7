#include "edo/UpdLines.h"

#include "codes/CodeTable.h"
#include "codes/XlsxFile.h"
#include "codes/XlsxTableReader.h"
#include "core/AtomicFile.h"
#include "core/Cp1251.h"
#include "edo/Money.h"
#include "edo/UpdXml.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <set>
#include <xlsxwriter.h>

namespace edo {

namespace {

bool shippable(const QString& status)
{
    return status == kInCirculation || status == kApplied;
}

int gtinColumn(const CodeTable& t)
{
    return t.kind() == QLatin1String("TACK") ? 2 : 7;
}

// Leading zero of a 14-digit GTIN dropped, as the 13-digit form people keep in price lists.
QString withoutLeadingZero(const QString& gtin)
{
    return gtin.startsWith(QLatin1Char('0')) ? gtin.mid(1) : gtin;
}

bool sameGtin(const QString& a, const QString& b)
{
    const QString x = a.trimmed(), y = b.trimmed();
    return !x.isEmpty() && (x == y || withoutLeadingZero(x) == withoutLeadingZero(y));
}

void setPriceText(UpdLine& l, const QString& text)
{
    l.price = parseKopecks(text).value_or(0);
    if (l.quantityEmpty) {
        l.quantity = 1000;
        l.quantityEmpty = false;
    }
    recalc(l);
}

} // namespace

int rowsNotShippable(const CodeTable& table)
{
    int n = 0;
    for (int r = 0; r < table.rowCount(); ++r)
        if (!table.cell(r, 1).isEmpty() && !shippable(table.cell(r, 3).trimmed()))
            ++n;
    return n;
}

QString groupingKey(const QString& code)
{
    if (code.size() == 18)
        return code;
    if (code.startsWith(QLatin1String("01")) && code.mid(16, 2) == QLatin1String("21"))
        return code.mid(2, 14);
    return code.left(14);
}

BuiltLines buildLines(CodeTable& table, bool mrp)
{
    BuiltLines out;
    const bool tack = table.kind() == QLatin1String("TACK");
    const bool cz = table.kind() == QLatin1String("CZ");
    const int gtinCol = gtinColumn(table);
    std::set<QString> codes;
    for (int r = 0; r < table.rowCount(); ++r) {
        const QString code = listedCode(table.cell(r, 1));
        if (code.size() < 18)
            continue;
        if (!tack && !shippable(table.cell(r, 3).trimmed())) {
            table.setCell(r, gtinCol, QString());
            continue;
        }
        codes.insert(code);
    }
    out.codeCount = int(codes.size());
    std::set<QString> keys;
    for (const QString& c : codes)
        keys.insert(groupingKey(c));

    const int nameCol = tack ? 10 : 5;
    const int packCol = tack ? 20 : 10;
    const int mrpCol = tack ? 5 : 15;
    for (const QString& key : keys) {
        UpdLine l;
        l.key = key;
        if (tack || cz) {
            int count = 0;
            bool taken = false;
            for (int r = 0; r < table.rowCount(); ++r) {
                if (table.cell(r, gtinCol).trimmed() != key)
                    continue;
                ++count;
                l.codes << table.cell(r, 1);
                if (!taken && !table.cell(r, nameCol).trimmed().isEmpty()) {
                    taken = true;
                    l.name = table.cell(r, nameCol).trimmed();
                    if (mrp)
                        l.price = parseKopecks(table.cell(r, mrpCol)).value_or(0);
                }
                // The pack type does not wait for a name: a nameless line of unit codes must
                // still list them as item codes.
                if (l.packType.isEmpty() && !table.cell(r, packCol).trimmed().isEmpty())
                    l.packType = table.cell(r, packCol).contains(QLatin1String("UNIT"))
                                     ? QStringLiteral("UNIT")
                                     : QStringLiteral("GROUP");
            }
            l.quantity = qint64(count) * 1000;
        } else {
            l.quantityEmpty = true;
            for (int r = 0; r < table.rowCount(); ++r)
                if (table.cell(r, gtinCol).trimmed() == key)
                    l.codes << table.cell(r, 1);
        }
        // An SSCC standing in its own line lists itself.
        if (key.size() == 18 && l.codes.isEmpty())
            l.codes << key;
        recalc(l);
        if (!(tack || cz))
            l.quantityEmpty = true;
        out.lines << l;
    }
    return out;
}

void applyBulkEdit(QVector<UpdLine>& lines, const BulkEdit& e)
{
    for (UpdLine& l : lines) {
        if (e.setPrice && (!e.zeroOnly || l.price == 0))
            l.price = e.price;
        if (e.discount > 0 && l.price > 0)
            l.price = l.price - mulDivRound(l.price, e.discount, 100);
        if (!e.rate.isEmpty())
            l.rate = e.rate;
        recalc(l);
    }
}

bool applyPriceFile(QVector<UpdLine>& lines, const QString& path, QString* error)
{
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        const std::optional<xlsx::Sheet> sheet = xlsx::readFirstSheet(path, 3);
        if (!sheet) {
            *error = QStringLiteral("Ошибка! Не удалось открыть файл с ценами");
            return false;
        }
        // The caption row ("GTIN") matches no line, so every row may be tried.
        for (qsizetype r = 0; r < sheet->rows.size(); ++r) {
            const QStringList& row = sheet->rows.at(r);
            const QString gtin = row.value(1).trimmed();
            if (gtin.isEmpty())
                continue;
            for (UpdLine& l : lines) {
                if (!sameGtin(l.key, gtin))
                    continue;
                if (!row.value(2).trimmed().isEmpty())
                    l.name = row.value(2).trimmed();
                if (!row.value(0).trimmed().isEmpty())
                    setPriceText(l, row.value(0));
            }
        }
        return true;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Не удалось открыть файл с ценами");
        return false;
    }
    const QByteArray bytes = f.readAll();
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter))
        text = cp1251::decode(bytes);
    const QStringList fileLines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (UpdLine& l : lines) {
        // The GTIN field of a file line must be the line's GTIN, not just contain it.
        for (const QString& fl : fileLines) {
            const qsizetype semi = fl.indexOf(QLatin1Char(';'));
            if (semi < 0 || !sameGtin(fl.left(semi), l.key))
                continue;
            const QString price = fl.mid(semi + 1).section(QLatin1Char(';'), 0, 0).trimmed();
            if (!price.isEmpty())
                setPriceText(l, price);
            break;
        }
    }
    return true;
}

bool savePriceTemplate(const QVector<UpdLine>& lines, const QString& path, QString* error)
{
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        QByteArray bytes;
        for (const UpdLine& l : lines)
            bytes += cp1251::encode(l.key + QStringLiteral(";\r\n"));
        if (!writeFileAtomically(path, bytes).ok) {
            *error = QStringLiteral("Ошибка создания файла");
            return false;
        }
        return true;
    }
    QTemporaryDir dir;
    const QString tmp = dir.filePath(QStringLiteral("template.xlsx"));
    lxw_workbook* wb = workbook_new(QFile::encodeName(tmp).constData());
    if (!wb) {
        *error = QStringLiteral("Ошибка создания файла");
        return false;
    }
    const codes::TableSheet t = codes::addTableSheet(wb, QStringLiteral("Цены на товары"), true);
    lxw_worksheet* ws = t.sheet;
    lxw_format* head = t.head;
    lxw_format* cell = t.boxed;
    format_set_num_format(cell, "@");
    const char* captions[] = {"Цена без НДС", "GTIN", "Наименование"};
    for (int c = 0; c < 3; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), captions[c], head);
    worksheet_set_column(ws, 0, 0, 14, nullptr);
    worksheet_set_column(ws, 1, 1, 18, nullptr);
    worksheet_set_column(ws, 2, 2, 60, nullptr);
    lxw_row_t r = 1;
    for (const UpdLine& l : lines) {
        worksheet_write_blank(ws, r, 0, cell);
        worksheet_write_string(ws, r, 1, l.key.toUtf8().constData(), cell);
        worksheet_write_string(ws, r, 2, l.name.toUtf8().constData(), cell);
        ++r;
    }
    if (workbook_close(wb) != LXW_NO_ERROR) {
        *error = QStringLiteral("Ошибка создания файла");
        return false;
    }
    QFile in(tmp);
    if (!in.open(QIODevice::ReadOnly) || !writeFileAtomically(path, in.readAll()).ok) {
        *error = QStringLiteral("Ошибка создания файла");
        return false;
    }
    return true;
}

void applyDescription(UpdLine& line, const DescriptionValues& d)
{
    if (!d.name.trimmed().isEmpty() && d.name != line.name)
        line.name = d.name;
    const std::optional<qint64> price = parseKopecks(d.price);
    if (price && *price != 0)
        line.price = *price;
    line.rate = d.sno.isEmpty() ? QStringLiteral("без НДС") : d.sno;
    recalc(line);
}

} // namespace edo
