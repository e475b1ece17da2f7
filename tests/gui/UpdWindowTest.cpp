// The UPD window through its controls: opened from the shipment tab, lines edited, bulk edit,
// the signer dialog and the draft file; refusals of the shipment fields.
#include "app/ui/MainGis.h"
#include "app/ui/MainUpd.h"
#include "codes/CodeTable.h"
#include "core/Cp1251.h"
#include "edo/ui/TEDO_OutForm.h"
#include "gismt/GisSession.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"
#include "support/MainWindowFixture.h"
#include "support/TestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

class UpdInProgram : public MainWindowTest
{
protected:
    void SetUp() override
    {
        IniFile i = ini();
        i.writeString("Ovner", "INN", "7707083893");
        i.writeString("Ovner", "Person", "Иванов Иван Иванович");
        i.writeString("7707083893", "Post", "Директор");
        i.writeString("Shipment", "Recipient_INN", "7720123457");
        i.writeString("Shipment", "NumberDok", "14");
        party(i, "7707083893", "ООО \"РОМАШКА\"", "2LT-7707083893-770701001-202401010000000000002");
        i.writeString("7707083893", "Surname", "Иванов");
        party(i, "7720123457", "АО \"СЕВЕРНАЯ\"", "2LT-7720123457-772001001-202401010000000000003");
        net = std::make_unique<net::Network>(
            paths(), clock, std::make_unique<net::FileSecretStore>(dir.filePath("s/secrets.json")));
        certificates = std::make_unique<CertificateStore>(dir.filePath("certs"), dialogs);
        session = std::make_unique<gismt::GisSession>(*net, *certificates, dialogs, clock);
        open();
        connectGis(*w, *session);
    }
    void TearDown() override
    {
        w.reset();
        session.reset();
    }
    // Requisites as an earlier UPD stored them: no lookup is needed.
    static void party(IniFile& i, const QString& inn, const QString& name, const QString& edo)
    {
        const QList<QPair<QString, QString>> keys = {{"full_name", name},
                                                     {"full_adress", "125009, г Москва, ул Тверская, д 7"},
                                                     {"kpp", inn.left(4) + "01001"},
                                                     {"EDO_ID", edo},
                                                     {"postal_code", "125009"},
                                                     {"region_code", "77"},
                                                     {"region", "г Москва"},
                                                     {"city", "Москва"},
                                                     {"street", "ул Тверская"},
                                                     {"house", "7"}};
        for (const auto& [k, v] : keys)
            i.writeString(inn, k, v);
    }
    // A task file (kind TACK): GTIN in column 2, name in 10, pack type in 20; no status check.
    void fillTask()
    {
        auto row = [](const QString& code, const QString& gtin, const QString& name) {
            QStringList r(21);
            r[1] = code;
            r[2] = gtin;
            r[10] = name;
            r[20] = "UNIT";
            return r;
        };
        w->table().setRows({row("0104600000000017215abc001", "04600000000017", "Сигареты А"),
                            row("0104600000000017215abc002", "04600000000017", "Сигареты А"),
                            row("0104600000000024215abc003", "04600000000024", "Сигареты Б")});
        w->table().setKind("TACK");
        w->EnableButton();
    }

    std::unique_ptr<net::Network> net;
    std::unique_ptr<CertificateStore> certificates;
    std::unique_ptr<gismt::GisSession> session;
};

} // namespace

