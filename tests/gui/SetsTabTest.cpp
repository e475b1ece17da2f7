// The tab "Наборы" through its real controls against the stand: shown only for nicotine products,
// set codes identified in the catalogue, items opened and matched, the print run in the code
// table, the upload file and the SETS_AGGREGATION send.
#include "support/GisStand.h"
#include "support/MainWindowFixture.h"

#include "circulation/Sets.h"
#include "codes/CodeTable.h"
#include "gismt/GisSession.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"

#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

using namespace circulation;

namespace {

const QString kInn = QStringLiteral("7707083893");
const QChar GS(0x1D);
const QString kSetGtin = QStringLiteral("4601234500009");
const QString kA = QStringLiteral("04601234500016");
const QString kB = QStringLiteral("04601234500023");

QString setId(int i)
{
    return QStringLiteral("010") + kSetGtin + QStringLiteral("21S%1").arg(i, 6, 10, QLatin1Char('0'));
}
QString itemId(const QString& gtin, int i)
{
    return QStringLiteral("01") + gtin + QStringLiteral("21i%1").arg(i, 6, 10, QLatin1Char('0'));
}

class SetsTabTest : public MainWindowTest
{
protected:
    std::unique_ptr<net::Network> net;
    std::unique_ptr<CertificateStore> certs;
    std::unique_ptr<gismt::GisSession> session;
    testutil::GisStandShared& shared = testutil::GisStandShared::instance();

