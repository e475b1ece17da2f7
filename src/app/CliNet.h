#pragma once
#include "app/Cli.h"

// `tarvenkol lookup-inn INN`: the company name exactly as the main window's lookup finds it,
// using and filling the cache in Tarvenkol.ini.
int runLookupInn(CliContext& ctx);

// `tarvenkol set-secret NAME`: stores the secret read from standard input (first line) in the
// secret store; NAME is dadata-api-key. Nothing is echoed.
int runSetSecret(CliContext& ctx);
