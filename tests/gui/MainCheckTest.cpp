// The main window's status check and code information through its real commands.
#include "support/MainWindowFixture.h"
#include "support/Stand.h"

#include "gismt/CodeInfo.h"
#include "gismt/GisSession.h"
#include "gismt/ui/CodeSearchPanel.h"
#include "gismt/ui/ExportsPanel.h"
#include "gismt/ui/TInfoKM.h"
#include "gismt/ui/TSUZ_Form.h"
#include "labels/Printers.h"
#include "labels/ui/LabelPrintController.h"
#include "labels/ui/TLabelPreview.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"
#include "support/PdfReadBack.h"
#include "support/TestUtil.h"

#include <QAbstractButton>
#include <QLabel>

#include <QCheckBox>
#include <QLineEdit>

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

namespace {

testutil::StandProcess& sharedStand(QTemporaryDir& dir)
{
    static testutil::StandProcess s;
    if (!s.running()) {
        static const testutil::TestCerts certs = testutil::makeTestCerts(dir.filePath("tls"));
        EXPECT_TRUE(s.start(certs, {}, {certs.caCert}));
    }
    s.control("POST", "/control/codes/clear", "{}");
    return s;
}

class MainCheckTest : public MainWindowTest
{
protected:
    QTemporaryDir standDir;
    testutil::StandProcess* stand = nullptr;
    std::unique_ptr<net::Network> net;
    std::unique_ptr<CertificateStore> certs;
    std::unique_ptr<gismt::GisSession> session;

    void SetUp() override
    {
        static QTemporaryDir keep;
        stand = &sharedStand(keep);
        stand->writeHosts(paths().iniFile());
        open();
        net = std::make_unique<net::Network>(paths(), clock,
                                             std::make_unique<net::FileSecretStore>(dir.filePath("s.json")));
        QDir().mkpath(dir.filePath("certs"));
        certs = std::make_unique<CertificateStore>(dir.filePath("certs"), dialogs);
        session = std::make_unique<gismt::GisSession>(*net, *certs, dialogs, clock);
        const net::ApiResult r = stand->control("POST", "/control/token", R"({"inn":"7700000000"})");
        session->holdToken(QJsonDocument::fromJson(r.body.toUtf8()).object().value("token").toString(),
                           false);
        w->setGisSession(session.get());
        w->SetTokenCommands(true);
    }
    QStringList generate(const QJsonObject& request)
    {
        const net::ApiResult r = stand->control("POST", "/control/codes", QJsonDocument(request).toJson());
        QStringList out;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.body.toUtf8()).object().value("codes").toArray())
            out << v.toString();
        return out;
    }
};

} // namespace

TEST_F(MainCheckTest, CheckButtonFillsTheTable)
{
    const QStringList codes = generate({{"generate", 1001}});
    QList<QPair<QString, QString>> rows;
    for (const QString& c : codes)
        rows.append(qMakePair(c, QStringLiteral("KEY")));
    rows.append(qMakePair(QStringLiteral("010460000000001721N000001"), QStringLiteral("KEY")));
    fill(rows);
    w->table().setKind("TACK");
    act("btnCheck")->trigger();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(w->table().cell(0, 3), "В ОБОРОТЕ");
    EXPECT_EQ(w->table().cell(1000, 3), "В ОБОРОТЕ");
    EXPECT_EQ(w->table().cell(1001, 3), gismt::kNotFound);
    EXPECT_EQ(w->table().cell(0, 2), "");
    EXPECT_EQ(w->table().header(4), "Расширинный статус");
    EXPECT_EQ(w->table().kind(), "CZ");
    EXPECT_TRUE(find<QWidget>("ToolBar1")->isEnabled());

    // The status columns are readable: each shown one fits its caption and its cells (no 2000 px
    // status column, no caption cut at 64 px), the key column stays hidden, and the header grid
    // keeps the body's widths and stays over it when scrolled to the far right.
    auto* grid = find<QTableView>("sgKod");
    auto* head = find<QTableView>("sgKodZ");
    const QFontMetrics fm(grid->font());
    EXPECT_TRUE(grid->isColumnHidden(2));
    EXPECT_LT(grid->columnWidth(3), 400);
    int shown = 0;
    for (int c = 0; c < w->table().columnCount(); ++c) {
        EXPECT_EQ(grid->isColumnHidden(c), head->isColumnHidden(c)) << c;
        if (grid->isColumnHidden(c))
            continue;
        ++shown;
        EXPECT_EQ(grid->columnWidth(c), head->columnWidth(c)) << c;
        EXPECT_GE(grid->columnWidth(c), fm.horizontalAdvance(w->table().header(c))) << c;
        EXPECT_GE(grid->columnWidth(c), fm.horizontalAdvance(w->table().cell(0, c))) << c;
    }
    EXPECT_GE(shown, 5);
    w->resize(800, 600);
    QApplication::processEvents();
    ASSERT_TRUE(grid->verticalScrollBar()->isVisible());
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    int last = w->table().columnCount() - 1;
    while (last > 0 && grid->isColumnHidden(last))
        --last;
    EXPECT_EQ(head->horizontalScrollBar()->value(), grid->horizontalScrollBar()->value());
    EXPECT_EQ(head->columnViewportPosition(last), grid->columnViewportPosition(last));
}

