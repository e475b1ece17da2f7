#pragma once
#include <QDialog>

#include <functional>

class CodeTable;
class Dialogs;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TAndroidForm;

namespace scan {
class ScanLinks;
}

// "Сканируем Data Matrix": the keyboard scanner's input field, the mode of the reads, the
// serial scanner and the phone link, and the comparison with a terminal export.
class TScanForm : public QDialog
{
    Q_OBJECT
public:
    TScanForm(scan::ScanLinks& links, CodeTable& table, Dialogs& dialogs, QWidget* parent = nullptr);

    // Shows the pairing window modally; tests replace it (the result is the dialog's code).
    std::function<int(TAndroidForm&)> runPairing;
    // The window closed: the main window fits its columns and refreshes its commands.
    std::function<void()> closed;

    void edScanEnter();
    void btnSaveClick();
    void cbCOMClick();
    void btnCOMClick();
    void cbAndroidClick();
    void btnAndroidClick();
    void btnTSDClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    int checkedMode() const;
    void listPorts();
    void listAddresses();
    void refreshButtons();

    scan::ScanLinks& m_links;
    CodeTable& m_table;
    Dialogs& m_dialogs;
    QLineEdit* edScan = nullptr;
    QGroupBox* rgMode = nullptr;
    QRadioButton* rbMode[4] = {};
    QCheckBox* cbCOM = nullptr;
    QWidget* pCOM = nullptr;
    QComboBox* cbPorts = nullptr;
    QPushButton* btnCOM = nullptr;
    QCheckBox* cbAndroid = nullptr;
    QWidget* pAndroid = nullptr;
    QComboBox* cbIP = nullptr;
    QLineEdit* edPort = nullptr;
    QPushButton* btnAndroid = nullptr;
};
