// The "  СУЗ  " tab through its controls offscreen: order lines from a file into signed-order
// requests, the order list with its filter, a download loaded into the code table, the
// registry workbook and the settings window. The station is scripted.
#include "suz/ui/SuzPage.h"
#include "codes/CodeTable.h"
#include "codes/XlsxTableReader.h"
#include "core/Clock.h"
#include "core/Cp1251.h"
#include "core/IniFile.h"
#include "doubles/ManualClock.h"
#include "doubles/ScriptedDialogs.h"
#include "doubles/ScriptedTransport.h"
#include "gismt/GisSession.h"
#include "gismt/ui/TSUZ_Form.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"
#include "support/TestUtil.h"
#include "suz/SavedGtins.h"
#include "suz/SuzSettings.h"
#include "suz/ui/TOptionSUZform.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace {

const QString kInn = QStringLiteral("7700000000");

class SuzPageTest : public ::testing::Test
{
protected:
    SuzPageTest()
    {
        IniFile ini(dir.filePath("Tarvenkol.ini"));
        ini.writeString("Ovner", "INN", kInn);
        ini.writeString("CRPT", "TG", "0");
        ini.writeString(kInn, "IdConnect", "conn-1");
        ini.writeString(kInn, "OMS_ID", "oms-1");
        session.storeSuzToken(kInn, "t");
        page = installSuz(form);
        page->client().transport = &transport;
        page->client().signIn = [](const QString&, const QString&) {
            return QPair<QString, QString>{QStringLiteral("t2"), QString()};
        };
        page->codesLoaded = [this](const QString& path) { loaded = path; };
        form.tabs()->setCurrentWidget(form.suzPage());
    }
    template <class T> T* find(const char* name) { return form.findChild<T*>(QLatin1String(name)); }
    QString status() { return find<QLabel>("lbErr")->text(); }
    QString orderList(const QJsonArray& buffers,
                      const QString& id = QStringLiteral("5b0c9c7e-1111-4000-8000-000000000001"))
    {
        const QJsonObject info{{"orderId", id},
                               {"orderStatus", "READY"},
                               {"createdTimestamp", clock.now().toMSecsSinceEpoch()},
                               {"productGroup", "tobacco"},
                               {"buffers", buffers}};
        return QString::fromUtf8(
            QJsonDocument(QJsonObject{{"omsId", "oms-1"}, {"orderInfos", QJsonArray{info}}})
                .toJson(QJsonDocument::Compact));
    }
    static QJsonObject buffer(const char* gtin, const char* status, int total, int available)
    {
        return QJsonObject{{"gtin", gtin},
                           {"bufferStatus", status},
                           {"totalCodes", total},
                           {"totalPassed", total - available},
                           {"availableCodes", available}};
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    ManualClock clock{QDateTime::currentDateTime()};
    CodeTable codes;
    net::Network net{AppPaths(dir.path()), clock,
                     std::make_unique<net::FileSecretStore>(dir.filePath("s/secrets.json"))};
    CertificateStore store{dir.filePath("certs"), dialogs};
    gismt::GisSession session{net, store, dialogs, clock};
    TSUZ_Form form{session, codes};
    net::ScriptedTransport transport;
    SuzPage* page = nullptr;
    QString loaded;
};

} // namespace

TEST_F(SuzPageTest, LinesFromAFileBecomeTwoOrdersAndTheListIsShown)
{
    QByteArray text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("046000000%1;7\r\n").arg(i, 5, 10, QLatin1Char('0')).toUtf8();
    testutil::writeAll(dir.filePath("lines.csv"), text);
    dialogs.queueOpen({dir.filePath("lines.csv")});
    find<QPushButton>("btnOpenZakaz")->click();
    EXPECT_EQ(dialogs.fileDialogs.last().title, QStringLiteral("Выбор файла для заказа кодов"));
    EXPECT_EQ(page->orderLines().size(), 12);
    ASSERT_TRUE(find<QPushButton>("btnZakasCreate")->isEnabled());

    transport.queue(200, "{\"orderId\":\"o-1\"}");
    transport.queue(200, "{\"orderId\":\"o-2\"}");
    transport.queue(200, "{}"); // the list's check
    transport.queue(200, orderList({buffer("04600000000017", "PENDING", 7, 0)}));
    dialogs.queueAnswer(Answer::Yes);
    find<QPushButton>("btnZakasCreate")->click();
    EXPECT_EQ(page->orderLines().size(), 0);
    EXPECT_FALSE(find<QPushButton>("btnZakasCreate")->isEnabled());
    EXPECT_EQ(find<QLineEdit>("edZakaz")->text(), QStringLiteral("o-2"));
    EXPECT_EQ(status(), QStringLiteral("В системе создан заказ № o-2"));
    ResultGrid* grid = form.sgZakaz();
    EXPECT_EQ(grid->mode(), ResultGrid::Mode::ZAKAZ);
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->cellText(0, 6), QStringLiteral("Ожидание"));
    EXPECT_TRUE(find<QPushButton>("btnAccess")->isEnabled());
    int orders = 0;
    for (const net::ApiCall& c : transport.calls)
        orders += c.url.contains("/api/v3/order?omsId=oms-1");
    EXPECT_EQ(orders, 2);
}

