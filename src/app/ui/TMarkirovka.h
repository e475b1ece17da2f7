#pragma once
#include "core/AppPaths.h"

#include <QMainWindow>

class Dialogs;

class TMarkirovka : public QMainWindow
{
    Q_OBJECT
public:
    TMarkirovka(const AppPaths& paths, Dialogs& dialogs, QWidget* parent = nullptr);

private:
    AppPaths m_paths;
    Dialogs& m_dialogs;
};
