#pragma once
#include "app/Cli.h"

// `tarvenkol send-doc --type TYPE FILE`: sends the UTF-8 document body in FILE to GIS MT the
// way the windows do (signed, in the envelope, for the product group of the settings), signing
// in first with the remembered certificate when no valid token is held. The follow-up question
// is answered with yes; every message the window would show is printed. A key password is read
// from standard input. Exit status 0 when the document was created and processed.
int runSendDoc(CliContext& ctx);
