#pragma once
#include <QObject>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class TSUZ_Form;

// The "Выгрузки" tab: export tasks of the participant's code balances (create, list, save the
// archive of the selected task into the program folder).
class ExportsPanel : public QObject
{
    Q_OBJECT
public:
    explicit ExportsPanel(TSUZ_Form& form);

    void sbNewTaskClick();
    void sbAllTaskClick();
    void sbGetTaskClick();

private:
    TSUZ_Form& m_form;
    QCheckBox* cbUnit = nullptr;
    QCheckBox* cbLevel1 = nullptr;
    QCheckBox* cbLevel2 = nullptr;
    QLineEdit* edGtinTask = nullptr;
    QCheckBox* cbApplied = nullptr;
    QDateEdit* dtAppliedN = nullptr;
    QDateEdit* dtAppliedE = nullptr;
    QComboBox* cbStatusTask = nullptr;
    QCheckBox* cbAllTask = nullptr;
};

// Adds the tab's controls and sets the form's tasksRequested hook; the form owns the panel.
ExportsPanel* installExports(TSUZ_Form& form);
