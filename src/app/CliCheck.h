#pragma once
#include "app/Cli.h"

// `check-codes [--inn INN] [--filter N] FILE...`: imports code files as the main window's first
// filter does, checks every code's status in GIS MT and prints the table.
int runCheckCodes(CliContext& ctx);
