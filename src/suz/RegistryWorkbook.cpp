/*
 * Writes a result table as an xlsx workbook and proposes a file name for it. saveRegistryWorkbook
 * passes a lambda to codes::writeXlsxAtomically, which supplies the workbook. The lambda adds one
 * worksheet and writes a bold, centred, bordered caption row with the data rows below it.
 * proposedRegistryName works on its own: it picks a title by tab and mode and appends the INN.
 */
#include "suz/RegistryWorkbook.h"

#include "codes/XlsxFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cstdio>

namespace suz {

QString proposedRegistryName(const QString& tab, const QString& mode, const QString& inn)
{
    const QString tail = QStringLiteral(" Tarvenkol ИНН ") + inn;
    // On the suz tab every mode except GTIN gets the orders name; on the gis tab an unlisted mode
    // gets no name at all.
    if (tab == QLatin1String("suz"))
        return (mode == QLatin1String("GTIN") ? QStringLiteral("Описание GTIN")
                                              : QStringLiteral("Реестр заказов СУЗ")) +
               tail;
    if (tab == QLatin1String("gis")) {
        if (mode == QLatin1String("DOKUMENT"))
            return QStringLiteral("Реестр документов") + tail;
        if (mode == QLatin1String("VOUCHER"))
            return QStringLiteral("Реестр кассовых чеков") + tail;
        if (mode == QLatin1String("GTIN"))
            return QStringLiteral("Описание GTIN") + tail;
        return {};
    }
    if (tab == QLatin1String("edo"))
        return QStringLiteral("Реестр документов ЭДО") + tail;
    return {};
}

WriteResult saveRegistryWorkbook(const RegistryTable& table, const QString& path)
{
    return codes::writeXlsxAtomically(path, [&table](lxw_workbook* wb) {
        const bool gtins = table.kind == RegistryTable::Kind::Gtins;
        // Only a Gtins table from the suz tab gets the descriptions sheet name; every other table
        // gets the document list name.
        const QByteArray sheetName =
            (table.suzTab && gtins ? QStringLiteral("Описания товаров") : QStringLiteral("Список документов"))
                .toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.constData());
        lxw_format* head = workbook_add_format(wb);
        format_set_bold(head);
        format_set_align(head, LXW_ALIGN_CENTER);
        format_set_border(head, LXW_BORDER_THIN);
        lxw_format* plain = workbook_add_format(wb);
        worksheet_set_paper(ws, 9); // A4
        worksheet_set_landscape(ws);
        // The caption count sets the column count: row fields beyond it are not written, and
        // missing fields are written as empty cells.
        const int cols = int(table.captions.size());
        for (int c = 0; c < cols; ++c) {
            // A missing width defaults to 64 pixels and a negative one becomes 0; the fixed widths
            // below replace the table's own widths.
            int width = std::max(0, table.widths.value(c, 64));
            if (c == 0 && gtins)
                width = 90;
            else if (c == 1 && table.kind == RegistryTable::Kind::Orders)
                width = 200;
            worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(c), uint32_t(width), nullptr);
            const QString caption = c == 0 && gtins ? QStringLiteral("Количество") : table.captions[c];
            worksheet_write_string(ws, 0, lxw_col_t(c), codes::xlsxCellText(caption).toUtf8().constData(),
                                   head);
        }
        // Data start on sheet row 1, under the captions, and column 0 stays blank in every data
        // row.
        for (int r = 0; r < table.rows.size(); ++r)
            for (int c = 1; c < cols; ++c) // running numbers are not exported
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c),
                                       codes::xlsxCellText(table.rows[r].value(c)).toUtf8().constData(),
                                       plain);
    });
}

} // namespace suz
