#pragma once
#include "circulation/Withdrawal.h"
#include "codes/ui/TabPage.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;

// "Вывод из оборота": the withdrawal of the table's codes (LK_RECEIPT) with its reason, primary
// document, place of activity and, for retail, the price of each item.
class TWithdrawalTab : public TabPage
{
    Q_OBJECT
public:
    explicit TWithdrawalTab(TabHost& host, QWidget* parent = nullptr);
    void startUp(const IniFile& ini) override;
    void followTable(bool filled) override;
    void followToken(bool on, bool haveToken) override;

    void cbPrichinaChange();
    void cbVidDocChange();
    void cbOKSMChange();
    void sbVivodClick();
    // Fills the three place lists from GIS MT; the places listed (none after a failure).
    circulation::GisPlaces bbMyModClick();
    void bbAddModClick();
    circulation::WithdrawalFields fields() const;
    // A place registered in GIS MT: into the fields and remembered.
    void takePlace(const QString& address, const QString& fias, const QString& kpp);

private:
    void exporterColour();
    void ClearFias();
    void AddFias();
    void choosePlace(int index);
    QList<circulation::WithdrawalItem> items() const;

    QComboBox* cbPrichina;
    QComboBox* cbVidDoc;
    QComboBox* cbOKSM;
    QLineEdit* edINNexp;
    QLineEdit* edPriceVib;
    QCheckBox* ckbTabPrice;
    QLineEdit* DocVivod;
    QDateTimeEdit* DateSpisan;
    QDateTimeEdit* DateReceipt;
    QLineEdit* edNameDoc;
    QLabel* lbOpisan;
    QLineEdit* edOpisan;
    QLineEdit* edPokINN;
    QComboBox* acbFiasReceipt;
    QComboBox* acbKppReceipt;
    QComboBox* acbAdresReceipt;
    QPushButton* bbMyMod;
    QPushButton* bbAddMod;
    QPushButton* sbVivod;
    QWidget* pDoc;
    QWidget* pKassa;
    QWidget* pCountry;
    QWidget* pBuyer;
    QWidget* pOpisan;
    QWidget* pMod;
    QWidget* pKpp;
};
