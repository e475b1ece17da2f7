// Status checks and code information of the main window.
#include "app/ui/TMarkirovka.h"

void TMarkirovka::setUpChecks()
{
}
