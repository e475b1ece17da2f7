#pragma once
#include "codes/ui/TabPage.h"

#include <QDate>

#include <functional>

class QCheckBox;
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

    // The shipment fields as "Создать УПД для отгрузки" reads them.
    QString recipientInn() const;
    QString recipientName() const;
    QString number() const;
    QDate date() const;
    bool mrp() const;
    // Focus and tint a refused field: "INN_Resiv" or "DocNamber".
    void markField(const QString& name);
    // "Создать УПД для отгрузки" (btnSheepGoodsXML); the UPD window plugs in here.
    std::function<void()> createUpd;

private:
    QLineEdit* INN_Resiv;
    QLineEdit* Edit2;
    QLineEdit* DocNamber;
    QDateTimeEdit* DateDoc;
    QPushButton* btnSheepGoodsXML;
    QCheckBox* cbMRZ;
};
