#pragma once
#include "circulation/Correction.h"
#include "codes/ui/TabPage.h"

#include <QList>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTableWidget;

// "Корректировка": correction of the codes' production date, emission type and permit
// documents (CIS_INFORMATION_CHANGE), with the lookup of a permit document in GIS MT.
class TCorrectionTab : public TabPage
{
    Q_OBJECT
public:
    explicit TCorrectionTab(TabHost& host, QWidget* parent = nullptr);
    void startUp(const IniFile& ini) override;
    void followToken(bool on, bool haveToken) override;

    void sbAddSertClick();
    void cbCisChangeClick();
    void sbSearchRDClick();
    void cbClearSgrClick();
    void sbDelSgrClick();
    const QList<circulation::Permit>& permits() const { return m_permits; }
    // The permit viewer's "Распечатать" (the program prints through its label engine).
    std::function<void(const QString& text)> printPermit;

private:
    void showPermits();
    circulation::Permit typedPermit() const;

    QCheckBox* cbDatePrKor;
    QDateEdit* dtpDatePrKor;
    QCheckBox* ckbTipEmicKor;
    QComboBox* cbTipEmisKor;
    QComboBox* cbVidDocKorr;
    QLineEdit* edNameDokKorr;
    QDateEdit* dtpDateSertKorr;
    QPushButton* sbAddSert;
    QPushButton* sbSearchRD;
    QTableWidget* sgSert;
    QPushButton* cbClearSgr;
    QPushButton* sbDelSgr;
    QGroupBox* rgSert;
    QRadioButton* rbAddSert;
    QRadioButton* rbReplaceSert;
    QPushButton* cbCisChange;
    QList<circulation::Permit> m_permits;
};
