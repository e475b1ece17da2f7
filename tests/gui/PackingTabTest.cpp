// The packing tab through its real controls: SSCC generation and distribution, the upload file,
// and the aggregation and transformation sends against the stand.
#include "support/GisStand.h"
#include "support/MainWindowFixture.h"

#include "circulation/PackTable.h"
#include "circulation/Sscc.h"
#include "codes/CodeTable.h"
#include "gismt/GisSession.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace circulation;

namespace {

const QString kInn = QStringLiteral("7707083893");

class PackingTabTest : public MainWindowTest
{
protected:
    std::unique_ptr<net::Network> net;
    std::unique_ptr<CertificateStore> certs;
    std::unique_ptr<gismt::GisSession> session;

    void SetUp() override
    {
        testutil::GisStandShared& shared = testutil::GisStandShared::instance();
        ASSERT_TRUE(shared.ok);
        testutil::resetDocumentStand(shared.stand);
        shared.stand.writeHosts(paths().iniFile());
        ini().writeString("Ovner", "INN", kInn);
        ini().writeString("CRPT", "ThumbPrint", shared.thumbprint);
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
    }
    void items(int n)
    {
        QList<QPair<QString, QString>> codes;
        for (int i = 1; i <= n; ++i)
            codes.append(
                {QStringLiteral("0104601234567893215abc%1").arg(i, 3, 10, QLatin1Char('0')), QString()});
        fill(codes);
    }
    void click(const char* name) { find<QPushButton>(name)->click(); }
    QStringList texts() const
    {
        QStringList out;
        for (const auto& m : dialogs.messages)
            out << m.text;
        return out;
    }
};

} // namespace

TEST_F(PackingTabTest, DistributesOverSsccWritesTheFileAndSendsOneGeneralDocument)
{
    items(10);
    find<QLineEdit>("edGCP")->setText("46012345");
    find<QLineEdit>("edNmSSCC")->setText("5");
    find<QLineEdit>("edDivSScc")->setText("4");
    click("bDivSScc");
    ASSERT_EQ(w->table().kind(), kKindAgregat);
    EXPECT_EQ(packsOfTable(w->table()).size(), 3);
    EXPECT_EQ(find<QLineEdit>("edNmSSCC")->text(), "8");
    EXPECT_EQ(SsccSettings(ini(), kInn).nextNumber(), 8);
    EXPECT_EQ(find<QLineEdit>("edSSCC")->text(), buildSscc("46012345", 0, 5));
    auto* single = find<QCheckBox>("cbKillAll");
    EXPECT_FALSE(single->isHidden());
    EXPECT_EQ(single->text(), "Единый документ на все агрегации");

    // The save dialog's name without the extension gets ".xml".
    dialogs.queueSave(dir.filePath("agg"));
    click("cbtnAgregatXML");
    EXPECT_EQ(dialogs.fileDialogs.last().proposedName, "Агрегация " + kInn);
    const QByteArray xml = testutil::readAll(dir.filePath("agg.xml"));
    EXPECT_EQ(xml.count("<pack_content>"), 3);
    EXPECT_EQ(dialogs.lastText(), "Документ агрегации успешно записан в файл  agg.xml");

    dialogs.messages.clear();
    single->setChecked(true);
    click("btnAgregat");
    const QStringList shown = texts();
    ASSERT_EQ(shown.size(), 3) << shown.join("|").toStdString();
    EXPECT_EQ(shown[0], "Вы уверены, что хотите создать один общий документ агрегации в ГИС МТ?");
    EXPECT_TRUE(shown[2].endsWith(" успешно обработан"));
}

