#pragma once
#include "app/Cli.h"

// `sets`: the tab "Наборы". Set codes from files identified in the National Catalogue, the items
// of code files matched to them, then SETS_AGGREGATION sent, the upload file or the workbook.
int runSets(CliContext& ctx);
