// The catalogue window from the main window: "Национальный каталог" opens it, "Создать
// аналогичный товар" on a code-table row loads that product from the stand as a technical card.
#include "support/GisStand.h"
#include "support/MainWindowFixture.h"

#include "app/ui/MainCatalogue.h"
#include "catalogue/CardLists.h"
#include "catalogue/ui/TNC_frm.h"
#include "catalogue/ui/TOpisanieFRM.h"
#include "gismt/GisSession.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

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

// A cigarette code (heading 2402) goes from the reference tree into the introduction's field; the
// catalogue list, which has no such code, takes its last entry.
TEST_F(MainCatalogueTest, AReferencePickFillsTheIntroductionFieldAndTheCatalogueList)
{
    auto* form = w->findChild<TNC_frm*>();
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(findOnPage<QPushButton>("tsVvod", "btnTnVED"), Qt::LeftButton);
    auto* reference = form->findChild<TOpisanieFRM*>();
    ASSERT_NE(reference, nullptr);
    ASSERT_TRUE(reference->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(reference));
    QTreeWidget* tree = reference->tree();
    QTreeWidgetItem* heading = tree->topLevelItem(0);
    ASSERT_TRUE(heading->text(0).startsWith("2402: "));
    QTreeWidgetItem* leaf = heading->child(2);
    const auto doubleClick = [tree](QTreeWidgetItem* item) {
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    };

    auto* edTnVED = findOnPage<QLineEdit>("tsVvod", "edTnVED");
    const QString before = edTnVED->text();
    doubleClick(heading);
    EXPECT_EQ(edTnVED->text(), before);
    EXPECT_TRUE(reference->isVisible());

    tree->expandAll(); // a double click on a heading folds it
    doubleClick(leaf);
    EXPECT_EQ(edTnVED->text(), "2402209000");
    EXPECT_EQ(edTnVED->toolTip(), heading->text(0) + "  " + leaf->text(0));
    EXPECT_EQ(form->findChild<QComboBox*>("edTNVED")->currentText(), catalogue::kTnvedEntries.last());
    EXPECT_FALSE(reference->isVisible());
}
