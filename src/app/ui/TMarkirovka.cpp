#include "app/ui/TMarkirovka.h"

TMarkirovka::TMarkirovka(const AppPaths& paths, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_paths(paths), m_dialogs(dialogs)
{
    setWindowTitle(QStringLiteral(" Tarvenkol"));
}
