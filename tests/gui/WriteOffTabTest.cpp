// The write-off tab through its real controls: reason-dependent fields, the upload workbook
// and the send against the stand.
#include "support/GisStand.h"
#include "support/MainWindowFixture.h"

#include "codes/CodeTable.h"
#include "codes/XlsxTableReader.h"
#include "gismt/GisSession.h"
#include "gismt/ui/TSUZ_Form.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUuid>

namespace {

const QString kInn = QStringLiteral("7707083893");

class WriteOffTabTest : public MainWindowTest
{
protected:
    std::unique_ptr<net::Network> net;
    std::unique_ptr<CertificateStore> certs;
    std::unique_ptr<gismt::GisSession> session;
    testutil::StandProcess* stand = nullptr;

    void SetUp() override
    {
        testutil::GisStandShared& shared = testutil::GisStandShared::instance();
        ASSERT_TRUE(shared.ok);
        stand = &shared.stand;
        testutil::resetDocumentStand(shared.stand);
        shared.stand.writeHosts(paths().iniFile());
        ini().writeString("Ovner", "INN", kInn);
        ini().writeString("CRPT", "ThumbPrint", shared.thumbprint);
        ini().writeString(kInn, "Reasondrop", "7");
        open();
        net = std::make_unique<net::Network>(paths(), clock,
                                             std::make_unique<net::FileSecretStore>(dir.filePath("s.json")));
        certs = std::make_unique<CertificateStore>(shared.certFolder, dialogs);
        session = std::make_unique<gismt::GisSession>(*net, *certs, dialogs, clock);
        const net::ApiResult r = shared.stand.control("POST", "/control/token",
                                                      QStringLiteral("{\"inn\":\"%1\"}").arg(kInn).toUtf8());
        session->holdToken(QJsonDocument::fromJson(r.body.toUtf8()).object().value("token").toString(),
                           false);
        w->setGisSession(session.get());
        w->SetTokenCommands(true);
        auto* tabs = find<QTabWidget>("PageControl1");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "Списание")
                tabs->setCurrentIndex(i);
        ASSERT_TRUE(find<QWidget>("tsSpisanie")->isVisible());
    }
    // The GIS MT window the tab may open holds the session: the window goes first.
    void TearDown() override
    {
        w.reset();
        session.reset();
    }
    // The report and withdrawal tabs name some of their controls alike: look in this tab first.
    template <class T = QWidget> T* find(const char* name) { return findOnPage<T>("tsSpisanie", name); }
    // The bodies of the documents created on the stand, in order.
    QList<QJsonObject> createdBodies()
    {
        QList<QJsonObject> out;
        for (const QJsonValue& v : stand->journal()) {
            const QJsonObject e = v.toObject();
            if (e.value("path").toString() != "/gismt/api/v3/true-api/lk/documents/create")
                continue;
            const QJsonObject envelope =
                QJsonDocument::fromJson(e.value("body").toString().toUtf8()).object();
            out << QJsonDocument::fromJson(
                       QByteArray::fromBase64(envelope.value("product_document").toString().toLatin1()))
                       .object();
        }
        return out;
    }
};

} // namespace

TEST_F(WriteOffTabTest, ShowingTheTabTakesTheRememberedReasonAndExportReasonsLockNestedCodes)
{
    auto* reason = find<QComboBox>("cbReason");
    EXPECT_EQ(reason->currentText(), "Повреждение / брак");
    EXPECT_TRUE(find<QWidget>("pExport")->isHidden());
    EXPECT_EQ(find<QComboBox>("cbVidAkt")->itemText(0), "Акт уничтожения");

    reason->setCurrentText("Трансграничная продажа в страны ЕАЭС");
    auto* child = find<QCheckBox>("cbChild");
    EXPECT_TRUE(child->isChecked());
    EXPECT_FALSE(child->isEnabled());
    EXPECT_FALSE(find<QWidget>("pExport")->isHidden());
    EXPECT_FALSE(find<QWidget>("pKpp")->isHidden()); // a 10-digit INN names its place by KPP
    EXPECT_TRUE(find<QWidget>("pFias")->isHidden());
    EXPECT_EQ(find<QComboBox>("cbVidAkt")->itemText(0), "Таможенная декларация на товары");

    find<QComboBox>("cbVidAkt")->setCurrentIndex(1);
    EXPECT_FALSE(find<QLineEdit>("edNamePD")->isHidden());
    reason->setCurrentText("Утрата");
    EXPECT_TRUE(child->isEnabled());
    EXPECT_TRUE(find<QWidget>("pExport")->isHidden());
}