TEST_F(PackingTabTest, GeneratesAListAndRefusesATwentyCharacterTransformationPack)
{
    find<QLineEdit>("edGCP")->setText("46012345");
    find<QLineEdit>("edNmSSCC")->setText("1");
    find<QLineEdit>("edKolSSCC")->setText("3");
    click("sbGenerate");
    EXPECT_EQ(w->table().rowCount(), 3);
    EXPECT_EQ(w->table().cell(0, 1), "00046012345000000012");
    EXPECT_EQ(w->table().header(1), "КИТУ (SSCC)");
    EXPECT_TRUE(dialogs.lastText().startsWith("Сгенерированные SSCC-коды успешно сохранены в файл:\r\n"));
    EXPECT_EQ(QDir(dir.filePath("SSCC")).entryList(QDir::Files).size(), 1);

    auto* doc = find<QComboBox>("cbAgregat");
    doc->setCurrentIndex(1);
    EXPECT_EQ(find<QPushButton>("cbtnAgregatXML")->text(), "Создать файл для трансформации");
    find<QComboBox>("cbATK")->setEditText("00046012345000000012");
    click("btnAgregat");
    EXPECT_EQ(dialogs.lastText(), "Вы не выбрали упаковку для трансформирования");
    EXPECT_TRUE(find<QComboBox>("cbATK")->lineEdit()->property("required").toBool());

    doc->setCurrentIndex(2);
    EXPECT_EQ(find<QCheckBox>("cbKillAll")->text(), "Расформировать все упаковки из таблицы");
    find<QComboBox>("cbATK")->setEditText("046012345000000012");
    click("btnAgregat");
    EXPECT_TRUE(dialogs.lastText().startsWith("Документ расформирования № "))
        << dialogs.lastText().toStdString();
}

