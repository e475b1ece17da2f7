#include "circulation/ui/TReportTab.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

TReportTab::TReportTab(TabHost& host, QWidget* parent) : TabPage(host, QStringLiteral("tsOtchet"), parent)
{
    auto* cbOtchet = named(new QComboBox, QStringLiteral("cbOtchet"));
    cbOtchet->addItems({QStringLiteral("Нанесение"), QStringLiteral("Отбраковка")});
    sbOtchet =
        named(new QPushButton(QStringLiteral("Отправить отчет о нанесении")), QStringLiteral("sbOtchet"));
    setRow({new QLabel(QStringLiteral("Вид документа: ")), cbOtchet, sbOtchet});
}

void TReportTab::followTable(bool filled)
{
    sbOtchet->setEnabled(filled);
}

void TReportTab::followToken(bool on, bool)
{
    sbOtchet->setEnabled(on);
}
