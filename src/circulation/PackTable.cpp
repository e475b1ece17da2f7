#include "circulation/PackTable.h"

#include "circulation/Sscc.h"
#include "codes/CodeFiles.h"
#include "codes/CodeTable.h"
#include "core/Cp1251.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>

namespace circulation {

using codes::GS;

namespace {

const QString kCrlf = QStringLiteral("\r\n");

int itemCount(const CodeTable& table)
{
    return table.isFilled() ? table.rowCount() : 0;
}

// Column 2 of an ordinary table is the item's key; an 18- or 20-character value is a pack.
QString itemKeyOf(const CodeTable& table, int row)
{
    if (table.kind() == kKindAgregat)
        return table.cell(row, 3);
    const QString key = table.cell(row, 2);
    return key.size() == 18 || key.size() == 20 ? QString() : key;
}

// Whether text stands at the 1-based position.
bool at(const QString& s, int position, const char* text)
{
    return QStringView(s).mid(position - 1).startsWith(QLatin1String(text));
}

// UTF-8 (its mark dropped), or Windows-1251 when the bytes are not UTF-8.
QString decodeText(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? cp1251::decode(bytes) : text;
}

QStringList textLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

// Saves lines under SSCC/ with the window's messages; false when the save failed.
bool saveLeftOver(Dialogs& dialogs, const QString& programDir, const QString& stem, const QStringList& lines,
                  const QDateTime& now, const QString& savedText, const QString& failedText)
{
    const QString name = stem + QString::number(lines.size()) + QStringLiteral("шт_") + fileStamp(now) +
                         QStringLiteral(".txt");
    const QString path = saveInSsccFolder(programDir, name, lines);
    if (path.isEmpty()) {
        dialogs.error(failedText);
        return false;
    }
    dialogs.info(savedText + path);
    return true;
}

} // namespace

QString packKindCaption(PackKind kind)
{
    switch (kind) {
    case PackKind::Kigu:
        return QStringLiteral("Групповая упаковка (КИГУ)");
    case PackKind::Sscc:
        return QStringLiteral("Транспортная упаковка (SSCC)");
    case PackKind::Kitu:
        return QStringLiteral("Транспортная упаковка (КИТУ)");
    case PackKind::Set:
        return QStringLiteral("Набор (КИН)");
    }
    return {};
}

QString packColumnCaption(PackKind kind)
{
    return kind == PackKind::Set ? QStringLiteral("Упаковка набора (КИН)") : packKindCaption(kind);
}

Pack singlePack(const CodeTable& table, const QString& code, bool trimmed)
{
    Pack p{code, {}};
    for (int r = 0; r < itemCount(table); ++r)
        p.items << (trimmed ? table.cell(r, 1).trimmed() : table.cell(r, 1));
    return p;
}

QVector<Pack> packsOfTable(const CodeTable& table)
{
    QVector<Pack> packs;
    QHash<QString, int> index;
    QString previous;
    for (int r = 0; r < itemCount(table); ++r) {
        const QString pack = table.cell(r, 2).trimmed();
        if (r == 0 || pack != previous) {
            if (!index.contains(pack)) {
                index.insert(pack, int(packs.size()));
                packs.append({pack, {}});
            }
        }
        previous = pack;
        packs[index.value(pack)].items << table.cell(r, 1).trimmed();
    }
    return packs;
}

void fillMultiPack(CodeTable& table, const QVector<PackRow>& rows, const QString& packCaption)
{
    QVector<QStringList> cells;
    cells.reserve(rows.size());
    for (const PackRow& r : rows)
        cells.append({QString(), r.item, r.pack, r.itemKey, r.packKey});
    QStringList headers = CodeTable::kDefaultHeaders.mid(0, 3);
    while (headers.size() < 5)
        headers << QString();
    headers[1] = QStringLiteral("Вложения");
    headers[2] = packCaption;
    const QVector<int> widths = {CodeTable::kDefaultWidths.value(0), 260, 260, -1, -1}; // keys not shown
    table.setKind(kKindAgregat);
    table.reset(headers, widths, cells);
}

QString distributeOverSscc(CodeTable& table, const QString& prefix, int extension, qint64 start, int perPack,
                           qint64* next)
{
    const int count = itemCount(table);
    const int packCount = (count + perPack - 1) / perPack;
    QString problem;
    const QStringList sscc = ssccRange(prefix, extension, start, std::max(packCount, 1), &problem);
    if (!problem.isEmpty())
        return problem;
    QVector<PackRow> rows;
    rows.reserve(count);
    for (int r = 0; r < count; ++r)
        rows.append({table.cell(r, 1), itemKeyOf(table, r), sscc[r / perPack], QString()});
    fillMultiPack(table, rows, QStringLiteral("Упаковки SSCC"));
    *next = start + packCount;
    return {};
}

PackCodes readPackCodeFiles(const QStringList& files, const QString& participantInn)
{
    PackCodes out;
    for (const QString& file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            out.codes.clear();
            out.error = QStringLiteral("Не удалось открыть файл с кодами упаковок");
            return out;
        }
        for (const QString& raw : textLines(decodeText(f.readAll()))) {
            const QString line = raw.trimmed();
            if (line.size() > 17)
                out.codes.append(codes::splitFileCode(line, participantInn));
        }
    }
    return out;
}