TEST_F(WriteOffTabTest, SavesTheUploadWorkbookUnderTheProposedName)
{
    fill({{"04601234567893abcdefg", "tail"}, {"", ""}, {"010460123456789321abcdefg", ""}});
    const QString path = dir.filePath("списание");
    dialogs.queueSave(path);
    find<QPushButton>("sbVibitieXML")->click();
    ASSERT_FALSE(dialogs.fileDialogs.isEmpty());
    EXPECT_EQ(dialogs.fileDialogs.last().proposedName, "Списание кодов Tarvenkol ИНН " + kInn);
    EXPECT_EQ(dialogs.fileDialogs.last().filter, "Таблица в формате Excel (*.xlsx)|*.xlsx");
    const auto sheet = xlsx::readSheet(path + ".xlsx", "Список кодов");
    ASSERT_TRUE(sheet.has_value());
    ASSERT_EQ(sheet->rows.size(), 3);
    EXPECT_EQ(sheet->rows[0].value(0), "Код идентификации");
    EXPECT_EQ(sheet->rows[1].value(0), "04601234567893abcdefg");
    EXPECT_EQ(sheet->rows[2].value(0), "010460123456789321abcdefg");
}

TEST_F(WriteOffTabTest, RefusalSendsNothingThenTheSendIsProcessed)
{
    fill({{"0104601234567893215abcdef", ""}, {"0104601234567893215abcdeg", ""}});
    find<QPushButton>("sbVibitie")->click();
    EXPECT_EQ(dialogs.lastText(), "Вы не указали номер первичного документа");
    EXPECT_TRUE(createdBodies().isEmpty());

    find<QLineEdit>("DocKill")->setText("АКТ-7");
    find<QCheckBox>("cbChild")->setChecked(false);
    dialogs.messages.clear();
    find<QPushButton>("sbVibitie")->click();
    ASSERT_EQ(dialogs.messages.size(), 3);
    EXPECT_EQ(dialogs.messages[0].text, "Вы уверены, что хотите отправить документ в ГИС МТ?");
    EXPECT_TRUE(dialogs.messages[2].text.endsWith(" успешно обработан"))
        << dialogs.messages[2].text.toStdString();
    const QList<QJsonObject> bodies = createdBodies();
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_EQ(bodies[0].value("dropoutReason").toString(), "DEFECT");
    EXPECT_EQ(bodies[0].value("withChild"), QJsonValue(false));
    EXPECT_EQ(bodies[0].value("sntins").toArray().size(), 2);
    EXPECT_EQ(bodies[0].value("sourceDocNum").toString(), "АКТ-7");
}

TEST_F(WriteOffTabTest, PlacesComeFromTheOrderStationForAnExportWriteOff)
{
    ini().writeString(kInn, "IdConnect", "conn-k");
    // The stand's station id of the participant.
    ini().writeString(kInn, "OMS_ID",
                      QUuid::createUuidV5(QUuid(), "oms-" + kInn).toString(QUuid::WithoutBraces));
    const net::ApiResult t = stand->control(
        "POST", "/control/token", QStringLiteral("{\"inn\":\"%1\",\"kind\":\"suz\"}").arg(kInn).toUtf8());
    net->secrets->write(gismt::suzTokenSecret(kInn),
                        QJsonDocument::fromJson(t.body.toUtf8()).object().value("token").toString());
    stand->control("POST", "/control/suz/places",
                   QJsonDocument(QJsonObject{{"inn", kInn},
                                             {"places", QJsonArray{QJsonObject{{"fiasId", "f-1"},
                                                                               {"address", "Москва"},
                                                                               {"kpp", "770701001"},
                                                                               {"groupId", 3}},
                                                                   QJsonObject{{"fiasId", "f-2"},
                                                                               {"address", "Тверь"},
                                                                               {"kpp", "690101001"},
                                                                               {"groupId", 12}}}}})
                       .toJson(QJsonDocument::Compact));
    find<QComboBox>("cbReason")->setCurrentText("Экспорт за пределы стран ЕАЭС");
    find<QPushButton>("bbGetKpp")->click();
    auto* kpp = find<QComboBox>("cbKppVib");
    EXPECT_EQ(kpp->count(), 1) << dialogs.lastText().toStdString();
    EXPECT_EQ(kpp->currentText(), "770701001");
    EXPECT_EQ(find<QLabel>("lbAdresKpp")->text(), "Москва");
}

TEST_F(WriteOffTabTest, WithoutStationSettingsTheQuestionOpensTheStationPage)
{
    find<QComboBox>("cbReason")->setCurrentText("Экспорт за пределы стран ЕАЭС");
    dialogs.queueAnswer(Answer::Ok);
    find<QPushButton>("bbGetKpp")->click();
    EXPECT_EQ(dialogs.lastText(),
              "Необходимо заполнить параметры обмена с СУЗ\r\nВы хотите их заполнить сейчас?");
    auto* form = w->findChild<TSUZ_Form*>();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->tabs()->currentWidget(), form->suzPage());
    EXPECT_EQ(find<QComboBox>("cbKppVib")->count(), 0);
}
