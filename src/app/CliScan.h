#pragma once
#include "app/Cli.h"

// `scan (--serial DEVICE | --listen ADDRESS[:PORT] | --stdin) [--mode add|verify|delete]
//  [--count N] [--emulate-keyboard] [--filter N | --xlsx | --tsd] [CODEFILE]`
int runScan(CliContext& ctx);
// `compare-tsd [--filter N | --xlsx | --tsd] CODEFILE TSDFILE`
int runCompareTsd(CliContext& ctx);
// `update-check [--install]`
int runUpdateCheck(CliContext& ctx);
