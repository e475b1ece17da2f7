// The scanning window through its controls: the keyboard scanner's field, the modes, the
// serial port choice, the phone pairing with its QR code and the terminal comparison.
#include "codes/CodeTable.h"
#include "core/IniFile.h"
#include "doubles/ScriptedDialogs.h"
#include "scan/ScanLinks.h"
#include "scan/ScanSettings.h"
#include "scan/ui/TAndroidForm.h"
#include "scan/ui/TScanForm.h"
#include "support/TestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

namespace {

const QString kPack = QStringLiteral("04601234567893ABCDEFG12345678");

struct ScanWindow : ::testing::Test
{
    QTemporaryDir dir;
    IniFile ini{dir.filePath(QStringLiteral("Tarvenkol.ini"))};
    CodeTable table;
    ScriptedDialogs dialogs;
    scan::ScanLinks links{table, dialogs, ini};
    TScanForm form{links, table, dialogs};
    int closedCalls = 0;

    void SetUp() override
    {
        form.closed = [this] { ++closedCalls; };
        form.show();
    }
    template <typename T> T* child(const char* name)
    {
        T* w = form.findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void scanText(const QString& text)
    {
        QLineEdit* ed = child<QLineEdit>("edScan");
        ed->setText(text);
        QTest::keyClick(ed, Qt::Key_Return);
    }
};

// The text of a QR code in a picture, with its error correction level.
std::pair<QString, QString> readQr(const QImage& picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    return {QString::fromStdWString(r.text()), QString::fromStdWString(r.ecLevel())};
}

} // namespace

TEST_F(ScanWindow, KeyboardScannerFieldAddsAndVerifyModePreparesTheTable)
{
    scanText(kPack);
    scanText(kPack);
    EXPECT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.cell(0, CodeTable::Id), kPack.left(21));
    ASSERT_EQ(dialogs.balloons.size(), 1);
    EXPECT_EQ(dialogs.balloons[0].text, scan::kMsgDuplicate);
    EXPECT_TRUE(child<QLineEdit>("edScan")->text().isEmpty());

    child<QRadioButton>("rbVerify")->click();
    EXPECT_EQ(ScanSettings(ini).mode(), 1);
    EXPECT_EQ(table.columnCount(), 4);
    scanText(kPack);
    EXPECT_EQ(table.cell(0, CodeTable::Status), scan::kFound)
        << "Enter in the field must not press a button that prepares the table again";
    EXPECT_EQ(table.rowCount(), 1);
}

TEST_F(ScanWindow, SerialPortChoiceIsCheckedBeforeOpening)
{
    child<QCheckBox>("cbCOM")->click();
    EXPECT_TRUE(child<QWidget>("pCOM")->isVisible());
    QComboBox* ports = child<QComboBox>("cbPorts");
    ports->clear();
    child<QPushButton>("btnCOM")->click();
    EXPECT_EQ(dialogs.lastText(), scan::kMsgNoPort);

    ports->addItem(QStringLiteral("ttyUSB97 Сканер"));
    child<QPushButton>("btnCOM")->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Порта ttyUSB97 Сканер не существует"));
    EXPECT_FALSE(links.serial().isOpen());
    EXPECT_FALSE(ScanSettings(ini).useSerial());
    EXPECT_TRUE(form.isVisible());

    // Unchecked and saved: the port is forgotten.
    ini.writeString(ScanSettings::kSection, QStringLiteral("COM"), QStringLiteral("ttyS0 old"));
    child<QCheckBox>("cbCOM")->click();
    child<QPushButton>("btnSave")->click();
    EXPECT_TRUE(ScanSettings(ini).serialPort().isEmpty());
}

