// File imports of the main window: code files, XLSX tables, PDF label sheets, terminal
// exports and additional label requisites.
#include "app/ui/TMarkirovka.h"

void TMarkirovka::ImportCodeFiles() {}

void TMarkirovka::ImportPdf() {}

void TMarkirovka::ImportXlsxTable() {}

void TMarkirovka::AddLabelRequisites() {}

void TMarkirovka::ImportTsdFile() {}