TEST_F(UpdInProgram, ShipmentTabOpensTheWindowAndTheDraftIsWritten)
{
    fillTask();
    const QString path = dir.filePath("upd.xml");
    QString positions, codes, sum;
    whenModal([&](QWidget* m) {
        auto* form = qobject_cast<TEDO_OutForm*>(m);
        ASSERT_NE(form, nullptr);
        auto* grid = form->findChild<QTableWidget*>("sgEDO");
        EXPECT_EQ(grid->rowCount(), 2);
        EXPECT_EQ(grid->item(0, 3)->text(), "2,000");
        EXPECT_EQ(form->findChild<QLineEdit*>("edNamberSF")->text(), "15");
        EXPECT_EQ(form->findChild<QLineEdit*>("edClient")->text(), "АО \"СЕВЕРНАЯ\"");
        // A price typed into the line, then the rate for every line through the bulk edit.
        grid->item(0, 5)->setText("5.25");
        EXPECT_EQ(grid->item(0, 6)->text(), "10,50");
        whenModal([](QWidget* bulk) {
            bulk->findChild<QCheckBox*>("cbRate")->setChecked(true);
            bulk->findChild<QComboBox*>("cbRateList")->setCurrentText("22%");
            bulk->findChild<QPushButton*>("btnApply")->click();
        });
        form->findChild<QPushButton*>("btnEdit")->click();
        EXPECT_EQ(grid->item(0, 8)->text(), "2,31");
        sum = form->findChild<QLabel*>("lbSum")->text();
        positions = form->findChild<QLabel*>("lbPositions")->text();
        codes = form->findChild<QLabel*>("lbCodes")->text();
        // The signer dialog signs; the save dialog gets the path.
        dialogs.queueSave(path);
        whenModal([](QWidget* sign) { sign->findChild<QPushButton*>("bbSign")->click(); });
        form->findChild<QPushButton*>("btnSaveXml")->click();
        form->reject();
    });
    find<QPushButton>("btnSheepGoodsXML")->click();
    EXPECT_EQ(sum, "12,81");
    EXPECT_EQ(positions, "Позиций в документе: 2");
    EXPECT_EQ(codes, "Кодов маркировки в документе: 3");
    ASSERT_TRUE(QFile::exists(path)) << dialogs.lastText().toStdString();
    EXPECT_EQ(dialogs.lastText(), "Черновик УПД успешно записан в файл " + path);
    const QString x = cp1251::decode(testutil::readAll(path));
    EXPECT_TRUE(x.contains("НомерДок=\"15\""));
    EXPECT_TRUE(x.contains(
        "КолТов=\"2.000\" ЦенаТов=\"5.25\" СтТовБезНДС=\"10.50\" НалСт=\"22%\" СтТовУчНал=\"12.81\""));
    EXPECT_TRUE(x.contains("<ФИО Фамилия=\"Иванов\" Имя=\"Иван\" Отчество=\"Иванович\"/>"));
    EXPECT_TRUE(x.contains("Должн=\"Директор\""));
    EXPECT_EQ(x.count("<КИЗ>"), 3);
    // The shipment fields are kept for the next start.
    EXPECT_EQ(ini().readString("Shipment", "NumberDok"), "15");
}

TEST_F(UpdInProgram, ShipmentFieldsAreCheckedFirst)
{
    fillTask();
    const struct
    {
        const char* field;
        const char* message;
    } cases[] = {{"DocNamber", "Вы не указали номер первичного документа"},
                 {"INN_Resiv", "Вы не указали ИНН получателя"}};
    for (const auto& c : cases) {
        auto* field = find<QLineEdit>(c.field);
        const QString kept = field->text();
        field->clear();
        find<QPushButton>("btnSheepGoodsXML")->click();
        EXPECT_EQ(dialogs.lastText(), QString::fromUtf8(c.message));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        field->setText(kept);
    }
    // An invalid recipient INN is a question: Cancel stops before the window opens.
    find<QLineEdit>("INN_Resiv")->setText("1234567890");
    dialogs.queueAnswer(Answer::Cancel);
    find<QPushButton>("btnSheepGoodsXML")->click();
    EXPECT_EQ(dialogs.lastText(), "Внимание!!! Введен некорректный ИНН получателя, продолжаем?");
}

TEST_F(UpdInProgram, SendingNeedsAnEdoLiteIdOfTheSeller)
{
    ini().writeString("7707083893", "EDO_ID", "2BK-7707083893-770701001-000");
    fillTask();
    bool sent = false;
    QString edoStyle;
    whenModal([&](QWidget* m) {
        auto* form = qobject_cast<TEDO_OutForm*>(m);
        ASSERT_NE(form, nullptr);
        form->sendToEdo = [&sent](TEDO_OutForm&, const edo::UpdFile&, bool) { sent = true; };
        dialogs.queueAnswer(Answer::Cancel);
        form->findChild<QPushButton*>("btnSend")->click();
        edoStyle = form->findChild<QLineEdit*>("edEdo")->styleSheet();
        form->reject();
    });
    find<QPushButton>("btnSheepGoodsXML")->click();
    EXPECT_FALSE(sent);
    EXPECT_EQ(dialogs.lastText(),
              "Отгрузка возможна только по ЭДО лайт а Вы указали идентификатор другого ЭДО\r\n"
              "Заполнить идентификатор продавца данными ЭДО лайт?");
    EXPECT_TRUE(edoStyle.contains("red"));
}

TEST_F(UpdInProgram, ASignedSendLocksTheWindowAndADraftStaysOpenForSigning)
{
    ini().writeString("7707083893", "EDO_ID", "2LT-7707083893");
    fillTask();
    bool draftSend = false, signedSend = false;
    whenModal([&](QWidget* m) {
        auto* form = qobject_cast<TEDO_OutForm*>(m);
        ASSERT_NE(form, nullptr);
        auto* send = form->findChild<QPushButton*>("btnSend");
        EXPECT_EQ(form->edoStatus(), "Черновик");
        form->setEdoId("draft-1");
        draftSend = send->isEnabled();
        form->setEdoId("sent-1", "Отправлен");
        signedSend = send->isEnabled();
        form->reject();
    });
    find<QPushButton>("btnSheepGoodsXML")->click();
    EXPECT_TRUE(draftSend);
    EXPECT_FALSE(signedSend);
}
