#pragma once
#include "codes/ui/TabPage.h"

class QDateTimeEdit;
class QLineEdit;
class QPushButton;

// "Отгрузка": recipient, document number and date of the shipment UPD.
class TShipmentTab : public TabPage
{
    Q_OBJECT
public:
    explicit TShipmentTab(TabHost& host, QWidget* parent = nullptr);
    void startUp(const IniFile& ini) override;
    void followTable(bool filled) override;
    // Activation: a filled recipient INN is checked again.
    void recheckRecipient();

private:
    QLineEdit* INN_Resiv;
    QLineEdit* Edit2;
    QLineEdit* DocNamber;
    QDateTimeEdit* DateDoc;
    QPushButton* btnSheepGoodsXML;
};
