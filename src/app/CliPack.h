#pragma once
#include "app/Cli.h"

// `sscc`: "Сгенерировать" of the SSCC panel (the codes on standard output, the list saved under
// SSCC/, the next number stored), or with --check "Проверить" on the codes of files.
int runSscc(CliContext& ctx);

// `pack`: the packing tab. The table from code files (one pack, or distributed over generated
// SSCCs or over pack codes of files), an aggregation workbook or a terminal export; then the
// upload file, the aggregation workbook, or the documents sent to GIS MT.
int runPack(CliContext& ctx);
