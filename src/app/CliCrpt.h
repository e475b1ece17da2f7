#pragma once
#include "app/Cli.h"

// `tarvenkol crpt FILE`: the report of a cash-register export, then the code table it fills.
int runCrpt(CliContext& ctx);
