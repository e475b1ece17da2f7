#pragma once
#include "app/Cli.h"

// `import [--inn INN] [--filter N | --xlsx | --pdf | --tsd] [--requisites FILE] FILE...`
int runImport(CliContext& ctx);