TEST_F(SuzPageTest, AddingLinesSumsTheSameGtinAndStopsAtTen)
{
    find<QPushButton>("btnAdd")->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Вы не ввели GTIN, который хотите добавить в заказ!"));
    auto* gtin = find<QComboBox>("cbGtin");
    gtin->setCurrentText("04600000000017");
    find<QPushButton>("btnAdd")->click();
    find<QPushButton>("btnAdd")->click();
    ASSERT_EQ(page->orderLines().size(), 1);
    EXPECT_EQ(page->orderLines()[0].quantity, QStringLiteral("10"));
    for (int i = 0; i < 9; ++i) {
        gtin->setCurrentText(QStringLiteral("0460000000%1").arg(i + 1000));
        find<QPushButton>("btnAdd")->click();
    }
    EXPECT_EQ(page->orderLines().size(), 10);
    // Only digits go into the quantity; the price takes one separator, a point becoming a comma.
    auto* quantity = find<QLineEdit>("edQuantity");
    quantity->clear();
    QTest::keyClicks(quantity, "1a2");
    EXPECT_EQ(quantity->text(), QStringLiteral("12"));
    auto* price = find<QLineEdit>("edMrz");
    price->clear();
    QTest::keyClicks(price, "189.5.0");
    EXPECT_EQ(price->text(), QStringLiteral("189,50"));
    gtin->setCurrentText("04600000009999");
    find<QPushButton>("btnAdd")->click();
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("Ошибка! Количество GTIN в одном заказе не может превышать 10 штук."));
    EXPECT_EQ(page->orderLines().size(), 10);
}

TEST_F(SuzPageTest, DownloadOfTheSelectedSubOrderFillsTheCodeTable)
{
    transport.queue(200, "{}");
    transport.queue(
        200, orderList({buffer("04600000000017", "ACTIVE", 2, 2), buffer("04600000000024", "CLOSED", 3, 0)}));
    find<QPushButton>("btnStatus")->click();
    ResultGrid* grid = form.sgZakaz();
    ASSERT_EQ(grid->rowCount(), 2);

    // The status filter lists the words present; a word shows only its rows.
    auto* filter = find<QComboBox>("cbStatusZakaz");
    ASSERT_EQ(filter->count(), 3);
    EXPECT_EQ(filter->itemText(2), QStringLiteral("Закрыт"));
    filter->setCurrentIndex(2);
    emit filter->activated(2);
    ASSERT_EQ(grid->rowCount(), 1);
    grid->setCurrentCell(0, 1);
    EXPECT_FALSE(find<QPushButton>("btnGetKode")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("btnGetKodeTwise")->isEnabled());
    filter->setCurrentIndex(0);
    emit filter->activated(0);
    ASSERT_EQ(grid->rowCount(), 2);

    grid->setCurrentCell(0, 1);
    ASSERT_TRUE(find<QPushButton>("btnGetKode")->isEnabled());
    const QString code29 = QStringLiteral("04600000000017ABCDEFGxyz12345");
    transport.queue(
        200, QStringLiteral("{\"codes\":[\"%1\",\"0104600000000017215abc\\u001D93dGVz\"]}").arg(code29));
    dialogs.queueAnswer(Answer::Yes); // print them now
    find<QPushButton>("btnGetKode")->click();
    ASSERT_FALSE(loaded.isEmpty()) << status().toStdString();
    EXPECT_TRUE(dialogs.messages.last().text.startsWith(
        QStringLiteral("Коды маркировки успешно сохранены в файл\r\n")));
    ASSERT_EQ(codes.rowCount(), 2);
    EXPECT_EQ(codes.cell(0, 1), code29.left(21));
    EXPECT_EQ(codes.cell(0, 2), code29.mid(21));
    EXPECT_EQ(codes.cell(1, 1) + codes.cell(1, 2), QStringLiteral("0104600000000017215abc\x1d"
                                                                  "93dGVz"));
    EXPECT_EQ(grid->cellText(0, 6), QStringLiteral("Получен"));
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SuzPageTest, OrderRegistryIsSavedAsAWorkbookWithoutRunningNumbers)
{
    transport.queue(200, "{}");
    transport.queue(200, orderList({buffer("04600000000017", "ACTIVE", 5, 5)}));
    find<QPushButton>("btnStatus")->click();
    const QString path = dir.filePath("orders.xlsx");
    dialogs.queueSave(path);
    find<QPushButton>("btnSaveExcel")->click();
    EXPECT_EQ(dialogs.fileDialogs.last().proposedName,
              QStringLiteral("Реестр заказов СУЗ Tarvenkol ИНН ") + kInn);
    const std::optional<xlsx::Sheet> sheet = xlsx::readFirstSheet(path);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->rows[0][2], QStringLiteral("Время заказа"));
    EXPECT_EQ(sheet->rows[1][0], QString());
    EXPECT_EQ(sheet->rows[1][3], QStringLiteral("04600000000017"));
}

