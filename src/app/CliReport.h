#pragma once
#include "app/Cli.h"

// `tarvenkol report`: the application or dropout report of the code files (--send), a report's
// status (--status) or receipt (--receipt), the places of activity (--places) and the FIAS
// identifier of an address (--fias-by-address).
int runReport(CliContext& ctx);
