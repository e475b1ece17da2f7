#pragma once
#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace gismt {
class GisSession;
}

// "Пополнение лицевого счета": asks the operator's personal-account service for an invoice
// that tops up the participant's account and sends it to an e-mail address. The result goes
// to the GIS MT window's lbErr through setError.
class TfrmSchet : public QDialog
{
    Q_OBJECT
public:
    TfrmSchet(gismt::GisSession& session, std::function<QString()> account,
              std::function<void(const QString&)> setError, QWidget* parent = nullptr);

    // "Получить счет".
    void btnGetClick();

    QLineEdit* accountField() const { return edLicSchet; }
    QLineEdit* emailField() const { return edEMail; }
    QLineEdit* amountField() const { return edSumma; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void normaliseAmount();

    gismt::GisSession& m_session;
    std::function<QString()> m_account;
    std::function<void(const QString&)> m_setError;
    QLineEdit* edLicSchet = nullptr;
    QLineEdit* edEMail = nullptr;
    QLineEdit* edSumma = nullptr;
};
