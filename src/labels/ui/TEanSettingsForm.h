#pragma once
#include "core/AppPaths.h"

#include <QDialog>

class CodeTable;
class Dialogs;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// "Настройка печати штриховых кодов": where the EAN-13 of each user label comes from, and the
// composition of in-store EAN-13 numbers from a prefix and a serial number.
class TEanSettingsForm : public QDialog
{
    Q_OBJECT
public:
    TEanSettingsForm(const CodeTable& table, Dialogs& dialogs, const AppPaths& paths, const QString& inn,
                     const QString& eanField, QWidget* parent = nullptr);

    QString ean() const;
    int mode() const;
    int column() const { return m_column; }
    bool saved() const { return m_saved; }

public slots:
    void SaveEanSettings();
    void CancelEanSettings() { reject(); }

private:
    void modeChanged();
    void recompose();
    void columnChosen(int index);
    void refreshPreview();
    void fillColumns();

    const CodeTable& m_table;
    Dialogs& m_dialogs;
    AppPaths m_paths;
    QString m_inn;
    int m_column = -1;
    bool m_saved = false;
    QButtonGroup* m_modes;
    QComboBox* cbPrefix;
    QLineEdit* edSerial;
    QLineEdit* edEan;
    QLabel* imgEan;
    QCheckBox* cbNotEan;
    QComboBox* cbColumn;
};
