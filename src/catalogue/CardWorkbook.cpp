#include "catalogue/CardWorkbook.h"

#include "catalogue/Card.h"
#include "codes/XlsxFile.h"
#include "codes/XlsxTableReader.h"

#include <xlsxwriter.h>

namespace catalogue {

namespace {

constexpr int kShownTkColumns = 21;
// TK columns the template carries, in its order.
const QList<int> kTemplateColumns{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20};

QStringList trimmed(QStringList cells)
{
    for (QString& c : cells)
        c = c.trimmed();
    return cells;
}

bool startsWith(const QStringList& row, const QStringList& headers)
{
    const QStringList cells = trimmed(row);
    if (cells.size() < headers.size())
        return false;
    for (int i = 0; i < headers.size(); ++i)
        if (cells[i] != headers[i].trimmed())
            return false;
    return true;
}

void writeRow(lxw_worksheet* ws, int row, const QStringList& cells, lxw_format* format = nullptr)
{
    for (int c = 0; c < cells.size(); ++c)
        worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(c),
                               codes::xlsxCellText(cells[c]).toUtf8().constData(), format);
}

} // namespace

const QStringList kTechTemplateHeaders = [] {
    QStringList h;
    for (int c : kTemplateColumns)
        h << kTkHeaders[c];
    return h;
}();

QString cardTableFileName(const QString& kind, const QString& inn)
{
    return (kind == QLatin1String("AL") ? QStringLiteral("Описание Gtin для заказов Tarvenkol ИНН ")
                                        : QStringLiteral("Описание товаров для НК Tarvenkol ИНН ")) +
           inn.trimmed();
}

WriteResult saveCardTable(const QString& path, const QString& kind, const QVector<QStringList>& rows)
{
    const bool listed = kind == QLatin1String("AL");
    return codes::writeXlsxAtomically(path, [&](lxw_workbook* wb) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, (listed ? kAlSheet : kTkSheet).toUtf8().constData());
        lxw_format* head = workbook_add_format(wb);
        format_set_bold(head);
        if (listed) {
            writeRow(ws, 0,
                     {QStringLiteral("Кол-во"), QStringLiteral("GTIN"), QStringLiteral("Наименование")},
                     head);
            for (int r = 0; r < rows.size(); ++r) {
                // Order files take 14-digit GTINs; the list may give them without the leading zero.
                const QString gtin = rows[r].value(1).trimmed();
                writeRow(ws, r + 1, {QString(), gtin.rightJustified(14, QLatin1Char('0')), rows[r].value(2)});
            }
            return;
        }
        writeRow(ws, 0, kTkHeaders.mid(0, kShownTkColumns), head);
        for (int r = 0; r < rows.size(); ++r) {
            QStringList cells = rows[r].mid(0, kShownTkColumns);
            while (cells.size() < kShownTkColumns)
                cells << QString();
            writeRow(ws, r + 1, cells);
        }
    });
}

OpenedCardTable openCardTable(const QString& path)
{
    OpenedCardTable opened;
    std::optional<xlsx::Sheet> sheet = xlsx::readSheet(path, kTkSheet);
    if (!sheet)
        sheet = xlsx::readFirstSheet(path);
    if (!sheet || sheet->rows.isEmpty())
        return opened;
    const QStringList& heading = sheet->rows.first();
    if (startsWith(heading, kTkHeaders.mid(0, kShownTkColumns))) {
        for (qsizetype r = 1; r < sheet->rows.size(); ++r) {
            QStringList row = sheet->rows[r].mid(0, kShownTkColumns);
            while (row.size() < kTkColumns)
                row << QString();
            opened.rows << row;
        }
        opened.ok = true;
        return opened;
    }
    if (startsWith(heading, kTechTemplateHeaders)) {
        for (qsizetype r = 1; r < sheet->rows.size(); ++r) {
            const QStringList cells = trimmed(sheet->rows[r]);
            QStringList row(kTkColumns);
            for (int i = 0; i < kTemplateColumns.size(); ++i)
                row[kTemplateColumns[i]] = cells.value(i);
            row[14] = kRowTechnical;
            opened.rows << row;
        }
        opened.ok = opened.technical = true;
    }
    return opened;
}

} // namespace catalogue
