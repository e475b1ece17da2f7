#include "gismt/ui/BalancePanel.h"

#include "gismt/DocumentQueries.h"
#include "gismt/GisSession.h"
#include "gismt/ui/TSUZ_Form.h"
#include "gismt/ui/TfrmSchet.h"

#include "platform/Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace {

QLabel* label(TSUZ_Form& form, const char* name)
{
    return form.balancePanel()->findChild<QLabel*>(QString::fromLatin1(name));
}

} // namespace

void requestBalanceInto(TSUZ_Form& form)
{
    form.setError(QString());
    const gismt::Balance b = [&] {
        const Dialogs::Busy busy(form.session().dialogs());
        return gismt::readBalance(gismt::requestBalance(form.session()));
    }();
    if (b.result != gismt::Balance::Result::Read) {
        form.setError(b.error);
        form.balancePanel()->hide();
        return;
    }
    label(form, "lbLS")->setText(b.contractId);
    QLabel* balance = label(form, "lbBalans");
    balance->setText(b.text);
    balance->setStyleSheet(b.positive ? QStringLiteral("color: green;") : QStringLiteral("color: red;"));
    form.balancePanel()->show();
}

void installBalance(TSUZ_Form& form)
{
    QWidget* panel = form.balancePanel();
    QLayout* lay = panel->layout();
    lay->addWidget(new QLabel(QStringLiteral("Лицевой счет № "), panel));
    auto* account = new QLabel(panel);
    account->setObjectName(QStringLiteral("lbLS"));
    account->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lay->addWidget(account);
    auto* balance = new QLabel(panel);
    balance->setObjectName(QStringLiteral("lbBalans"));
    lay->addWidget(balance);
    auto* topUp = new QPushButton(QStringLiteral("Пополнить"), panel);
    topUp->setObjectName(QStringLiteral("btnPopolnit"));
    lay->addWidget(topUp);

    // "Баланс" stays on the СУЗ tab so that a failed request can be repeated while the panel
    // is hidden.
    QWidget* suz = form.suzPage();
    auto* sbBalans = new QPushButton(QStringLiteral("Баланс"), suz);
    sbBalans->setObjectName(QStringLiteral("sbBalans"));
    if (suz->layout())
        suz->layout()->addWidget(sbBalans);

    TSUZ_Form* f = &form;
    QObject::connect(sbBalans, &QPushButton::clicked, f, [f] { requestBalanceInto(*f); });
    form.balanceRequested = [f] { requestBalanceInto(*f); };
    QObject::connect(topUp, &QPushButton::clicked, f, [f, account] {
        TfrmSchet dialog(
            f->session(), [account] { return account->text(); },
            [f](const QString& text) { f->setError(text); }, f);
        dialog.exec();
    });
}
