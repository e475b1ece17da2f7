#pragma once
#include "core/IniFile.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;

// "Настройки сохранения заказов": where downloaded code files go and how they are named.
class TOptionSUZform : public QDialog
{
    Q_OBJECT
public:
    TOptionSUZform(IniFile ini, QWidget* parent = nullptr);

    void btnSaveClick(); // "Сохранить": writes the keys and closes

private:
    IniFile m_ini;
    QCheckBox* cbMyDir = nullptr;
    QCheckBox* cbMyFolder = nullptr;
    QGroupBox* gbFolderName = nullptr;
    QCheckBox* cbFileName = nullptr;
    QCheckBox* cbFileInn = nullptr;
    QCheckBox* cbFileDate = nullptr;
    QCheckBox* cbDialog = nullptr;
    QCheckBox* cbDateTime = nullptr;
    QCheckBox* cbRename = nullptr;
    QWidget* pRename = nullptr;
    QCheckBox* cbName = nullptr;
    QCheckBox* cbPack = nullptr;
    QCheckBox* cbWeight = nullptr;
    QCheckBox* cbFat = nullptr;
};
