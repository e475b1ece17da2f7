#pragma once
#include "core/AtomicFile.h"

#include <QString>

#include <functional>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace codes {

// Writes an XLSX file as every table of the program is saved: the workbook is built under a
// temporary name in the target folder (company "Tarvenkol" in its properties) and renamed into
// place only when complete, so a failure leaves what was there. `fill` adds the sheets.
WriteResult writeXlsxAtomically(const QString& path, const std::function<void(lxw_workbook*)>& fill);

// A sheet printed as the program's tables are, A4 landscape, with a bold centred format for the
// heading (bordered too when headBoxed) and a thin-bordered one for the cells.
struct TableSheet
{
    lxw_worksheet* sheet;
    lxw_format* head;
    lxw_format* boxed;
};
TableSheet addTableSheet(lxw_workbook* wb, const QString& name, bool headBoxed = false);

// A cell text as XLSX stores it: the group separator written as _x001D_.
QString xlsxCellText(const QString& cell);

} // namespace codes
