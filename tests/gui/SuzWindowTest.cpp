// The order tab inside the program: the GIS MT window the main window opens carries it, and
// codes downloaded there land in the main window's table for printing.
#include "app/ui/MainGis.h"
#include "codes/CodeTable.h"
#include "doubles/ScriptedTransport.h"
#include "gismt/GisSession.h"
#include "gismt/ui/TSUZ_Form.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"
#include "support/MainWindowFixture.h"
#include "suz/ui/SuzPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

namespace {

class SuzInProgram : public MainWindowTest
{
protected:
    void SetUp() override
    {
        IniFile i = ini();
        i.writeString("Ovner", "INN", "7700000000");
        i.writeString("7700000000", "IdConnect", "conn-1");
        i.writeString("7700000000", "OMS_ID", "oms-1");
        net = std::make_unique<net::Network>(
            paths(), clock, std::make_unique<net::FileSecretStore>(dir.filePath("s/secrets.json")));
        certificates = std::make_unique<CertificateStore>(dir.filePath("certs"), dialogs);
        session = std::make_unique<gismt::GisSession>(*net, *certificates, dialogs, clock);
        session->storeSuzToken("7700000000", "t");
        open();
        connectGis(*w, *session);
    }
    void TearDown() override
    {
        w.reset();
        session.reset();
    }

    std::unique_ptr<net::Network> net;
    std::unique_ptr<CertificateStore> certificates;
    std::unique_ptr<gismt::GisSession> session;
};

} // namespace

TEST_F(SuzInProgram, DownloadedCodesLandInTheMainTable)
{
    TSUZ_Form* form = gisWindow(*w);
    ASSERT_NE(form, nullptr);
    auto* page = form->findChild<SuzPage*>();
    ASSERT_NE(page, nullptr);
    net::ScriptedTransport transport;
    page->client().transport = &transport;
    page->client().signIn = [](const QString&, const QString&) { return QPair<QString, QString>{"t2", {}}; };
    form->show();
    form->tabs()->setCurrentWidget(form->suzPage());

    const QJsonObject info{{"orderId", "5b0c9c7e-1111-4000-8000-000000000001"},
                           {"orderStatus", "READY"},
                           {"createdTimestamp", clock.now().toMSecsSinceEpoch()},
                           {"productGroup", "tobacco"},
                           {"buffers", QJsonArray{QJsonObject{{"gtin", "04600000000017"},
                                                              {"bufferStatus", "ACTIVE"},
                                                              {"totalCodes", 2},
                                                              {"totalPassed", 0},
                                                              {"availableCodes", 2}}}}};
    transport.queue(200, "{}");
    transport.queue(200, QString::fromUtf8(
                             QJsonDocument(QJsonObject{{"omsId", "oms-1"}, {"orderInfos", QJsonArray{info}}})
                                 .toJson(QJsonDocument::Compact)));
    form->findChild<QPushButton*>("btnStatus")->click();
    form->sgZakaz()->setCurrentCell(0, 1);
    transport.queue(200, "{\"codes\":[\"04600000000017ABCDEFGxyz12345\",\"04600000000017HIJKLMNxyz12345\"]}");
    dialogs.queueAnswer(Answer::Yes); // print them now
    form->findChild<QPushButton*>("btnGetKode")->click();

    EXPECT_EQ(w->table().rowCount(), 2);
    EXPECT_EQ(w->table().cell(1, 1), QStringLiteral("04600000000017HIJKLMN"));
    EXPECT_TRUE(w->loadedFile().endsWith("_quantity_2.csv")) << w->loadedFile().toStdString();
    EXPECT_FALSE(form->isVisible());
}
