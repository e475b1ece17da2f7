// The catalogue window from the main window: "Национальный каталог" opens it, "Создать
// аналогичный товар" on a code-table row loads that product from the stand as a technical card.
#include "support/GisStand.h"
#include "support/MainWindowFixture.h"

#include "app/ui/MainCatalogue.h"
#include "catalogue/ui/TNC_frm.h"
#include "gismt/GisSession.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"

namespace {

class MainCatalogueTest : public MainWindowTest
{
protected:
    std::unique_ptr<net::Network> net;
    std::unique_ptr<CertificateStore> certs;
    std::unique_ptr<gismt::GisSession> session;
    testutil::GisStandShared& shared = testutil::GisStandShared::instance();

    void SetUp() override
    {
        ASSERT_TRUE(shared.ok);
        shared.stand.control("POST", "/control/codes/clear");
        shared.stand.writeHosts(paths().iniFile());
        ini().writeString("Ovner", "INN", "7707083893");
        ini().writeString("CRPT", "TG", "2");
        open();
        net = std::make_unique<net::Network>(paths(), clock,
                                             std::make_unique<net::FileSecretStore>(dir.filePath("s.json")));
        certs = std::make_unique<CertificateStore>(shared.certFolder, dialogs);
        session = std::make_unique<gismt::GisSession>(*net, *certs, dialogs, clock);
        const net::ApiResult r =
            shared.stand.control("POST", "/control/token", QByteArray("{\"inn\":\"7707083893\"}"));
        session->holdToken(QJsonDocument::fromJson(r.body.toUtf8()).object().value("token").toString(),
                           false);
        w->setGisSession(session.get());
        connectCatalogue(*w, *session);
    }
};

} // namespace

TEST_F(MainCatalogueTest, MenuOpensTheWindowAndASimilarProductComesFromTheSelectedRow)
{
    auto* form = w->findChild<TNC_frm*>();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->isVisible());
    act("nNK")->trigger();
    EXPECT_TRUE(form->isVisible());
    form->hide();

    shared.stand.control("POST", "/control/products",
                         QJsonDocument(QJsonObject{{"04600000000017", QJsonObject{{"good_name", "Образец"},
                                                                                  {"is_set", false}}}})
                             .toJson(QJsonDocument::Compact));
    fill({{"0104600000000017215abcdef", ""}});
    act("nCopyTovar")->trigger();
    EXPECT_TRUE(form->isVisible()) << dialogs.lastText().toStdString();
    EXPECT_EQ(form->card().name, QStringLiteral("Образец"));
    EXPECT_EQ(form->card().sign, catalogue::CardSign::Technical);
}