TEST_F(MainCheckTest, CodeInformationIsOfTheSelectedRow)
{
    const QStringList codes = generate({{"generate", 3}});
    fill({{codes[0], "KEY"}, {codes[1], "KEY"}, {codes[2], "KEY"}});
    auto* grid = find<QTableView>("sgKod");
    grid->setCurrentIndex(grid->model()->index(2, 1));
    auto* info = w->findChild<TInfoKM*>();
    ASSERT_NE(info, nullptr);
    QString shown;
    info->showModal = [&](TInfoKM& k) { shown = k.text(); };
    act("nCheckGis")->trigger();
    EXPECT_TRUE(shown.contains(codes[2])) << shown.toStdString();
    EXPECT_FALSE(shown.contains(codes[0]));
}

TEST_F(MainCheckTest, CodeInformationWindow)
{
    const QStringList codes = generate({{"generate", 1}});
    fill({{codes[0], "KEY"}});
    auto* info = w->findChild<TInfoKM*>();
    ASSERT_NE(info, nullptr);
    QString shown;
    QList<QPair<QString, QColor>> lines;
    info->showModal = [&](TInfoKM& k) {
        shown = k.text();
        lines = k.coloured();
    };
    act("nCheckGis")->trigger();
    EXPECT_TRUE(shown.startsWith("           ИНФОРМАЦИЯ О КОДЕ МАРКИРОВКИ\n         " + codes[0]));
    EXPECT_TRUE(shown.contains("ИСТОРИЯ КОДА МАРКИРОВКИ"));
    EXPECT_EQ(info->ean(), "4600000000017");
    {
        // The EAN-13 under the symbol is a barcode a shop scanner reads, not a squashed strip.
        const QImage bars = info->findChild<QLabel*>("BarCode1")
                                ->pixmap()
                                .toImage()
                                .convertToFormat(QImage::Format_Grayscale8);
        EXPECT_GE(bars.height(), 60);
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::EAN13);
        const ZXing::Result r =
            ZXing::ReadBarcode(ZXing::ImageView(bars.constBits(), bars.width(), bars.height(),
                                                ZXing::ImageFormat::Lum, int(bars.bytesPerLine())),
                               hints);
        // The stand's GTIN carries a wrong check digit; the bars carry the right one.
        EXPECT_EQ(QString::fromStdWString(r.text()), "4600000000015");
    }
    bool green = false;
    for (const auto& [text, colour] : lines)
        green |= text.startsWith("Статус товара/КИ:") && colour == QColor(0, 128, 0);
    EXPECT_TRUE(green);

    dialogs.queueSave(dir.filePath("info"));
    info->findChild<QPushButton*>("btnSave")->click();
    EXPECT_EQ(dialogs.lastText(), "Информация успешно записана в файл  " + dir.filePath("info") + ".txt");
    EXPECT_TRUE(QFile::exists(dir.filePath("info.txt")));
    dialogs.queueSave(dir.filePath("no/such/folder/info"));
    info->findChild<QPushButton*>("btnSave")->click();
    EXPECT_EQ(dialogs.lastText(), "Ошибка создания файла");

    // "Распечатать": the information sheet through the label engine, preview first.
    const PreviewPrint printed =
        printPreviewToPdf([info] { info->findChild<QPushButton*>("btnPrint")->click(); });
    EXPECT_EQ(printed.pages, 1);
    ASSERT_FALSE(printed.file.isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(testutil::readPdfDataMatrix(printed.file, QRectF(5, 240, 60, 55)),
              QStringList{info->dataMatrix()});
    if (testutil::haveProgram("pdftotext")) {
        const auto text = testutil::run({"-layout", printed.file, "-"}, "pdftotext");
        EXPECT_TRUE(text.out.contains("ИНФОРМАЦИЯ О КОДЕ МАРКИРОВКИ")) << text.out.toStdString();
        EXPECT_TRUE(text.out.contains(codes[0].toUtf8())) << text.out.toStdString();
    }
}

