#pragma once
#include "app/Cli.h"

// `tarvenkol certs`: one line per certificate of the certificate list, exactly what the four
// lists of the GIS MT window hold: list text, TAB, thumbprint, TAB, INN, TAB, person.
int runCerts(CliContext& ctx);

// `tarvenkol sign [--detached] [--thumbprint T] FILE`: the Base64 signature of the file's
// bytes on one line (attached unless --detached), with the certificate T or the one
// remembered in the settings. A key password is read from standard input.
int runSign(CliContext& ctx);
