#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;

namespace scan {
class PhoneLink;
}

// "Android сканер штрих-кодов": the QR code of the pairing text for the phone. It closes as
// accepted as soon as the phone connects to the link server.
class TAndroidForm : public QDialog
{
    Q_OBJECT
public:
    TAndroidForm(const QString& pairingText, scan::PhoneLink& link, bool keyboardEmulation,
                 QWidget* parent = nullptr);

    bool keyboardEmulation() const;
    QString pairingText() const { return m_text; }
    // The app's page on the maker's server, opened by the "Fenrokal+" link.
    static QString appPage(const QString& vendorHost);
    QString appUrl;

private:
    QString m_text;
    QLabel* imgQR = nullptr;
    QCheckBox* cbEmulation = nullptr;
};
