#include "circulation/ui/TWithdrawalTab.h"

#include "circulation/DocumentFields.h"
#include "core/Clock.h"
#include "core/ShellSettings.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TWithdrawalTab::TWithdrawalTab(TabHost& host, QWidget* parent)
    : TabPage(host, QStringLiteral("tsVivod"), parent)
{
    cbPrichina = named(new QComboBox, QStringLiteral("cbPrichina"));
    cbPrichina->addItems({QStringLiteral("Использование для собственных нужд"),
                          QStringLiteral("Розничная реализация"), QStringLiteral("Конфискация"),
                          QStringLiteral("Отзыв товаров с рынка"), QStringLiteral("Уничтожение"),
                          QStringLiteral("Утилизация"), QStringLiteral("Утрата"),
                          QStringLiteral("Продажа по государственному контракту"),
                          QStringLiteral("Продажа по сделке с государственной тайной"),
                          QStringLiteral("Трансграничная продажа в страны ЕАЭС")});
    cbVidDoc = named(new QComboBox, QStringLiteral("cbVidDoc"));
    cbVidDoc->addItems({QStringLiteral("Прочее")});
    cbOKSM = named(new QComboBox, QStringLiteral("cbOKSM"));
    cbOKSM->addItems({QStringLiteral("Беларусь"), QStringLiteral("Киргизия"), QStringLiteral("Казахстан"),
                      QStringLiteral("Армения")});
    edINNexp = named(new QLineEdit, QStringLiteral("edINNexp"));
    edPriceVib = named(new QLineEdit, QStringLiteral("edPriceVib"));
    DocVivod = named(new QLineEdit, QStringLiteral("DocVivod"));
    DateSpisan = named(new QDateTimeEdit, QStringLiteral("DateSpisan"));
    DateReceipt = named(new QDateTimeEdit, QStringLiteral("DateReceipt"));
    sbVivod = named(new QPushButton(QStringLiteral("Отправить в ГИС МТ")), QStringLiteral("sbVivod"));
    connect(DocVivod, &QLineEdit::textChanged, this,
            [this](const QString& t) { paintRequired(DocVivod, !t.trimmed().isEmpty()); });
    connect(edINNexp, &QLineEdit::textChanged, this, &TWithdrawalTab::exporterColour);
    connect(cbOKSM, qOverload<int>(&QComboBox::currentIndexChanged), this, &TWithdrawalTab::exporterColour);
    setRows(
        {{new QLabel(QStringLiteral("Причина вывода:")), cbPrichina,
          new QLabel(QStringLiteral("Вид документа:")), cbVidDoc, DateReceipt,
          new QLabel(QStringLiteral("Документ №")), DocVivod, new QLabel(QStringLiteral("от")), DateSpisan},
         {cbOKSM, edINNexp, new QLabel(QStringLiteral("Цена:")), edPriceVib, sbVivod}});
}

void TWithdrawalTab::exporterColour()
{
    paintRequired(edINNexp,
                  edINNexp->text().size() == circulation::exporterInnLength(cbOKSM->currentIndex()));
}

void TWithdrawalTab::startUp(const IniFile& ini)
{
    const QDateTime now = m_host.clock().now();
    DateReceipt->setDateTime(now);
    DateSpisan->setDateTime(QDateTime(now.date(), QTime(0, 0)));
    paintRequired(DocVivod, false);
    const ReceiptSettings receipt(ini);
    auto pick = [](QComboBox* box, int i) { box->setCurrentIndex(i >= 0 && i < box->count() ? i : -1); };
    pick(cbPrichina, receipt.reason());
    pick(cbVidDoc, receipt.documentKind());
    pick(cbOKSM, receipt.country());
    edPriceVib->setText(ReceiptSettings::zeroPrice());
    edPriceVib->setText(receipt.price());
    edINNexp->setText(receipt.exporterInn());
    exporterColour();
}

void TWithdrawalTab::followTable(bool)
{
    // The withdrawal controls are open whatever the table holds; a send with no codes is refused later.
    cbPrichina->setEnabled(true);
    DocVivod->clear();
    DocVivod->setEnabled(true);
    DateSpisan->setDate(m_host.clock().now().date());
    DateSpisan->setEnabled(true);
    sbVivod->setEnabled(true);
}

void TWithdrawalTab::followToken(bool on, bool)
{
    sbVivod->setEnabled(on);
}
