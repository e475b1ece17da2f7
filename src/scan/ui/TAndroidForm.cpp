/*
 * Builds the pairing dialog: a QR image of the pairing text, instructions, a keyboard-emulation
 * checkbox and two buttons. The work button accepts the dialog and the cancel button rejects it;
 * the link's phoneConnected signal also accepts it without a click. The caller reads
 * keyboardEmulation() once the dialog has closed.
 */
#include "scan/ui/TAndroidForm.h"

#include "codes/Barcode.h"
#include "scan/PhoneLink.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TAndroidForm::TAndroidForm(const QString& pairingText, scan::PhoneLink& link, bool keyboardEmulation,
                           QWidget* parent)
    : QDialog(parent), m_text(pairingText)
{
    setObjectName(QStringLiteral("TAndroidForm"));
    setWindowTitle(QStringLiteral("Android сканер штрих-кодов"));
    auto* layout = new QVBoxLayout(this);

    imgQR = new QLabel(this);
    imgQR->setObjectName(QStringLiteral("imgQR"));
    imgQR->setAlignment(Qt::AlignCenter);
    const barcode::Symbol qr = barcode::qrCode(pairingText);
    // When encoding fails the label simply stays without a picture; the rest of the dialog still
    // works.
    if (qr.ok()) {
        // As large as the square area allows, whole pixels per module, quiet zone of 4.
        const int area = 300;
        // The unscaled image width plus a quiet zone of 4 on each side must fit into 300 pixels.
        // For a 25-wide image, 300 / 33 gives 9 pixels per module. max keeps at least 1 when the
        // width exceeds 292.
        const int ppm = std::max(1, area / (qr.image.width() + 8));
        imgQR->setPixmap(QPixmap::fromImage(barcode::scaled(qr.image, ppm, 4)));
    }
    layout->addWidget(imgQR);

    auto* run = new QHBoxLayout;
    run->addWidget(new QLabel(QStringLiteral("Запустите на телефоне приложение"), this));
    auto* app = new QLabel(QStringLiteral("<a href=\"app\">Fenrokal+</a>"), this);
    app->setObjectName(QStringLiteral("lbApp"));
    // appUrl is read through this at click time, so a value set after construction, as
    // btnAndroidClick does, still takes effect.
    connect(app, &QLabel::linkActivated, this, [this] { QDesktopServices::openUrl(QUrl(appUrl)); });
    run->addWidget(app);
    run->addStretch();
    layout->addLayout(run);
    for (const char* text :
         {"Наведите камеру телефона на QR-код", "расположенный на этой форме",
          "После сканирования форма закроется", "Телефон готов к работе!",
          "Для передачи кодов в другие программы:", "(блокнот, world, 1С, т.н. эмуляция клавиатуры)"})
        layout->addWidget(new QLabel(QString::fromUtf8(text), this));
    cbEmulation = new QCheckBox(QStringLiteral("       установите эту галочку"), this);
    cbEmulation->setObjectName(QStringLiteral("cbEmulation"));
    cbEmulation->setChecked(keyboardEmulation);
    layout->addWidget(cbEmulation);

    auto* buttons = new QHBoxLayout;
    auto* work = new QPushButton(QStringLiteral("Работать со сканером"), this);
    work->setObjectName(QStringLiteral("btnWork"));
    auto* cancel = new QPushButton(QStringLiteral("Отменить подключение"), this);
    cancel->setObjectName(QStringLiteral("btnCancelPairing"));
    buttons->addWidget(work);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(work, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(&link, &scan::PhoneLink::phoneConnected, this, &QDialog::accept);
}

bool TAndroidForm::keyboardEmulation() const
{
    return cbEmulation->isChecked();
}

QString TAndroidForm::appPage(const QString& vendorHost)
{
    // The fixed path is appended to the host as given, so a host ending in a slash would yield a
    // double slash.
    return vendorHost + QStringLiteral("/fenrokal/");
}