bool distributeOverPackCodes(CodeTable& table, QVector<codes::SplitCode>& packs, int perPack,
                             Dialogs& dialogs, const QString& programDir, const QDateTime& now)
{
    const int items = itemCount(table);
    if (perPack < 1) {
        dialogs.error(QStringLiteral("Введите количество, которое будет в каждой упаковке"));
        return false;
    }
    if (perPack > items) {
        dialogs.error(
            QStringLiteral("Количество в одной упаковке не может быть больше количества кодов вложений"));
        return false;
    }
    const qint64 p = packs.size();
    const qint64 wanted = qint64(perPack) * p;
    int usedPacks = int(p);
    if (wanted > items) {
        usedPacks = items / perPack;
        if (!dialogs.confirm(QStringLiteral("ВНИМАНИЕ!!!\r\nНе хватает ") + QString::number(wanted - items) +
                             QStringLiteral(" кодов вложений для создания ") + QString::number(p) +
                             QStringLiteral(" упаковок") + kCrlf + QStringLiteral("Создаем ") +
                             QString::number(usedPacks) +
                             QStringLiteral(" упаковок и сохраняем лишние коды упаковок?")))
            return false;
        QStringList spare;
        for (int i = usedPacks; i < p; ++i)
            spare << packs[i].id + packs[i].key;
        // Pack codes leave the list only once they are safe in a file.
        if (!saveLeftOver(dialogs, programDir, QStringLiteral("Не использованные коды упаковок_"), spare, now,
                          QStringLiteral("Не использованные коды упаковок сохранены в файл:\r\n"),
                          QStringLiteral("Не использованные коды упаковок сохранить не удалось\r\n"
                                         "Сохраните их самостоятельно")))
            return false;
        packs.resize(usedPacks);
    } else if (wanted < items) {
        if (!dialogs.confirm(QStringLiteral("ВНИМАНИЕ!!!\r\nПри формировании ") + QString::number(p) +
                             QStringLiteral(" упаковок остаются лишними ") + QString::number(items - wanted) +
                             QStringLiteral(" кодов вложений") + kCrlf + QStringLiteral("Создаем ") +
                             QString::number(p) + QStringLiteral(" упаковок и сохраняем лишние?")))
            return false;
    }
    const int keep = usedPacks * perPack;
    if (keep < items) {
        QStringList spare;
        for (int r = keep; r < items; ++r)
            spare << table.cell(r, 1) + itemKeyOf(table, r);
        if (!saveLeftOver(dialogs, programDir, QStringLiteral("Не использованные в упаковках вложения_"),
                          spare, now,
                          QStringLiteral("Не использованные в упаковках вложения сохранены в файл:\r\n"),
                          QStringLiteral("Не использованные в упаковках вложения не удалось сохранить\r\n"
                                         "Сохраните их самостоятельно")))
            return false;
    }
    QVector<PackRow> rows;
    rows.reserve(keep);
    for (int r = 0; r < keep; ++r) {
        const codes::SplitCode& pack = packs[r / perPack];
        rows.append({table.cell(r, 1), itemKeyOf(table, r), pack.id, pack.key});
    }
    fillMultiPack(table, rows, QStringLiteral("Упаковки"));
    return true;
}

QString workbookCode(const QString& value)
{
    QString v = value;
    v.replace(QLatin1String("_x001D_"), QString(GS), Qt::CaseInsensitive);
    v = v.trimmed();
    const qsizetype gs = v.indexOf(GS);
    if (gs >= 0)
        return v.left(gs);
    switch (v.size()) {
    case 18:
        return QStringLiteral("00") + v;
    case 25:
        return at(v, 1, "01") && at(v, 17, "21") ? v : v.left(21);
    case 29:
        return v.left(21);
    case 31:
        return at(v, 1, "01") && at(v, 17, "21") && at(v, 26, "93") ? v.left(25) : v;
    case 35:
    case 41:
        return at(v, 1, "01") && at(v, 17, "21") && at(v, 26, "8005") ? v.left(25) : v;
    default:
        return v;
    }
}