TEST_F(SuzPageTest, ConnectionCheckColoursTheFieldsAndGatesTheOrderList)
{
    auto* id = find<QLineEdit>("edIdConnect");
    ASSERT_EQ(id->text(), QStringLiteral("conn-1"));
    transport.queue(
        400, "{\"fieldErrors\":[{\"fieldError\":\"omsId неверен\"}],\"globalErrors\":[\"Нет доступа\"]}");
    transport.queue(
        400, "{\"fieldErrors\":[{\"fieldError\":\"omsId неверен\"}],\"globalErrors\":[\"Нет доступа\"]}");
    find<QPushButton>("btnCheckConnect")->click();
    EXPECT_EQ(status(), QStringLiteral("Ошибка проверки (400) Описание: omsId неверенНет доступа"));
    EXPECT_FALSE(find<QPushButton>("btnStatus")->isEnabled());
    EXPECT_TRUE(id->styleSheet().contains("#FFDDDD"));
    transport.queue(200, "{}");
    find<QPushButton>("btnCheckConnect")->click();
    EXPECT_TRUE(find<QPushButton>("btnStatus")->isEnabled());
    EXPECT_TRUE(id->styleSheet().contains("#CCFFCC"));
    EXPECT_EQ(IniFile(dir.filePath("Tarvenkol.ini")).readString(kInn, "IdConnect"), QStringLiteral("conn-1"));

    id->clear();
    find<QPushButton>("btnCheckConnect")->click();
    EXPECT_EQ(status(), QStringLiteral("Необходимо заполнить идентификатор соединения"));
}

TEST_F(SuzPageTest, SpreadsheetLinesMarkTheSavedGtinsOrAskBeforeOrderingBlind)
{
    const QString path = dir.filePath("order.xlsx");
    lxw_workbook* wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    const QList<QStringList> cells{{"Количество", "GTIN", "Наименование"}, {"4", "04600000000017", "Ява"}};
    for (int r = 0; r < cells.size(); ++r)
        for (int c = 0; c < 3; ++c)
            worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), cells[r][c].toUtf8().constData(), nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    // No saved GTIN and no published card: the question, and No keeps the lines without ordering.
    form.cardsRequested = nullptr; // nothing published (no service here)
    dialogs.queueOpen({path});
    dialogs.queueAnswer(Answer::No);
    find<QPushButton>("btnOpenExcel")->click();
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Подтверждение создания заказа"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Ошибка! Не удалось открыть файл с заказом"));
    EXPECT_EQ(page->orderLines().size(), 1);

    // With the saved list shown, the ordered GTIN is marked; deleting its line clears the mark.
    ResultGrid* grid = form.sgZakaz();
    form.savedGtinsRequested = [grid] {
        grid->setMode(ResultGrid::Mode::GTIN);
        grid->setTable({"№", "GTIN", "Наименование товара"},
                       {{"1", "04600000000024", "Прима"}, {"2", "04600000000017", "Ява"}});
    };
    dialogs.queueOpen({path});
    find<QPushButton>("btnOpenExcel")->click();
    EXPECT_EQ(grid->mode(), ResultGrid::Mode::EXCEL);
    EXPECT_EQ(grid->cellText(1, 21), QStringLiteral("1"));
    EXPECT_EQ(grid->cellText(0, 21), QString());
    EXPECT_EQ(page->orderLines()[0].description, QStringLiteral("Ява"));
    form.findChild<QTableWidget*>("sgNew")->setCurrentCell(0, 1);
    find<QPushButton>("btnDelLine")->click();
    EXPECT_EQ(grid->cellText(1, 21), QString());
    EXPECT_TRUE(page->orderLines().isEmpty());
    EXPECT_FALSE(find<QPushButton>("btnZakasCreate")->isEnabled());
}

