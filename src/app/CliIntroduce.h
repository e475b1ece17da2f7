#pragma once
#include "app/Cli.h"

// `tarvenkol introduce`: the introduction tab on the code files: the upload file (--out FILE)
// or the document sent to GIS MT (--send).
int runIntroduce(CliContext& ctx);
