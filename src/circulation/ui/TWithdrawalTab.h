#pragma once
#include "codes/ui/TabPage.h"

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

// "Вывод из оборота": reason, document, buyer of an EAEU country and price of the withdrawal.
class TWithdrawalTab : public TabPage
{
    Q_OBJECT
public:
    explicit TWithdrawalTab(TabHost& host, QWidget* parent = nullptr);
    void startUp(const IniFile& ini) override;
    void followTable(bool filled) override;
    void followToken(bool on, bool haveToken) override;

private:
    void exporterColour();

    QComboBox* cbPrichina;
    QComboBox* cbVidDoc;
    QComboBox* cbOKSM;
    QLineEdit* edINNexp;
    QLineEdit* edPriceVib;
    QLineEdit* DocVivod;
    QDateTimeEdit* DateSpisan;
    QDateTimeEdit* DateReceipt;
    QPushButton* sbVivod;
};
