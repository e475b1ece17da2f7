// XLSX tables: the first sheet, its first row the headers.
#include "codes/CodeImport.h"
#include "codes/CodeRules.h"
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
    t.rows = CodeRows::fromList(rows);
    return t;
}

} // namespace codes
