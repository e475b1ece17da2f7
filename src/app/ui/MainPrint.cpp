// Label printing from the main window: the print tab, the print run, the one-label print of
// the table's context menu and the EAN-13 settings.
#include "app/ui/TMarkirovka.h"

void TMarkirovka::setUpPrinting() {}