TEST_F(SuzPageTest, SavedGtinListFillsTheTableAndTheGtinChoice)
{
    QList<QStringList> rows{{"1", "04600000000017", "Сигареты \"Ява\"", "Ява"},
                            {"2", "04600000000024", "Прима", ""}};
    for (QStringList& r : rows)
        while (r.size() < 17)
            r << QString();
    ASSERT_TRUE(suz::writeSavedGtins(suz::savedGtinsPath(dir.path(), "tobacco", kInn), rows));
    form.tabs()->setCurrentWidget(form.gisPage());
    form.tabs()->setCurrentWidget(form.suzPage());
    ResultGrid* grid = form.sgZakaz();
    EXPECT_EQ(grid->mode(), ResultGrid::Mode::GTIN);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->cellText(0, 2), QStringLiteral("Сигареты \"Ява\""));
    auto* gtin = find<QComboBox>("cbGtin");
    EXPECT_EQ(gtin->count(), 2);
    grid->setCurrentCell(1, 2);
    EXPECT_EQ(gtin->currentText(), QStringLiteral("04600000000024"));
    find<QPushButton>("btnAdd")->click();
    ASSERT_EQ(page->orderLines().size(), 1);
    EXPECT_EQ(page->orderLines()[0].description, QStringLiteral("Прима"));
    // Columns are sized to their texts; those with no text at all stay hidden.
    EXPECT_FALSE(grid->isColumnHidden(3));
    EXPECT_TRUE(grid->isColumnHidden(17));
    EXPECT_TRUE(grid->isColumnHidden(20));
    EXPECT_LE(grid->columnWidth(2), 240);
    EXPECT_LT(grid->columnWidth(0), grid->columnWidth(2));
}

TEST_F(SuzPageTest, TextFileLinesCarryTheFileHeadingsAndShowDescriptionsOnlyWhenFound)
{
    testutil::writeAll(dir.filePath("lines.csv"), "04600000000017;7\r\n04600000000024;3\r\n");
    dialogs.queueOpen({dir.filePath("lines.csv")});
    find<QPushButton>("btnOpenZakaz")->click();
    auto* lines = form.findChild<QTableWidget*>("sgNew");
    ASSERT_EQ(lines->rowCount(), 2);
    EXPECT_EQ(lines->horizontalHeaderItem(0)->text(), QStringLiteral("№_"));
    EXPECT_EQ(lines->horizontalHeaderItem(3)->text(), QStringLiteral("Кол-во"));
    EXPECT_TRUE(lines->isColumnHidden(5));

    // With the description table beside the program the names come, and their column shows.
    testutil::writeAll(dir.filePath("GTINTarvenkol_" + kInn + ".csv"),
                       cp1251::encode(QStringLiteral("1;04600000000017;\"Ява\";\r\n")));
    dialogs.queueOpen({dir.filePath("lines.csv")});
    find<QPushButton>("btnOpenZakaz")->click();
    EXPECT_FALSE(lines->isColumnHidden(5));
    EXPECT_EQ(page->orderLines()[0].description, QStringLiteral("Ява"));
    // A typed line brings the usual headings back.
    find<QComboBox>("cbGtin")->setCurrentText("04600000000031");
    find<QPushButton>("btnAdd")->click();
    EXPECT_EQ(lines->horizontalHeaderItem(0)->text(), QStringLiteral("№"));
}

