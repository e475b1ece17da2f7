#pragma once
#include "app/Cli.h"

// `labels [--layout N | --template FILE] [--numbering FIRST] [--vid TEXT] [--prz TEXT]
//  [--requisites FILE] [--range A-B] --pdf OUT.pdf CODEFILE`
int runLabels(CliContext& ctx);
