#include "gismt/ui/TfrmSchet.h"

#include "core/ShellSettings.h"
#include "gismt/DocumentApi.h"
#include "gismt/DocumentQueries.h"
#include "gismt/GisSession.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSchet::TfrmSchet(gismt::GisSession& session, std::function<QString()> account,
                     std::function<void(const QString&)> setError, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_session(session),
      m_account(std::move(account)), m_setError(std::move(setError))
{
    setObjectName(QStringLiteral("TfrmSchet"));
    setWindowTitle(QStringLiteral("Пополнение лицевого счета"));
    auto* root = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Данные для выставления счета"), this);
    auto* form = new QFormLayout(group);
    edLicSchet = new QLineEdit(group);
    edLicSchet->setObjectName(QStringLiteral("edLicSchet"));
    edEMail = new QLineEdit(group);
    edEMail->setObjectName(QStringLiteral("edEMail"));
    edSumma = new QLineEdit(QStringLiteral("120.00"), group);
    edSumma->setObjectName(QStringLiteral("edSumma"));
    edSumma->installEventFilter(this);
    form->addRow(QStringLiteral("Лицевой счет: "), edLicSchet);
    form->addRow(QStringLiteral("Отправить счет на E-Mail: "), edEMail);
    form->addRow(QStringLiteral("Сумма пополнения: "), edSumma);
    root->addWidget(group);

    auto* buttons = new QHBoxLayout;
    auto* btnGet = new QPushButton(QStringLiteral("Получить счет"), this);
    btnGet->setObjectName(QStringLiteral("btnGetSchet"));
    auto* btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btnGet);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnGet, &QPushButton::clicked, this, &TfrmSchet::btnGetClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSchet::showEvent(QShowEvent* e)
{
    edLicSchet->setText(m_account ? m_account() : QString());
    edEMail->setText(ApplicationSettings(m_session.ini()).email());
    QDialog::showEvent(e);
}

bool TfrmSchet::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == edSumma && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        const QString text = key->text();
        // Keys without a character (arrows, Delete, Tab) and backspace work as usual.
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
        if (text.size() == 1 && text.at(0).isDigit() && text.at(0).unicode() < 128)
            return false;
        if (text == QLatin1String(",") || text == QLatin1String(".")) {
            QString rest = edSumma->text();
            if (edSumma->hasSelectedText())
                rest.remove(edSumma->selectionStart(), edSumma->selectedText().size());
            if (!rest.contains(QLatin1Char(',')) && !rest.contains(QLatin1Char('.')))
                edSumma->insert(QStringLiteral(","));
            return true;
        }
        return true; // anything else is refused
    }
    if (watched == edSumma && e->type() == QEvent::FocusOut)
        normaliseAmount();
    return QDialog::eventFilter(watched, e);
}

void TfrmSchet::normaliseAmount()
{
    bool ok = false;
    const double v =
        QString(edSumma->text()).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    edSumma->setText(ok ? QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','))
                        : QStringLiteral("0,00"));
}

void TfrmSchet::btnGetClick()
{
    Dialogs& dialogs = m_session.dialogs();
    const QString email = edEMail->text();
    if (email.isEmpty()) {
        dialogs.info(QStringLiteral("Необходимо ввести E-Mail, на который будет отправлен счет!"));
        edEMail->setFocus();
        return;
    }
    if (!email.contains(QLatin1Char('@')) || !email.contains(QLatin1Char('.'))) {
        dialogs.info(QStringLiteral("Необходимо ввести корректный E-Mail, на который будет отправлен счет!"));
        edEMail->setFocus();
        return;
    }
    if (edLicSchet->text().isEmpty()) {
        dialogs.info(QStringLiteral("Необходимо ввести лицевой счет, который будет пополнен!"));
        edLicSchet->setFocus();
        return;
    }
    if (m_setError)
        m_setError(QString());
    const net::ApiResult r = [&] {
        const Dialogs::Busy busy(dialogs);
        return gismt::requestTopUp(m_session, gismt::topUpBody(edLicSchet->text(), email, edSumma->text()));
    }();
    if (!r.answered()) {
        dialogs.info(QStringLiteral("Сервер честного знака не отвечает или отсутствует интернет"));
        return;
    }
    const QString result = r.status == 200 ? QStringLiteral("Счет на сумму ") + edSumma->text() +
                                                 QStringLiteral(" руб. отправлен на E-Mail ") + email
                                           : QStringLiteral("Ошибка (") + QString::number(r.status) +
                                                 QStringLiteral(") ") + gismt::errorMessage(r.body);
    if (m_setError)
        m_setError(result);
    if (r.status == 200)
        accept();
    else
        reject();
}