QVector<PackRow> aggregationRowsOfSheet(const QVector<QStringList>& sheet)
{
    QVector<PackRow> rows;
    for (const QStringList& r : sheet) {
        const QString item = r.value(0).trimmed();
        const QString pack = r.value(1).trimmed();
        // Rows are judged as written: _x001D_ counts as seven characters here.
        if (item.size() <= 17 || pack.size() <= 17)
            continue;
        rows.append({workbookCode(item), QString(), workbookCode(pack), QString()});
    }
    return rows;
}

QString tsdItemCode(const QString& line)
{
    const QString& l = line;
    const qsizetype gs = l.indexOf(GS);
    if (gs >= 0)
        return l.left(gs);
    if (l.size() == 24 || l.size() == 25)
        return l;
    if (l.size() == 31)
        return at(l, 26, "93") ? l.left(25) : l;
    if (!at(l, 1, "01") || !at(l, 17, "21"))
        return l;
    if (at(l, 32, "91") && at(l, 38, "92"))
        return l.left(31);
    if (at(l, 25, "91") && at(l, 31, "92"))
        return l.left(24);
    if (at(l, 32, "93"))
        return l.left(31);
    if (at(l, 25, "93"))
        return l.left(24);
    if (at(l, 26, "93"))
        return l.left(25);
    return l;
}

QVector<PackRow> aggregationRowsOfTsd(const QByteArray& bytes)
{
    QVector<PackRow> rows;
    QString pack; // items above the first pack line keep an empty pack
    for (const QString& raw : textLines(decodeText(bytes))) {
        QString l = raw.trimmed();
        if (l.size() <= 17)
            continue;
        while (!l.isEmpty() && (l.front() == QChar(u'и') || l.front() == GS))
            l.remove(0, 1);
        const qsizetype tab = l.indexOf(QLatin1Char('\t'));
        if (tab >= 0)
            l.truncate(tab);
        if (l.size() > 18 && l.at(18) == QLatin1Char(';'))
            l.truncate(18);
        else if (l.size() > 20 && l.at(20) == QLatin1Char(';'))
            l.truncate(20);
        if (isValidSscc(l)) {
            pack = completeSscc(l);
            continue;
        }
        rows.append({tsdItemCode(l), QString(), pack, QString()});
    }
    return rows;
}

QString aggregationTableName(const QString& inn)
{
    return QStringLiteral("Таблица для агрегации Tarvenkol ИНН ") + inn;
}

WriteResult saveAggregationXlsx(const CodeTable& table, const QString& path)
{
    return codes::writeXlsxAtomically(path, [&table](lxw_workbook* wb) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Описания упаковок");
        worksheet_set_paper(ws, 9); // A4
        worksheet_set_landscape(ws);
        worksheet_set_column_pixels(ws, 0, 0, std::max(0, table.width(1)), nullptr);
        worksheet_set_column_pixels(ws, 1, 1, std::max(100, table.width(2)), nullptr);
        for (int r = 0; r < itemCount(table); ++r)
            for (int c = 1; c <= 3; ++c)
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c - 1),
                                       codes::xlsxCellText(table.cell(r, c)).toUtf8().constData(), nullptr);
    });
}

QVector<QStringList> printSequence(const CodeTable& table, bool packsFirst)
{
    QVector<QStringList> out;
    const int n = itemCount(table);
    auto packOf = [&table](int r) { return QStringList{table.cell(r, 2).trimmed(), table.cell(r, 4)}; };
    for (int r = 0; r < n; ++r) {
        const bool newPack = r == 0 || table.cell(r, 2).trimmed() != table.cell(r - 1, 2).trimmed();
        if (packsFirst && newPack)
            out.append(packOf(r));
        if (!packsFirst && newPack && r > 0)
            out.append(packOf(r - 1));
        out.append({table.cell(r, 1), table.cell(r, 3)});
    }
    if (!packsFirst && n > 0)
        out.append(packOf(n - 1));
    return out;
}

QStringList ssccOfTable(const CodeTable& table)
{
    QStringList out;
    const bool multi = table.kind() == kKindAgregat;
    for (int r = 0; r < itemCount(table); ++r) {
        const QString code = table.cell(r, multi ? 2 : 1).trimmed();
        if (code.size() != 18 && code.size() != 20)
            continue;
        const QString full = completeSscc(code);
        if (!multi || out.isEmpty() || out.last() != full)
            out << full;
    }
    return out;
}

} // namespace circulation
