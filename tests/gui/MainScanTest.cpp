// The scanner links and the update check as the main window offers them.
#include "app/ui/MainScan.h"
#include "codes/CodeTable.h"
#include "doubles/ScriptedTransport.h"
#include "scan/ScanSettings.h"
#include "support/MainWindowFixture.h"
#include "update/Update.h"

#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

TEST_F(MainWindowTest, ScanButtonOpensTheScanningWindowOverTheTable)
{
    TMarkirovka& window = open();
    net::ScriptedTransport transport;
    connectScanners(window, transport);
    const QPoint pages = find<QWidget>("PageControl1")->mapToGlobal(QPoint(0, 0));
    whenModal([pages](QWidget* scanning) {
        EXPECT_EQ(scanning->windowTitle(), QStringLiteral("Сканируем Data Matrix"));
        EXPECT_EQ(scanning->pos(), pages);
        auto* field = scanning->findChild<QLineEdit*>(QStringLiteral("edScan"));
        field->setText(QStringLiteral("04601234567893ABCDEFG12345678"));
        QTest::keyClick(field, Qt::Key_Return);
        scanning->close();
    });
    act("sbScan")->trigger();
    ASSERT_TRUE(window.table().isFilled());
    EXPECT_EQ(window.table().cell(0, CodeTable::Id), QStringLiteral("04601234567893ABCDEFG"));
    EXPECT_EQ(window.table().kind(), QStringLiteral("CZ"));
}

TEST_F(MainWindowTest, PhoneLinkOfTheSettingsListensFromStartUpUntilShutDown)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const QString port = QString::number(probe.serverPort());
    probe.close();
    ScanSettings s(ini());
    s.setUsePhone(true);
    s.setPhoneAddress(QStringLiteral("127.0.0.1"));
    s.setPhonePort(port);
    TMarkirovka& window = open();
    net::ScriptedTransport transport;
    connectScanners(window, transport);
    ASSERT_TRUE(window.linkServerListening && window.linkServerListening());

    QTcpSocket phone;
    phone.connectToHost(QHostAddress::LocalHost, port.toUShort());
    ASSERT_TRUE(phone.waitForConnected(5000));
    phone.write("04601234567893ABCDEFG12345678\r\n");
    phone.flush();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.table().isFilled(); }, 5000));

    window.close();
    EXPECT_FALSE(window.linkServerListening());
}

TEST_F(MainWindowTest, UpdateMenuChecksTheVersion)
{
    TMarkirovka& window = open();
    net::ScriptedTransport transport;
    connectScanners(window, transport);
    transport.queue(200, update::ownVersion());
    act("nUpdate")->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Bы используете актуальную версию ") + update::ownVersion());
    transport.queue(200, QStringLiteral("99.0.0.0"));
    act("nUpdate")->trigger();
    QWidget* offer = window.findChild<QWidget*>(QStringLiteral("TNewVers"));
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->isVisible());
}
