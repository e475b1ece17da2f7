#include "circulation/ui/TShipmentTab.h"

#include "circulation/DocumentFields.h"
#include "codes/CodeRules.h"
#include "core/Clock.h"
#include "core/ShellSettings.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TShipmentTab::TShipmentTab(TabHost& host, QWidget* parent)
    : TabPage(host, QStringLiteral("tsOtgruzka"), parent)
{
    INN_Resiv = named(new QLineEdit, QStringLiteral("INN_Resiv"));
    Edit2 = named(new QLineEdit, QStringLiteral("Edit2"));
    DocNamber = named(new QLineEdit, QStringLiteral("DocNamber"));
    DateDoc = named(new QDateTimeEdit, QStringLiteral("DateDoc"));
    btnSheepGoodsXML = named(new QPushButton(QStringLiteral("Создать УПД для отгрузки")),
                             QStringLiteral("btnSheepGoodsXML"));
    connect(INN_Resiv, &QLineEdit::textChanged, this,
            [this](const QString& t) { paintRequired(INN_Resiv, codes::checkInn(t)); });
    connect(DocNamber, &QLineEdit::textChanged, this,
            [this](const QString& t) { paintRequired(DocNamber, !t.trimmed().isEmpty()); });
    cbMRZ = named(new QCheckBox(QStringLiteral("Заполнять цены МРЦ")), QStringLiteral("cbMRZ"));
    cbMRZ->setToolTip(QStringLiteral("Заполнять цену в УПД максимальными розничными ценами"));
    connect(btnSheepGoodsXML, &QPushButton::clicked, this, [this] {
        if (createUpd)
            createUpd();
    });
    setRow({new QLabel(QStringLiteral("ИНН получателя:")), INN_Resiv, Edit2,
            new QLabel(QStringLiteral("Документ №")), DocNamber, DateDoc, cbMRZ, btnSheepGoodsXML});
}

void TShipmentTab::startUp(const IniFile& ini)
{
    DateDoc->setDateTime(m_host.clock().now());
    paintRequired(INN_Resiv, false);
    paintRequired(DocNamber, false);
    const ShipmentSettings shipment(ini);
    Edit2->setText(shipment.recipient());
    INN_Resiv->setText(shipment.recipientInn());
    DocNamber->setText(circulation::nextShipmentNumber(shipment.documentNumber()));
    paintRequired(DocNamber, !DocNamber->text().isEmpty());
}

void TShipmentTab::followTable(bool filled)
{
    btnSheepGoodsXML->setEnabled(filled);
}

void TShipmentTab::recheckRecipient()
{
    if (!INN_Resiv->text().isEmpty())
        paintRequired(INN_Resiv, codes::checkInn(INN_Resiv->text()));
}

QString TShipmentTab::recipientInn() const
{
    return INN_Resiv->text();
}

QString TShipmentTab::recipientName() const
{
    return Edit2->text();
}

QString TShipmentTab::number() const
{
    return DocNamber->text();
}

QDate TShipmentTab::date() const
{
    return DateDoc->date();
}

bool TShipmentTab::mrp() const
{
    return cbMRZ->isChecked();
}

void TShipmentTab::markField(const QString& name)
{
    QLineEdit* e = name == QLatin1String("INN_Resiv") ? INN_Resiv : DocNamber;
    paintRequired(e, false);
    e->setFocus();
}
