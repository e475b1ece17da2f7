#pragma once
#include "app/Cli.h"

class CodeTable;
namespace codes {
struct ImportedTable;
}

// `import [--inn INN] [--filter N | --xlsx | --pdf | --tsd] [--requisites FILE] FILE...`
int runImport(CliContext& ctx);

extern const QString kMsgFilterRange;

// The code files read and imported as the window's code-file dialog does; when a file is not a
// text file, the reason follows the window's message on its own line.
codes::ImportedTable importCodeFilesExplained(const QStringList& files, int filter, const QString& inn);

// An import's table laid out as the main window lays it out after loading; false (with the
// message in *error) when the import failed.
bool loadImported(codes::ImportedTable imported, CodeTable& table, QString* error);