    void SetUp() override
    {
        ASSERT_TRUE(shared.ok);
        testutil::resetDocumentStand(shared.stand);
        shared.stand.control("POST", "/control/codes/clear");
        shared.stand.writeHosts(paths().iniFile());
        ini().writeString("Ovner", "INN", kInn);
        ini().writeString("CRPT", "TG", "2");
        ini().writeString("CRPT", "ThumbPrint", shared.thumbprint);
        open();
        net = std::make_unique<net::Network>(paths(), clock,
                                             std::make_unique<net::FileSecretStore>(dir.filePath("s.json")));
        certs = std::make_unique<CertificateStore>(shared.certFolder, dialogs);
        session = std::make_unique<gismt::GisSession>(*net, *certs, dialogs, clock);
        session->productGroupSource = [this] { return TMarkirovka::groupCode(w->productGroup()); };
        const net::ApiResult r = shared.stand.control("POST", "/control/token",
                                                      QStringLiteral("{\"inn\":\"%1\"}").arg(kInn).toUtf8());
        session->holdToken(QJsonDocument::fromJson(r.body.toUtf8()).object().value("token").toString(),
                           false);
        w->setGisSession(session.get());
        w->SetTokenCommands(true);

        post("/control/products",
             QJsonObject{{kSetGtin, QJsonObject{{"good_name", "Набор"},
                                                {"is_set", true},
                                                {"set_gtins",
                                                 QJsonArray{QJsonObject{{"gtin", kA}, {"quantity", 2}},
                                                            QJsonObject{{"gtin", kB}, {"quantity", 1}}}}}}});
        QJsonArray codes;
        for (int i = 1; i <= 2; ++i)
            codes.append(QJsonObject{{"cis", setId(i)}, {"status", "APPLIED"}, {"packageType", "SET"}});
        for (const QString& id : items())
            codes.append(QJsonObject{{"cis", id}, {"status", "INTRODUCED"}, {"packageType", "UNIT"}});
        post("/control/codes", QJsonObject{{"codes", codes}});

        setFile = dir.filePath("sets.csv");
        testutil::writeAll(setFile, (setId(1) + GS + "93abcd\r\n" + setId(2) + GS + "93abcd\r\n").toLatin1());
        itemFile = dir.filePath("items.csv");
        QByteArray lines;
        for (const QString& id : items())
            lines += (id + GS + "93wxyz\r\n").toLatin1();
        testutil::writeAll(itemFile, lines);
    }
    static QStringList items()
    {
        return {itemId(kA, 1), itemId(kB, 1), itemId(kA, 2), itemId(kA, 3), itemId(kA, 4), itemId(kB, 2)};
    }
    void post(const QString& path, const QJsonObject& body)
    {
        shared.stand.control("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    void click(const char* name) { find<QPushButton>(name)->click(); }
    bool shown(const char* name) { return find<QPushButton>(name)->isVisibleTo(w.get()); }
    int setsTab()
    {
        auto* tabs = find<QTabWidget>("PageControl1");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QStringLiteral("Наборы"))
                return i;
        return -1;
    }

    QString setFile, itemFile;
};

} // namespace

TEST_F(SetsTabTest, ShownOnlyForNicotineProducts)
{
    auto* tabs = find<QTabWidget>("PageControl1");
    EXPECT_TRUE(tabs->isTabVisible(setsTab()));
    w->chooseProductGroup(0);
    EXPECT_FALSE(tabs->isTabVisible(setsTab()));
    w->chooseProductGroup(2);
    EXPECT_TRUE(tabs->isTabVisible(setsTab()));
}

TEST_F(SetsTabTest, AssemblesWithoutTheCheckWritesTheFileAndSends)
{
    find<QTabWidget>("PageControl1")->setCurrentIndex(setsTab());
    dialogs.queueOpen({setFile});
    click("sbOpenKIN");
    EXPECT_EQ(dialogs.fileDialogs.last().title, QStringLiteral("Файл с кодами маркировки наборов"));
    EXPECT_EQ(ini().readString("Application", "PathSet"), QFileInfo(setFile).absolutePath());
    auto* grid = find<QTableWidget>("sgNabor");
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 1)->text(), setId(2));
    EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("НАБОР"));
    EXPECT_EQ(grid->item(0, 7)->text(), kB);
    EXPECT_TRUE(shown("sbNaborCode"));
    EXPECT_FALSE(shown("sbCreateNabor"));

    dialogs.queueOpen({itemFile});
    click("sbNaborCode");
    ASSERT_EQ(w->table().rowCount(), 6);
    ASSERT_TRUE(shown("sbCreateNabor"));

    // Declining the long question assembles without a GIS MT check of the items.
    dialogs.messages.clear();
    dialogs.queueAnswer(Answer::Cancel);
    shared.stand.clearJournal();
    click("sbCreateNabor");
    EXPECT_TRUE(dialogs.messages.first().text.endsWith("Проверить коды в таблице?"));
    EXPECT_EQ(grid->item(0, 5)->text(), itemId(kA, 1));
    EXPECT_EQ(grid->item(1, 7)->text(), itemId(kB, 2));
    EXPECT_EQ(w->table().kind(), kKindNabor);
    ASSERT_EQ(w->table().rowCount(), 8);
    EXPECT_EQ(w->table().cell(0, 1), setId(1) + GS + "93abcd");
    // 32 characters are none of the split lengths: the whole code stays in column 1.
    EXPECT_EQ(w->table().cell(1, 1), itemId(kA, 1) + GS + "93wxyz");
    // The print order after the status check of the run.
    EXPECT_EQ(w->table().cell(5, 25), QStringLiteral("2/1"));
    EXPECT_TRUE(shown("sbSaveGIS"));
    EXPECT_TRUE(find<QPushButton>("sbSaveNaborXml")->isEnabled());

    const QString xml = dir.filePath("out.xml");
    dialogs.queueSave(xml);
    click("sbSaveNaborXml");
    EXPECT_EQ(dialogs.fileDialogs.last().proposedName,
              "Наборы ИНН" + kInn + "_" + clock.now().date().toString("dd.MM.yyyy"));
    EXPECT_EQ(dialogs.lastText(), "Документ формирования наборов успешно записан в файл  " + xml);
    EXPECT_EQ(QString::fromUtf8(testutil::readAll(xml)).count("<cis>"), 6);

    dialogs.messages.clear();
    click("sbSaveGIS");
    ASSERT_GE(dialogs.messages.size(), 4);
    EXPECT_EQ(dialogs.messages[0].text,
              QStringLiteral("Вы уверены, что хотите отправить документ в ГИС МТ?"));
    EXPECT_TRUE(dialogs.messages[2].text.endsWith(" успешно обработан"))
        << dialogs.messages[2].text.toStdString();
    EXPECT_EQ(dialogs.messages[3].text, QStringLiteral("Вы хотите распечатать этикетки?"));
    EXPECT_EQ(find<QTabWidget>("PageControl1")->currentIndex(), 0);
    int uploads = 0;
    for (const QJsonValue& v : shared.stand.journal())
        uploads +=
            v.toObject().value("path").toString() == "/gismt/api/v3/true-api/documents/aggregation/create";
    EXPECT_EQ(uploads, 1);
}
