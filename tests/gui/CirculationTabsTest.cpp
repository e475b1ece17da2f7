// The withdrawal and correction tabs, the place registration window and the document viewer
// through their real controls against the stand.
#include "support/GisStand.h"
#include "support/MainWindowFixture.h"

#include "circulation/ui/TInfoRD.h"
#include "circulation/ui/TModFrm.h"
#include "circulation/ui/TfrmDoc_info.h"
#include "codes/CodeTable.h"
#include "core/ShellSettings.h"
#include "gismt/GisSession.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"
#include "support/TestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace {

// Owner INN. It is written to the ini file, used to request the token, and names the ini section
// where places are kept.
const QString kInn = QStringLiteral("7707083893");
// The place identifier the stand returns for the seeded address. The tests expect it both in sent
// documents and in the ini file.
const QString kFias = QStringLiteral("b502ae45-897e-4b6f-9776-6ff49740b537");

class CirculationTabsTest : public MainWindowTest
{
protected:
    // These objects are built after the main window opens and are handed to it through
    // setGisSession().
    std::unique_ptr<net::Network> net;
    std::unique_ptr<CertificateStore> certs;
    std::unique_ptr<gismt::GisSession> session;
    testutil::StandProcess* stand = nullptr;

    // The stand is reset and its place list cleared so that earlier tests leave nothing behind.
    // Hosts, INN and thumbprint go into the ini file before open(), so the window starts with
    // them.
    void SetUp() override
    {
        testutil::GisStandShared& shared = testutil::GisStandShared::instance();
        // ASSERT in SetUp ends the test here if the shared stand could not be started.
        ASSERT_TRUE(shared.ok);
        stand = &shared.stand;
        testutil::resetDocumentStand(shared.stand);
        shared.stand.control("DELETE", "/control/mods");
        shared.stand.writeHosts(paths().iniFile());
        ini().writeString("Ovner", "INN", kInn);
        ini().writeString("CRPT", "ThumbPrint", shared.thumbprint);
        open();
        net = std::make_unique<net::Network>(paths(), clock,
                                             std::make_unique<net::FileSecretStore>(dir.filePath("s.json")));
        net->secrets->write(net::kDadataApiKey, "0123456789abcdef0123456789abcdef01234567");
        certs = std::make_unique<CertificateStore>(shared.certFolder, dialogs);
        session = std::make_unique<gismt::GisSession>(*net, *certs, dialogs, clock);
        // The token is issued by the stand's control endpoint for kInn, so no signing round-trip
        // is needed.
        const net::ApiResult r = shared.stand.control("POST", "/control/token",
                                                      QStringLiteral("{\"inn\":\"%1\"}").arg(kInn).toUtf8());
        session->holdToken(QJsonDocument::fromJson(r.body.toUtf8()).object().value("token").toString(),
                           false);
        w->setGisSession(session.get());
        // Enables the commands that need a token, which the tabs' send buttons rely on.
        w->SetTokenCommands(true);
    }
    // Reads the stand's request journal and returns the decoded product_document of every
    // document-create call, in journal order. An empty list means nothing was sent.
    QList<QJsonObject> createdBodies()
    {
        QList<QJsonObject> out;
        for (const QJsonValue& v : stand->journal()) {
            const QJsonObject e = v.toObject();
            if (e.value("path").toString() != "/gismt/api/v3/true-api/lk/documents/create")
                continue;
            // product_document travels as base64 inside the JSON envelope, so it is unwrapped
            // twice.
            const QJsonObject envelope =
                QJsonDocument::fromJson(e.value("body").toString().toUtf8()).object();
            out << QJsonDocument::fromJson(
                       QByteArray::fromBase64(envelope.value("product_document").toString().toLatin1()))
                       .object();
        }
        return out;
    }
    // Replaces the list of places the stand returns for kInn.
    void places(const QJsonArray& mods)
    {
        stand->control(
            "POST", "/control/mods",
            QJsonDocument(QJsonObject{{"inn", kInn}, {"mods", mods}}).toJson(QJsonDocument::Compact));
    }
    // setCurrentIndex() does not emit activated(), which Qt sends only on user interaction, so it
    // is emitted by hand to run the tab's reason handler.
    void chooseReason(int i)
    {
        auto* box = find<QComboBox>("cbPrichina");
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
};

} // namespace