TEST_F(PackingTabTest, PackCodesFromFilesThenOneRunOfPackAndItemLabels)
{
    items(25);
    const QString packs = dir.filePath("packs.csv");
    testutil::writeAll(packs, "046012345000000012\r\n046012345000000029\r\n046012345000000036\r\n");
    dialogs.queueOpen({packs});
    click("sbOpenUpak");
    find<QLineEdit>("edDivKitu")->setText("10");
    click("bDivKitu");
    EXPECT_TRUE(dialogs.messages.first().text.startsWith("ВНИМАНИЕ!!!\r\nНе хватает 5 кодов вложений"));
    EXPECT_EQ(w->table().rowCount(), 20);
    EXPECT_EQ(QDir(dir.filePath("SSCC")).entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(find<QPushButton>("sbSaveKiguXls")->isHidden());

    dialogs.queueSave(dir.filePath("table.xlsx"));
    click("sbSaveKiguXls");
    auto* prepare = find<QPushButton>("sbStartPrint");
    ASSERT_FALSE(prepare->isHidden());
    whenModal([](QWidget* form) {
        form->findChild<QAbstractButton*>("rbItemsFirst")->click();
        form->findChild<QAbstractButton*>("btnPrepare")->click();
    });
    prepare->click();
    // Ten items, their pack, ten items, their pack.
    ASSERT_EQ(w->table().rowCount(), 22);
    EXPECT_EQ(w->table().cell(10, 1), "046012345000000012");
    EXPECT_EQ(w->table().cell(21, 1), "046012345000000029");
    EXPECT_EQ(w->table().kind(), "CZ");
    EXPECT_TRUE(prepare->isHidden());
}

TEST_F(PackingTabTest, DialogsStartInTheirRememberedFoldersAndTheWorkbookShowsInTheStatusLine)
{
    // Pack code files: no folder yet, then the folder of the file chosen.
    const QString codesDir = dir.filePath("codes");
    QDir().mkpath(codesDir);
    testutil::writeAll(codesDir + "/packs.csv", "046012345000000012\r\n");
    dialogs.queueOpen({codesDir + "/packs.csv"});
    click("sbOpenUpak");
    EXPECT_EQ(dialogs.fileDialogs.last().directory, "");
    dialogs.queueOpen({});
    click("sbOpenUpak");
    EXPECT_EQ(dialogs.fileDialogs.last().directory, codesDir);
    EXPECT_EQ(ini().readString("Application", "PathUpak"), codesDir);

    // The SSCC panel's table proposes the SSCC folder until another is chosen; saving it turns
    // "Распечатать все SSCC" into the print preparation, once.
    items(4);
    find<QLineEdit>("edGCP")->setText("46012345");
    find<QLineEdit>("edNmSSCC")->setText("1");
    find<QLineEdit>("edDivSScc")->setText("2");
    click("bDivSScc");
    ASSERT_EQ(w->table().kind(), kKindAgregat);
    const QString tables = dir.filePath("tables");
    QDir().mkpath(tables);
    dialogs.queueSave(tables + "/agg.xlsx");
    click("sbSaveSsccExcel");
    EXPECT_EQ(QDir(dialogs.fileDialogs.last().directory), QDir(dir.filePath("SSCC")));
    EXPECT_EQ(ini().readString("Application", "PathSSCC"), tables);
    auto* printAll = find<QPushButton>("sbPrintAllSSCC");
    EXPECT_EQ(printAll->text(), "Подготовить для печати");
    EXPECT_TRUE(find<QPushButton>("sbStartPrint")->isHidden());
    whenModal([](QWidget* form) { form->findChild<QAbstractButton*>("btnPrepare")->click(); });
    printAll->click();
    EXPECT_EQ(printAll->text(), "Распечатать все SSCC");
    EXPECT_EQ(w->table().kind(), "CZ");
    EXPECT_EQ(w->table().rowCount(), 6); // two packs, each before its two items

    // The bulk workbook: its folder remembered and its path in the status line.
    const QString books = dir.filePath("books");
    QDir().mkpath(books);
    dialogs.queueOpen({books + "/none.xlsx"});
    click("sbManyAgr");
    EXPECT_EQ(ini().readString("Application", "PathAgr"), books);
    EXPECT_EQ(find<QLabel>("StatusPanel0")->text(), "Загружен файл: ");
    EXPECT_EQ(find<QLabel>("StatusPanel1")->text(), books + "/none.xlsx");
    dialogs.queueOpen({});
    click("sbManyAgr");
    EXPECT_EQ(dialogs.fileDialogs.last().directory, books);

    ini().writeString("Application", "PathTSD", books);
    dialogs.queueOpen({});
    click("sbTsdAgr");
    EXPECT_EQ(dialogs.fileDialogs.last().directory, books);
}

TEST_F(PackingTabTest, ARefusedCheckPointsAtTheInnFieldOrTheFailingRow)
{
    items(3);
    auto* inn = find<QLineEdit>("INN_CZ");
    inn->setText("7707083890"); // ten digits, a wrong check digit
    click("btnAgregat");
    EXPECT_EQ(dialogs.lastText(), "Введен некорректный ИНН участника");
    EXPECT_TRUE(inn->hasFocus());
    EXPECT_TRUE(inn->property("required").toBool());

    inn->setText(kInn);
    fill({{"0104601234567893215abc001", "00046012345000000012"},
          {"0104601234567893215abc002", "00046012345000000012"},
          {"0104601234567893215abc003", "0004601234500000002"}});
    w->table().setKind(kKindAgregat);
    w->selectCodeRow(0);
    click("btnAgregat");
    EXPECT_TRUE(dialogs.lastText().startsWith("Код SSCC транспортной упаковки должен состоять из 20 цифр"))
        << dialogs.lastText().toStdString();
    EXPECT_EQ(w->currentCodeRow(), 2);
}

TEST_F(PackingTabTest, PackContentsReplaceThePacksAndKeepTheOtherCodes)
{
    w->Clear();
    act("nViwAgregat")->trigger();
    EXPECT_TRUE(dialogs.lastText().startsWith("Не введено ни одного кода маркировки, смотреть нечего!"));

    const QString sscc = "046012345000000012";
    testutil::GisStandShared::instance().stand.control(
        "POST", "/control/codes",
        QJsonDocument(QJsonObject{{"codes", QJsonArray{QJsonObject{
                                                {"cis", sscc},
                                                {"packageType", "LEVEL1"},
                                                {"child", QJsonArray{"0104601234567893215abc001",
                                                                     "0104601234567893215abc002"}}}}}})
            .toJson(QJsonDocument::Compact));
    fill({{"0104601234567893215zz", "91EE07\x1d"
                                    "92abc"}});
    act("nViwAgregat")->trigger();
    EXPECT_TRUE(dialogs.lastText().startsWith("В таблице отсутствуют КИТУ, смотреть нечего!"));

    fill({{"0104601234567893215zz", "91EE07\x1d"
                                    "92abc"},
          {sscc, QString()}});
    dialogs.messages.clear();
    act("nViwAgregat")->trigger();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.lastText().toStdString();
    ASSERT_EQ(w->table().rowCount(), 3);
    EXPECT_EQ(w->table().cell(0, 1), "0104601234567893215abc001");
    EXPECT_EQ(w->table().cell(1, 1), "0104601234567893215abc002");
    EXPECT_EQ(w->table().cell(2, 1), "0104601234567893215zz");
    EXPECT_EQ(w->table().cell(2, 2), "91EE07\x1d"
                                     "92abc");
    EXPECT_EQ(w->table().cell(2, 0), "3");
    EXPECT_TRUE(find<QProgressBar>("ProgressBar1")->isHidden());
}