TEST_F(SuzPageTest, CreationStepsTheProgressAndRemindsWhenTheOrderShouldBeReady)
{
    IniFile(dir.filePath("Tarvenkol.ini")).writeBool("Application", "Suz_dialog", true);
    QList<QPair<int, int>> steps;
    page->progress = [&steps](int value, int maximum) { steps.append({value, maximum}); };
    QList<suz::OrderLine> lines;
    for (int i = 0; i < 12; ++i) {
        suz::OrderLine l;
        l.gtin = QStringLiteral("046000000%1").arg(i, 5, 10, QLatin1Char('0'));
        l.quantity = QStringLiteral("5");
        l.release = QStringLiteral("Произведен в РФ");
        l.codeType = QStringLiteral("Единица товара");
        lines << l;
    }
    page->setOrderLines(lines);
    transport.queue(200, "{\"orderId\":\"o-1\",\"expectedCompleteTimestamp\":90000}");
    transport.queue(200, "{\"orderId\":\"o-2\",\"expectedCompleteTimestamp\":120000}");
    transport.queue(200, "{}");
    transport.queue(200, orderList({buffer("04600000000017", "PENDING", 5, 0)}));
    dialogs.setDefaultAnswer(Answer::Yes); // several orders, sure, and a notice when ready
    find<QPushButton>("btnZakasCreate")->click();
    EXPECT_EQ(steps, (QList<QPair<int, int>>{{0, 2}, {1, 2}, {2, 2}, {0, 0}}));
    EXPECT_EQ(dialogs.messages.last().title, QStringLiteral("Предупреждение о готовности заказа"));
    EXPECT_TRUE(
        dialogs.messages.last().text.contains(QStringLiteral("Примерное время подготовки заказа 2 мин.")));

    auto* ready = page->findChild<QTimer*>("tmReady");
    ASSERT_TRUE(ready && ready->isActive());
    EXPECT_EQ(ready->interval(), 120000);
    EXPECT_TRUE(dialogs.balloons.isEmpty());
    ready->start(0);
    QTest::qWait(20);
    ASSERT_EQ(dialogs.balloons.size(), 1);
    EXPECT_EQ(dialogs.balloons[0].title, QStringLiteral("Tarvenkol информация!!!"));
    EXPECT_EQ(dialogs.balloons[0].text,
              QStringLiteral("Истекло примерное время подготовки заказа o-2. Проверьте его статус"));
}

TEST_F(SuzPageTest, ViewOfTheOrderListAndTheContactPersonTint)
{
    transport.queue(200, "{}");
    transport.queue(200, orderList({buffer("04600000000017", "ACTIVE", 5, 5)}, QStringLiteral("o-7")));
    find<QPushButton>("btnStatus")->click();
    form.sgZakaz()->setCurrentCell(0, 2);
    QStringList viewed;
    page->viewDocument = [&viewed](const QString& id) { viewed << id; };
    auto* menu = form.findChild<QMenu*>("pmZakaz");
    QStringList items;
    for (QAction* a : menu->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"Получить коды", "Копировать", "Просмотр", "Закрыть подзаказ",
                                  "Удалить из таблицы", "Подписать заказ"}));
    form.findChild<QAction*>("nViewDoc")->trigger();
    EXPECT_EQ(viewed, QStringList{"o-7"});

    auto* fio = find<QLineEdit>("edFIO");
    fio->clear();
    EXPECT_TRUE(fio->property("required").toBool());
    fio->setText(QStringLiteral("Иванов И.И."));
    EXPECT_FALSE(fio->property("required").toBool());
    fio->setText(QStringLiteral("  "));
    EXPECT_TRUE(fio->property("required").toBool());
}

TEST_F(SuzPageTest, SettingsWindowWritesItsKeys)
{
    IniFile ini(dir.filePath("Tarvenkol.ini"));
    TOptionSUZform options(ini);
    auto* folder = options.findChild<QCheckBox*>("cbMyFolder");
    EXPECT_FALSE(options.findChild<QWidget*>("gbFolderName")->isVisibleTo(&options));
    folder->setChecked(true);
    EXPECT_TRUE(options.findChild<QWidget*>("gbFolderName")->isVisibleTo(&options));
    options.findChild<QCheckBox*>("cbFileInn")->setChecked(true);
    options.findChild<QCheckBox*>("cbDateTime")->setChecked(true);
    options.findChild<QPushButton*>("btnSave")->click();
    const suz::SuzFileSettings s(ini);
    EXPECT_TRUE(s.ownFolder());
    EXPECT_TRUE(s.folderInn());
    EXPECT_TRUE(s.datePrefix());
    EXPECT_FALSE(s.askFolder());
    EXPECT_FALSE(ini.sections().contains("SUZ"));
}
