#pragma once
#include <QString>
#include <QStringList>

class TMarkirovka;

// A file named alone on the command line, as a file manager passes it on a double click: a
// cash-register export (*.crpt). Takes it out of args and returns its absolute path, or empty.
QString takeStartupFile(QStringList& args);

// Opens the file in the window that shows it: the export viewer over the main window.
void openStartupFile(TMarkirovka& window, const QString& path);
