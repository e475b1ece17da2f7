#pragma once
#include "core/AtomicFile.h"

#include <QString>

#include <functional>

struct lxw_workbook;

namespace codes {

// Writes an XLSX file as every table of the program is saved: the workbook is built under a
// temporary name in the target folder (company "Tarvenkol" in its properties) and renamed into
// place only when complete, so a failure leaves what was there. `fill` adds the sheets.
WriteResult writeXlsxAtomically(const QString& path, const std::function<void(lxw_workbook*)>& fill);

// A cell text as XLSX stores it: the group separator written as _x001D_.
QString xlsxCellText(const QString& cell);

} // namespace codes