TEST_F(MainCheckTest, Gs1CheckAndAggregateList)
{
    stand->control("POST", "/control/products", R"({"04600000000017":{"good_name":"Сигареты Тест"}})");
    fill({{"046000000000172ABCDEF", "KEY"}});
    auto* info = w->findChild<TInfoKM*>();
    QString shown;
    info->showModal = [&](TInfoKM& k) { shown = k.text(); };
    act("nCheckGs1")->trigger();
    EXPECT_EQ(info->windowTitle(), "Полная информация о товаре в ГС1 rus");
    EXPECT_TRUE(shown.contains("Сигареты Тест")) << shown.toStdString();

    generate({{"codes", QJsonArray{QJsonObject{{"cis", "0104600000000017ABCDEFGHI"},
                                               {"packageType", "ATK"},
                                               {"ownerInn", "7700000000"}}}}});
    find<QPushButton>("btnGetAgregatDok")->click();
    auto* list = find<QComboBox>("cbATK");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentText(), "0104600000000017ABCDEFGHI");

    // Choosing a pack of 18 characters loads its contents into the table.
    const QString sscc = "146000000000000017";
    generate({{"codes", QJsonArray{QJsonObject{
                            {"cis", sscc},
                            {"packageType", "LEVEL1"},
                            {"child", QJsonArray{"0104600000000017AAA", "0104600000000017BBB"}}}}}});
    w->Clear();
    list->addItem(sscc);
    emit list->activated(list->count() - 1);
    EXPECT_EQ(w->table().cell(0, 1), "0104600000000017AAA");
    EXPECT_EQ(w->table().cell(1, 1), "0104600000000017BBB");
    EXPECT_EQ(w->table().rowCount(), 2);
}

TEST_F(MainCheckTest, CodeSearchReadsEveryPage)
{
    generate({{"generate", 2300}, {"status", "APPLIED"}});
    TSUZ_Form form(*session, w->table());
    CodeSearchPanel* panel = installCodeSearch(form);
    int loaded = 0;
    panel->codesLoaded = [&] { ++loaded; };
    form.findChild<QComboBox*>("cbStatusKM")->setCurrentIndex(2);
    form.findChild<QPushButton*>("btnSearchCodes")->click();
    EXPECT_EQ(form.error(), "");
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(dialogs.lastText(), "В таблицу главного окна загружено кодов маркировки: 2300");
    EXPECT_EQ(w->table().rowCount(), 2300);
    EXPECT_EQ(w->table().cell(2299, 0), "2300");
    EXPECT_EQ(w->table().cell(0, 3), "НАНЕСЕН");
    EXPECT_EQ(w->table().header(9), "Дата эмиссии");
    EXPECT_FALSE(form.waitShown());
    EXPECT_TRUE(form.findChild<QWidget*>("pOtbor")->isEnabled());

    form.findChild<QComboBox*>("cbStatusKM")->setCurrentIndex(5);
    form.findChild<QPushButton*>("btnSearchCodes")->click();
    EXPECT_EQ(form.error(), "Коды маркировки в статусе \"Списан\" отсутствуют");
}

TEST_F(MainCheckTest, ExportTasksTab)
{
    TSUZ_Form form(*session, w->table());
    installExports(form);
    ASSERT_TRUE(form.tasksRequested);
    form.findChild<QPushButton*>("sbNewTask")->click();
    EXPECT_EQ(dialogs.lastText(), "Вы не указали упаковки, по которым хотите получить остатки");
    form.findChild<QCheckBox*>("cbUnit")->setChecked(true);
    form.findChild<QLineEdit*>("edGtinTask")->setText("4600000000017");
    form.findChild<QPushButton*>("sbNewTask")->click();
    EXPECT_EQ(form.findChild<QLineEdit*>("edGtinTask")->text(), "04600000000017");
    ASSERT_EQ(form.sgZakaz()->rowCount(), 1) << form.error().toStdString();
    EXPECT_EQ(form.sgZakaz()->cellText(0, 1), "FILTERED_CIS_REPORT");

    form.tasksRequested();
    ASSERT_EQ(form.sgZakaz()->rowCount(), 1);
    const QString id = form.sgZakaz()->cellText(0, 1);
    form.sgZakaz()->setCurrentCell(0, 1);
    net->log.setEnabled(true);
    form.findChild<QPushButton*>("sbGetTask")->click();
    net->log.setEnabled(false);
    // The archive request names its type exactly so, without a blank after the colon.
    EXPECT_TRUE(testutil::readAll(paths().requestLog()).contains("\r\nAccept:application/zip\r\n"));
    const QString path = QDir(dir.path()).filePath("Task_" + id + ".zip");
    EXPECT_EQ(dialogs.lastText(), "Выгрузка успешно сохранена в файл " + path);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(),
              QByteArray("PK\x05\x06", 4) + QByteArray(16, '\0') + QByteArray("\x04\x00\xff\xfe\x80\x81", 6))
        << "the archive is saved byte for byte";
}

TEST_F(MainCheckTest, CodeSearchStopsWhenAsked)
{
    generate({{"generate", 2300}});
    TSUZ_Form form(*session, w->table());
    installCodeSearch(form);
    // "ПРЕРВАТЬ" pressed while the first page is shown: the loop ends after that page.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (form.waitShown()) {
            form.findChild<QPushButton*>("btnStop")->click();
            poll.stop();
        }
    });
    poll.start(0);
    form.findChild<QPushButton*>("btnSearchCodes")->click();
    EXPECT_EQ(w->table().rowCount(), 1000);
    EXPECT_FALSE(form.waitShown());
}