TEST_F(ScanWindow, PhonePairingShowsTheQrCodeAndClosesWhenThePhoneConnects)
{
    child<QCheckBox>("cbAndroid")->click();
    QComboBox* ip = child<QComboBox>("cbIP");
    if (ip->findText(QStringLiteral("127.0.0.1")) < 0)
        ip->addItem(QStringLiteral("127.0.0.1"));
    ip->setCurrentIndex(ip->findText(QStringLiteral("127.0.0.1")));
    child<QLineEdit>("edPort")->setText(QStringLiteral("0"));
    // Port 0 cannot be listened on by number: take a free one the way the user would type it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const QString port = QString::number(probe.serverPort());
    probe.close();
    child<QLineEdit>("edPort")->setText(port);

    QTcpSocket phone;
    QString shownText, level;
    form.runPairing = [&](TAndroidForm& pairing) {
        const QLabel* qr = pairing.findChild<QLabel*>(QStringLiteral("imgQR"));
        std::tie(shownText, level) = readQr(qr->pixmap().toImage());
        pairing.findChild<QCheckBox*>(QStringLiteral("cbEmulation"))->setChecked(false);
        QTimer::singleShot(0, &pairing,
                           [&] { phone.connectToHost(QHostAddress::LocalHost, port.toUShort()); });
        return pairing.exec();
    };
    child<QPushButton>("btnAndroid")->click();

    EXPECT_EQ(shownText, scan::pairingText(port, scan::computerName(), QStringLiteral("127.0.0.1")));
    EXPECT_EQ(level, QStringLiteral("H"));
    EXPECT_FALSE(form.isVisible()) << "the scanning window closes after pairing";
    const ScanSettings s(ini);
    EXPECT_TRUE(s.usePhone());
    EXPECT_EQ(s.phonePort(), port);
    EXPECT_EQ(s.phoneAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(links.phone().isListening());

    // The phone's codes reach the table with the window closed.
    ASSERT_TRUE(phone.waitForConnected(2000));
    phone.write(kPack.toLatin1() + "\r\n");
    phone.flush();
    EXPECT_TRUE(QTest::qWaitFor([&] { return table.isFilled(); }, 5000));
    EXPECT_EQ(table.cell(0, CodeTable::Key), kPack.mid(21));
}

TEST_F(ScanWindow, CancelledPairingStopsTheServer)
{
    child<QCheckBox>("cbAndroid")->click();
    child<QComboBox>("cbIP")->addItem(QStringLiteral("127.0.0.1"));
    child<QComboBox>("cbIP")->setCurrentIndex(child<QComboBox>("cbIP")->count() - 1);
    child<QLineEdit>("edPort")->setText(QStringLiteral("0"));
    form.runPairing = [](TAndroidForm&) { return int(QDialog::Rejected); };
    child<QPushButton>("btnAndroid")->click();
    EXPECT_FALSE(links.phone().isListening());
    EXPECT_FALSE(ScanSettings(ini).usePhone());
    EXPECT_TRUE(form.isVisible());
}

TEST_F(ScanWindow, TerminalComparisonRebuildsTheTableAndCloses)
{
    for (const char* id :
         {"010460123456789321AbCdEfG", "010460123456789321HiJkLmN", "010460123456789321OpQrStU"})
        table.appendRow({QString(), QLatin1String(id), QString()});
    dialogs.queueOpen({testutil::fixture(QStringLiteral("scan/tsd_export.txt"))});
    child<QPushButton>("btnTSD")->click();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_EQ(dialogs.fileDialogs[0].title, QStringLiteral("Файл выгрузки из ТСД"));
    EXPECT_EQ(dialogs.fileDialogs[0].filter, QStringLiteral("Файлы выгрузки из ТСД|*.*"));
    EXPECT_EQ(table.rowCount(), 4);
    EXPECT_EQ(table.cell(0, CodeTable::Status), QStringLiteral("ЛИШНИЙ"));
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Сверка кодов с ТСД проведена успешно: ")));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closedCalls, 1);
    EXPECT_FALSE(IniFile(ini).readString(QStringLiteral("Application"), QStringLiteral("PathTSD")).isEmpty());
}
