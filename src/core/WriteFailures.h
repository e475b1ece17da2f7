#pragma once
#include <QStringList>

// Settings and secrets this run failed to save (a full disk, a file-size limit). Windows tell
// the user where it matters; a verb that did its work but lost a setting still exits with a
// failure, naming the files.
void noteWriteFailure(const QString& path);
QStringList writeFailures(); // the files, each once, in the order they failed
