#pragma once
#include <QObject>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TSUZ_Form;

// The search of the participant's own codes on the ГИС МТ tab: the filter panel pOtbor and
// "Запросить доступные коды". Pages of 1000 codes are read into the code table behind the wait
// panel until the last page or "ПРЕРВАТЬ".
class CodeSearchPanel : public QObject
{
    Q_OBJECT
public:
    explicit CodeSearchPanel(TSUZ_Form& form);

    void SearchCodes();
    // Runs after the code table was filled (the main window recomputes its commands).
    std::function<void()> codesLoaded;

private:
    void enableControls(bool on);

    TSUZ_Form& m_form;
    QGroupBox* pOtbor = nullptr;
    QComboBox* cbStatusKM = nullptr;
    QComboBox* cbEmisType = nullptr;
    QLineEdit* GtEdit = nullptr;
    QCheckBox* cbOnlyPack = nullptr;
    QComboBox* cbAgregat = nullptr;
    QCheckBox* cbDateEmis = nullptr;
    QWidget* pDateEmis = nullptr;
    QDateEdit* dtEmisN = nullptr;
    QDateEdit* dtEmisE = nullptr;
    QComboBox* cbOwnerProd = nullptr;
    QLineEdit* edInnOtbor = nullptr;
    QPushButton* btnSearchCodes = nullptr;
};

// Adds the code search to the form's ГИС МТ tab; the form owns it.
CodeSearchPanel* installCodeSearch(TSUZ_Form& form);
