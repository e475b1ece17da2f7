#pragma once
#include "app/Cli.h"

// The National Catalogue verbs and the GTIN descriptions.
int runNkSend(CliContext& ctx);
int runNkFeed(CliContext& ctx);
int runNkList(CliContext& ctx);
int runNkSign(CliContext& ctx);
int runNkProduct(CliContext& ctx);
int runGtinCard(CliContext& ctx);