TEST_F(CirculationTabsTest, WithdrawalAsksForThePlaceThenSendsRetailPricesAndRemembers)
{
    fill({{"0104601234567893215abcdef", ""}, {"0104601234567893215abcdeg", ""}});
    // Reason 1 shows the receipt panel and hides the country panel.
    chooseReason(1);
    EXPECT_FALSE(find<QWidget>("pKassa")->isHidden());
    EXPECT_TRUE(find<QWidget>("pCountry")->isHidden());
    find<QLineEdit>("DocVivod")->setText("ЧЕК-9");
    auto* price = find<QLineEdit>("edPriceVib");
    price->setText("12,5");
    // setText() does not fire editingFinished, so it is emitted here. The comma input 12,5 is
    // normalised to two decimals.
    emit price->editingFinished();
    EXPECT_EQ(price->text(), "12,50");

    // One place listed: it is taken into the fields and the user is asked to check it.
    places({QJsonObject{{"fiasId", kFias},
                        {"address", "г Москва, ул Тверская, д 7"},
                        {"kpp", "770701001"},
                        {"productGroups", QJsonArray{"tobacco"}}}});
    // No KPP has been chosen yet, so the first click only fetches the single place, puts it into
    // the fields, and asks the user to check it. Nothing is sent.
    find<QPushButton>("sbVivod")->click();
    ASSERT_GE(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Вы не указали КПП места осуществления деятельности"));
    EXPECT_EQ(dialogs.lastText(),
              "Место осуществления деятельности (МОД) получено\r\nПроверьте адрес выбытия и "
              "повторите вывод");
    EXPECT_EQ(find<QComboBox>("acbKppReceipt")->currentText(), "770701001");
    EXPECT_TRUE(createdBodies().isEmpty());

    dialogs.messages.clear();
    // The second click goes through. Its first message is the withdrawal confirmation.
    find<QPushButton>("sbVivod")->click();
    ASSERT_EQ(createdBodies().size(), 1) << dialogs.lastText().toStdString();
    EXPECT_TRUE(
        dialogs.messages[0].text.startsWith("ВНИМАНИЕ! Все коды из таблицы будут ВЫВЕДЕНЫ ИЗ ОБОРОТА"));
    const QJsonObject body = createdBodies()[0];
    EXPECT_EQ(body.value("action").toString(), "RETAIL");
    EXPECT_EQ(body.value("fias_id").toString(), kFias);
    // 12,50 is sent as "1250", that is, multiplied by 100.
    for (const QJsonValue& p : body.value("products").toArray())
        EXPECT_EQ(p.toObject().value("product_cost").toString(), "1250");
    // The chosen reason and the place's KPP are remembered. The KPP is stored under the INN
    // section with a product-group suffix.
    EXPECT_EQ(ReceiptSettings(ini()).reason(), 1);
    EXPECT_EQ(ini().readString(kInn, "kpp_tobacco"), "770701001");
}

TEST_F(CirculationTabsTest, NewPlaceIsRegisteredFromItsAddress)
{
    chooseReason(4);
    find<QComboBox>("acbAdresReceipt")->setEditText("Москва Тверская 7");
    // Runs when the place registration form opens modally from bbAddMod.
    whenModal([this](QWidget* m) {
        auto* form = qobject_cast<TModFrm*>(m);
        ASSERT_NE(form, nullptr);
        // Checking resolves the typed address to kFias through the stand.
        form->findChild<QPushButton*>("btnCheck")->click();
        EXPECT_EQ(form->findChild<QLineEdit*>("edFiasKpp")->text(), kFias);
        // Eight digits are refused with a message and nothing is added.
        form->findChild<QLineEdit*>("edKpp")->setText("77070100");
        form->findChild<QPushButton*>("btnAddMod")->click();
        EXPECT_EQ(dialogs.lastText(), "КПП должен состоять из 9 чисел");
        form->findChild<QLineEdit*>("edKpp")->setText("770701001");
        // Answers the follow-up question so that the form closes after one place.
        dialogs.queueAnswer(Answer::Cancel); // no second place
        form->findChild<QPushButton*>("btnAddMod")->click();
    });
    find<QPushButton>("bbAddMod")->click();
    EXPECT_EQ(ini().readString(kInn, "fias_tobacco"), kFias);
    EXPECT_EQ(ini().readString(kInn, "kpp_tobacco"), "770701001");
    // The lists are asked again and now hold the new place.
    EXPECT_EQ(find<QComboBox>("acbFiasReceipt")->count(), 1);
    EXPECT_EQ(find<QComboBox>("acbKppReceipt")->currentText(), "770701001");
}

TEST_F(CirculationTabsTest, CorrectionAddsPermitsAndSendsTheTypedOneOnlyAfterTheChecks)
{
    auto* number = find<QLineEdit>("edNameDokKorr");
    number->setText("RU Д-1");
    // The second add with the same number is refused, so the grid keeps one row.
    find<QPushButton>("sbAddSert")->click();
    number->setText("RU Д-1");
    find<QPushButton>("sbAddSert")->click();
    EXPECT_EQ(dialogs.lastText(),
              "Документ с таким номером уже присутствует в таблице. Укажите другой номер");
    auto* grid = find<QTableWidget>("sgSert");
    EXPECT_EQ(grid->rowCount(), 1);

    // A refused send leaves the typed permit out of the table.
    fill({{"0104601234567893215abcdef", ""}});
    // Index 2 selects a permit kind that is sent together with the typed number.
    find<QComboBox>("cbVidDocKorr")->setCurrentIndex(2);
    number->setText("СГР-5");
    // An INN that is not the owner's is refused before anything is sent, and the typed permit is
    // not added to the grid.
    find<QLineEdit>("INN_CZ")->setText("7707083894");
    find<QPushButton>("cbCisChange")->click();
    EXPECT_EQ(dialogs.lastText(), "Введен некорректный ИНН УОТ (участника оборота торговли)");
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_TRUE(createdBodies().isEmpty());

    find<QLineEdit>("INN_CZ")->setText(kInn);
    // Replace mode sends permitDocsOperation 1. Both the earlier permit and the typed one go in
    // permitDocs.
    find<QRadioButton>("rbReplaceSert")->setChecked(true);
    find<QPushButton>("cbCisChange")->click();
    EXPECT_EQ(grid->rowCount(), 2);
    // The typed permit's row shows dashes in column 3.
    EXPECT_EQ(grid->item(1, 3)->text(), "----------");
    ASSERT_EQ(createdBodies().size(), 1);
    const QJsonObject group = createdBodies()[0].value("codes").toArray()[0].toObject();
    EXPECT_EQ(group.value("permitDocsOperation"), QJsonValue(1));
    EXPECT_EQ(group.value("permitDocs").toArray().size(), 2);
    EXPECT_TRUE(dialogs.lastText().endsWith(" успешно обработан"));

    // Deleting both rows leaves the grid empty, and it is then hidden.
    grid->setCurrentCell(0, 0);
    find<QPushButton>("sbDelSgr")->click();
    grid->setCurrentCell(0, 0);
    find<QPushButton>("sbDelSgr")->click();
    EXPECT_TRUE(grid->isHidden());
}

TEST_F(CirculationTabsTest, ViewerMovesTheCodesIntoTheTable)
{
    // The viewer writes into the main window's code table and calls codesTransferred afterwards.
    TfrmDoc_info viewer(*session, w->table(), w.get());
    bool refreshed = false;
    viewer.codesTransferred = [&refreshed] { refreshed = true; };
    // The document comes as a one-element JSON array. CHECKED_OK is shown as the processed status,
    // and sbReturn stays hidden.
    viewer.showDocument(
        R"([{"number":"w1","docDate":"2026-03-04T10:20:30Z","type":"WRITE_OFF","status":"CHECKED_OK",)"
        R"("errors":[],"body":{"dropoutReason":"DEFECT","sntins":["A1","B2"]}}])");
    auto* status = viewer.findChild<QLabel*>("lbStatus");
    EXPECT_EQ(status->text(), "СТАТУС: Обработан  ");
    EXPECT_TRUE(viewer.findChild<QWidget*>("sbReturn")->isHidden());
    auto* transfer = viewer.findChild<QPushButton*>("sbSave");
    ASSERT_TRUE(transfer->isEnabled());
    // The two sntins become two table rows, and the table kind becomes CZ.
    transfer->click();
    EXPECT_TRUE(refreshed);
    ASSERT_EQ(w->table().rowCount(), 2);
    EXPECT_EQ(w->table().cell(1, 1), "B2");
    EXPECT_EQ(w->table().kind(), "CZ");

    // A single object of another type with an empty body leaves nothing to transfer, so the raw
    // text is shown instead.
    viewer.showDocument(
        R"({"number":"r1","docDate":"2026-03-04","type":"LK_RECEIPT","status":"CHECKED_OK","body":{}})");
    EXPECT_FALSE(viewer.findChild<QPushButton*>("sbSave")->isEnabled());
    EXPECT_TRUE(viewer.findChild<QWidget*>("mmRaw")->isVisible());
}

TEST_F(CirculationTabsTest, PermitFoundInTheRegisterIsShownAndPrintedThroughTheLabelEngine)
{
    // Seeds the stand's permit register with one declaration matching the number typed next.
    stand->control("POST", "/control/permits",
                   R"({"documents":[{"type":"CONFORMITY_DECLARATION","number":"RU Д-7","status":"Действует",)"
                   R"("dateFrom":"2025-01-01","productName":"Сигареты с фильтром"}]})");
    find<QLineEdit>("edNameDokKorr")->setText("RU Д-7");
    find<QPushButton>("sbSearchRD")->click();
    // The search opens a TInfoRD as a child of the main window. If it is missing, the last message
    // explains why.
    auto* viewer = w->findChild<TInfoRD*>();
    ASSERT_NE(viewer, nullptr) << dialogs.lastText().toStdString();
    EXPECT_TRUE(viewer->plainText().startsWith("ДЕКЛАРАЦИЯ О СООТВЕТСТВИИ  RU Д-7"));

    const PreviewPrint printed =
        printPreviewToPdf([viewer] { viewer->findChild<QPushButton*>("btnPrint")->click(); });
    EXPECT_EQ(printed.pages, 1);
    ASSERT_FALSE(printed.file.isEmpty()) << dialogs.lastText().toStdString();
    // The text check runs only where pdftotext is installed. The page count is always checked.
    if (testutil::haveProgram("pdftotext")) {
        const auto text = testutil::run({"-layout", printed.file, "-"}, "pdftotext");
        EXPECT_TRUE(text.out.contains("RU Д-7")) << text.out.toStdString();
        EXPECT_TRUE(text.out.contains("Сигареты с фильтром")) << text.out.toStdString();
    }
}
