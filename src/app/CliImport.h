#pragma once
#include "app/Cli.h"

class CodeTable;
namespace codes {
struct ImportedTable;
}

// `import [--inn INN] [--filter N | --xlsx | --pdf | --tsd] [--requisites FILE] FILE...`
int runImport(CliContext& ctx);

extern const QString kMsgFilterRange;

// An import's table laid out as the main window lays it out after loading; false (with the
// message in *error) when the import failed.
bool loadImported(const codes::ImportedTable& imported, CodeTable& table, QString* error);
