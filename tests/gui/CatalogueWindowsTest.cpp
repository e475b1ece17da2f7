// The catalogue window, the GTIN description window and the TN VED reference, offscreen and
// through their controls, against a scripted catalogue.
#include "catalogue/CardLists.h"
#include "catalogue/CardWorkbook.h"
#include "catalogue/GtinDescriptions.h"
#include "catalogue/ui/TGtin_Frm.h"
#include "catalogue/ui/TNC_frm.h"
#include "catalogue/ui/TOpisanieFRM.h"
#include "codes/XlsxFile.h"
#include "codes/XlsxTableReader.h"
#include "core/Clock.h"
#include "core/IniFile.h"
#include "doubles/ManualClock.h"
#include "doubles/ScriptedDialogs.h"
#include "doubles/ScriptedTransport.h"
#include "support/TestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace catalogue;

namespace {

template <class T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void click(QWidget* w, const char* name)
{
    QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton);
}

struct NcWindow
{
    QTemporaryDir dir;
    ManualClock clock;
    ScriptedDialogs dialogs;
    net::ScriptedTransport transport;
    QList<QByteArray> signedBytes;
    std::unique_ptr<TNC_frm> form;

    NcWindow()
    {
        CatalogueWindowLinks links;
        links.link = [this](QString*) {
            return std::optional<NkLink>(
                NkLink{&transport, nullptr, "Authorization: Bearer T", "https://nk.test", {}});
        };
        links.sign = [this](const QByteArray& b) {
            signedBytes << b;
            return QStringLiteral("SIG");
        };
        links.participantInn = [] { return QStringLiteral("7707083893"); };
        links.iniPath = dir.filePath("Tarvenkol.ini");
        links.feedFile = dir.filePath("feed.ini");
        form = std::make_unique<TNC_frm>(dialogs, clock, links);
        form->show();
    }
    void type(const char* name, const QString& text)
    {
        QLineEdit* e = child<QLineEdit>(form.get(), name);
        e->clear();
        QTest::keyClicks(e, text);
    }
    void fillLiquid(const QString& name)
    {
        type("edVolume", "10,5");
        type("edKol", "1");
        type("edNicotin", "20");
        child<QComboBox>(form.get(), "cbAromat")->setCurrentIndex(1);
        QPlainTextEdit* mm = child<QPlainTextEdit>(form.get(), "mmNK");
        mm->setPlainText(name); // keyClicks types ASCII only
    }
    QJsonArray feedOf(int call) const { return QJsonDocument::fromJson(transport.calls[call].body).array(); }
};

QString json(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

TEST(CatalogueWindow, TnvedChoiceSetsTheListsAndHidesLiquidFields)
{
    NcWindow w;
    QComboBox* tnved = child<QComboBox>(w.form.get(), "edTNVED");
    EXPECT_EQ(tnved->currentText(), kDefaultTnved);
    EXPECT_TRUE(child<QLineEdit>(w.form.get(), "edNicotin")->isVisible());
    EXPECT_EQ(child<QComboBox>(w.form.get(), "cbEiVolume")->currentText(), "см3");
    tnved->setCurrentIndex(0);
    EXPECT_FALSE(child<QLineEdit>(w.form.get(), "edNicotin")->isVisible());
    EXPECT_FALSE(child<QComboBox>(w.form.get(), "cbAromat")->isVisible());
    EXPECT_FALSE(child<QComboBox>(w.form.get(), "cbKodKat")->isEnabled());
    EXPECT_EQ(child<QComboBox>(w.form.get(), "cbKodKat")->currentText(), "Нагреваемый табак");
    EXPECT_EQ(child<QComboBox>(w.form.get(), "acOKPD")->count(), 3);
    EXPECT_EQ(child<QComboBox>(w.form.get(), "cbEiVolume")->count(), 4);

    // The reference tree (headings 2402, 2403, 2404): a heading changes nothing, a code beyond the
    // first six (a cigarette code, a 2403 code of the directory) picks the last entry.
    click(w.form.get(), "btnTnvedRef");
    auto* ref = w.form->findChild<TOpisanieFRM*>();
    ASSERT_NE(ref, nullptr);
    QTreeWidget* tree = child<QTreeWidget>(ref, "tvTnved");
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    ref->tvTnvedDblClick(tree->topLevelItem(0));
    EXPECT_EQ(tnved->currentIndex(), 0);
    QTreeWidgetItem* cigarettes = tree->topLevelItem(0)->child(2);
    ASSERT_TRUE(cigarettes->text(0).startsWith("2402209000: "));
    ref->tvTnvedDblClick(cigarettes);
    EXPECT_EQ(tnved->currentIndex(), 6);
    EXPECT_EQ(tnved->toolTip(), cigarettes->text(0));
    EXPECT_FALSE(ref->isVisible());
    ref->show();
    QTreeWidgetItem* catalogued = tree->topLevelItem(1)->child(tree->topLevelItem(1)->childCount() - 1);
    ref->tvTnvedDblClick(catalogued); // 2403999009 is the catalogue's second entry
    EXPECT_EQ(tnved->currentIndex(), 1);
    ref->show();
    ref->tvTnvedDblClick(tree->topLevelItem(1)->child(0)); // 2403110000
    EXPECT_EQ(tnved->currentIndex(), 6);
    EXPECT_FALSE(ref->isVisible());
}

TEST(CatalogueWindow, UntickedOwnNameComposesTheNameFromTheFields)
{
    NcWindow w;
    QPlainTextEdit* name = child<QPlainTextEdit>(w.form.get(), "mmNK");
    name->setPlainText("Своё");
    QCheckBox* own = child<QCheckBox>(w.form.get(), "cbSelfName");
    ASSERT_TRUE(own->isChecked());
    QTest::mouseClick(own, Qt::LeftButton, {}, QPoint(5, own->height() / 2));
    ASSERT_FALSE(own->isChecked());
    EXPECT_TRUE(name->isReadOnly());
    w.fillLiquid("");
    child<QComboBox>(w.form.get(), "ACcbBrand")->setCurrentText("Мята");
    EXPECT_EQ(name->toPlainText(), "НИКОТИНСОДЕРЖАЩАЯ ЖИДКОСТЬ Мята, ТАБАЧНЫЙ, 10,5 см3, 20 мг/мл, 1 шт.");
    // Heated tobacco has no aroma or nicotine; the default brand is left out.
    child<QComboBox>(w.form.get(), "edTNVED")->setCurrentIndex(0);
    child<QComboBox>(w.form.get(), "ACcbBrand")->setCurrentText(kDefaultBrand);
    w.type("edVolume", "5");
    EXPECT_EQ(name->toPlainText(), "БЕСТАБАЧНАЯ КАЛЬЯННАЯ СМЕСЬ, 5 мл, 1 шт.");

    QTest::mouseClick(own, Qt::LeftButton, {}, QPoint(5, own->height() / 2));
    EXPECT_FALSE(name->isReadOnly());
    w.type("edVolume", "6");
    EXPECT_EQ(name->toPlainText(), "БЕСТАБАЧНАЯ КАЛЬЯННАЯ СМЕСЬ, 5 мл, 1 шт.");
}

TEST(CatalogueWindow, OneCardGoesToModerationWithAGeneratedGtin)
{
    NcWindow w;
    w.fillLiquid("Жидкость \"Мята\"");
    w.transport.queue(
        200,
        json({{"result", QJsonObject{{"drafts", QJsonArray{QJsonObject{{"gtin", "04600000000017"}}}}}}}));
    w.transport.queue(200, json({{"result", QJsonObject{{"feed_id", 5}}}}));
    w.transport.queue(200, json({{"result", QJsonObject{{"status", "Received"}}}}));
    click(w.form.get(), "btnModerateOne");
    ASSERT_EQ(w.transport.calls.size(), 3) << w.dialogs.lastText().toStdString();
    const QJsonObject card = w.feedOf(1).at(0).toObject();
    EXPECT_EQ(card.value("gtin").toString(), "04600000000017");
    EXPECT_EQ(card.value("moderation").toInt(), 1);
    EXPECT_EQ(card.value("good_name").toString(), "Жидкость \"Мята\"");
    EXPECT_EQ(card.value("good_attrs").toArray().at(0).toObject().value("attr_id").toInt(), 12);
    EXPECT_EQ(child<QComboBox>(w.form.get(), "acGtinBox")->currentText(), "04600000000017");
    EXPECT_EQ(child<QLineEdit>(w.form.get(), "edFeedId")->text(), "5");
    EXPECT_EQ(w.dialogs.lastText(), "Статус фида: На модерации");
    EXPECT_TRUE(QFile::exists(w.dir.filePath("feed.ini")));
}

TEST(CatalogueWindow, RowsGoAsOneFeedAndRefusalsLeaveTheTable)
{
    NcWindow w;
    w.fillLiquid("Первая");
    w.type("edVolume", "5");
    child<QComboBox>(w.form.get(), "acGtinBox")->setCurrentText("04600000000017");
    click(w.form.get(), "btnAddRow");
    click(w.form.get(), "btnAddRow");
    EXPECT_EQ(w.dialogs.lastText(), "Вы пытаетесь добавить товар, который уже есть в таблице");
    w.fillLiquid("Вторая");
    child<QComboBox>(w.form.get(), "acGtinBox")->setCurrentText("");
    child<QComboBox>(w.form.get(), "ACcbCountry")->setCurrentText("Где-то");
    click(w.form.get(), "btnAddRow");
    EXPECT_EQ(w.dialogs.lastText(), kCountryLostWarning);
    QTableWidget* grid = child<QTableWidget>(w.form.get(), "sgNK");
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "ГТИН");
    EXPECT_EQ(w.form->tableKind(), "TK");

    w.transport.queue(
        200,
        json({{"result", QJsonObject{{"drafts", QJsonArray{QJsonObject{{"gtin", "04600000000024"}}}}}}}));
    w.transport.queue(200, json({{"result", QJsonObject{{"feed_id", "F"}}}}));
    w.transport.queue(200, json({{"result", QJsonObject{{"status", "Moderated"}}}}));
    click(w.form.get(), "btnDraftAll");
    ASSERT_EQ(w.transport.calls.size(), 3) << w.dialogs.lastText().toStdString();
    const QJsonArray feed = w.feedOf(1);
    ASSERT_EQ(feed.size(), 2);
    EXPECT_EQ(feed[1].toObject().value("gtin").toString(), "04600000000024");
    const QJsonArray attrs = feed[0].toObject().value("good_attrs").toArray();
    EXPECT_EQ(attrs.last().toObject().value("attr_id").toInt(), 12);
    EXPECT_EQ(grid->item(1, 0)->text(), "04600000000024");
    EXPECT_EQ(w.dialogs.lastText(), "Статус фида: Прошел модерацию");

    // Clicking a row brings it back into the form.
    w.form->sgNKClick(0);
    EXPECT_EQ(child<QPlainTextEdit>(w.form.get(), "mmNK")->toPlainText(), "Первая");
    EXPECT_EQ(child<QLineEdit>(w.form.get(), "edVolume")->text(), "5");
}

TEST(CatalogueWindow, ListedCardsWaitingForSignatureAreSigned)
{
    NcWindow w;
    QJsonArray goods;
    for (int i = 0; i < 3; ++i)
        goods.append(QJsonObject{{"gtin", QStringLiteral("0460000000001%1").arg(i)},
                                 {"good_id", 10 + i},
                                 {"tnved", "2404120000"},
                                 {"good_name", "Карточка"},
                                 {"good_status", i ? "moderation" : "published"},
                                 {"good_detailed_status", QJsonArray{i ? "notsigned" : "published"}}});
    w.transport.queue(200, json({{"result", QJsonObject{{"total", 3}, {"goods", goods}}}}));
    click(w.form.get(), "btnListCards");
    EXPECT_EQ(w.form->tableKind(), "AL");
    QTableWidget* grid = child<QTableWidget>(w.form.get(), "sgNK");
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->horizontalHeaderItem(6)->text(), "ID Товара");
    QComboBox* filter = child<QComboBox>(w.form.get(), "cbFilter");
    EXPECT_EQ(filter->count(), 4); // any, published, on moderation, waiting for signature
    filter->setCurrentIndex(filter->findText("Ожидает подписания"));
    w.form->cbFilterChange(filter->currentIndex());
    EXPECT_TRUE(grid->isRowHidden(0));
    EXPECT_FALSE(grid->isRowHidden(1));

    w.transport.queue(
        200,
        json({{"result", QJsonObject{{"xmls", QJsonArray{QJsonObject{{"goodId", 11}, {"xml", "<a/>"}},
                                                         QJsonObject{{"goodId", 12}, {"xml", "<b/>"}}}}}}}));
    w.transport.queue(
        200, json({{"result", QJsonObject{{"signed", QJsonArray{11, 12}}, {"errors", QJsonArray{}}}}}));
    click(w.form.get(), "btnSignAll");
    EXPECT_EQ(w.signedBytes, (QList<QByteArray>{"<a/>", "<b/>"}));
    EXPECT_EQ(QJsonDocument::fromJson(w.transport.calls[1].body).object().value("gtins").toArray().size(), 2);
    EXPECT_EQ(w.dialogs.lastText(), "Все карточки успешно подписаны");
    EXPECT_TRUE(child<QPlainTextEdit>(w.form.get(), "mmErr")->toPlainText().contains("11, 12"));
}

TEST(CatalogueWindow, SimilarProductLoadsAPublishedCardAsATechnicalOne)
{
    NcWindow w;
    EXPECT_FALSE(w.form->createSimilar("123456789012345678"));
    EXPECT_TRUE(w.transport.calls.isEmpty());
    w.transport.queue(
        200, json({{"result", QJsonArray{QJsonObject{
                                  {"identified_by", QJsonArray{QJsonObject{{"value", "04600000000017"}}}},
                                  {"good_id", 9},
                                  {"good_name", "Образец"},
                                  {"good_attrs", QJsonArray{QJsonObject{{"attr_id", 13933},
                                                                        {"attr_value", "2404110001"}}}}}}}}));
    ASSERT_TRUE(w.form->createSimilar("0104600000000017215abcdef93abcd"));
    EXPECT_EQ(w.transport.calls[0].url, "https://nk.test/v3/product?gtin=04600000000017");
    const Card c = w.form->card();
    EXPECT_EQ(c.sign, CardSign::Technical);
    EXPECT_EQ(c.gtin, "");
    EXPECT_EQ(c.goodId, "");
    EXPECT_EQ(c.name, "Образец");
    EXPECT_EQ(c.tnvedCode(), "2404110001");
    EXPECT_FALSE(child<QComboBox>(w.form.get(), "acGtinBox")->isEnabled());
}

TEST(CatalogueWindow, PreparedCardsAreSavedToAWorkbookAndOpenedAgain)
{
    NcWindow w;
    w.fillLiquid("Первая");
    child<QComboBox>(w.form.get(), "acGtinBox")->setCurrentText("04600000000017");
    click(w.form.get(), "btnAddRow");
    w.fillLiquid("Вторая; \"в кавычках\"");
    child<QComboBox>(w.form.get(), "acGtinBox")->setCurrentText("");
    click(w.form.get(), "btnAddRow");
    const QVector<QStringList> prepared = w.form->rows();
    ASSERT_EQ(prepared.size(), 2);

    const QString path = w.dir.filePath("nk/table.xlsx");
    QDir().mkpath(w.dir.filePath("nk"));
    w.dialogs.queueSave(w.dir.filePath("nk/table"));
    click(w.form.get(), "btnSaveTable");
    EXPECT_EQ(w.dialogs.fileDialogs.last().proposedName, "Описание товаров для НК Tarvenkol ИНН 7707083893");
    const auto sheet = xlsx::readSheet(path, kTkSheet);
    ASSERT_TRUE(sheet) << w.dialogs.lastText().toStdString();
    ASSERT_EQ(sheet->rows.size(), 3);
    EXPECT_EQ(sheet->rows[0].value(0), "ГТИН");
    EXPECT_EQ(sheet->rows[0].value(20), "Дата СС");
    EXPECT_EQ(sheet->rows[1].value(0), "04600000000017");
    EXPECT_EQ(IniFile(w.dir.filePath("Tarvenkol.ini")).readString("Application", "PathNC"),
              w.dir.filePath("nk"));

    // Opened in a fresh window from the remembered folder, the table is as it was.
    NcWindow other;
    QFile::copy(w.dir.filePath("Tarvenkol.ini"), other.dir.filePath("Tarvenkol.ini"));
    other.dialogs.queueOpen({path});
    click(other.form.get(), "btnOpenFile");
    EXPECT_EQ(other.dialogs.fileDialogs.last().directory, w.dir.filePath("nk"));
    EXPECT_EQ(other.form->tableKind(), "TK");
    EXPECT_EQ(other.form->rows(), prepared);
    EXPECT_EQ(child<QTableWidget>(other.form.get(), "sgNK")->rowCount(), 2);

    // A file that is no workbook is refused and the table stays.
    QFile junk(other.dir.filePath("junk.xlsx"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a workbook");
    junk.close();
    other.dialogs.queueOpen({junk.fileName()});
    click(other.form.get(), "btnOpenFile");
    EXPECT_EQ(other.dialogs.lastText(), kWorkbookUnreadable);
    EXPECT_EQ(other.form->rows(), prepared);

    // The technical-card template is announced and its rows become technical cards.
    const QString tpl = other.dir.filePath("tpl.xlsx");
    ASSERT_TRUE(codes::writeXlsxAtomically(tpl, [](lxw_workbook* wb) {
                    lxw_worksheet* ws = workbook_add_worksheet(wb, "Лист1");
                    for (int c = 0; c < kTechTemplateHeaders.size(); ++c)
                        worksheet_write_string(ws, 0, lxw_col_t(c),
                                               kTechTemplateHeaders[c].toUtf8().constData(), nullptr);
                    worksheet_write_string(ws, 1, 0, "2404120000", nullptr);
                    worksheet_write_string(ws, 1, 2, "Тех", nullptr);
                    worksheet_write_string(ws, 1, 7, "1", nullptr);
                }).ok);
    other.dialogs.queueOpen({tpl});
    click(other.form.get(), "btnOpenFile");
    EXPECT_EQ(other.dialogs.lastText(), kTechTemplateOpened);
    ASSERT_EQ(other.form->rows().size(), 1);
    const QStringList row = other.form->rows().first();
    EXPECT_EQ(row.value(0), "");
    EXPECT_EQ(row.value(1), "2404120000");
    EXPECT_EQ(row.value(3), "Тех");
    EXPECT_EQ(row.value(8), "1");
    EXPECT_EQ(row.value(14), kRowTechnical);
    EXPECT_EQ(row.value(15), "");

    // "Удалить строку" and "Очистить таблицу".
    QTableWidget* grid = child<QTableWidget>(other.form.get(), "sgNK");
    other.dialogs.queueOpen({path});
    click(other.form.get(), "btnOpenFile");
    grid->selectRow(0);
    other.form->pmDeleteRowClick();
    ASSERT_EQ(other.form->rows().size(), 1);
    EXPECT_EQ(other.form->rows().first(), prepared.last());
    EXPECT_EQ(grid->rowCount(), 1);
    click(other.form.get(), "btnClearTable");
    EXPECT_TRUE(other.form->rows().isEmpty());
    EXPECT_EQ(other.form->tableKind(), "");
    EXPECT_EQ(grid->rowCount(), 0);
}

TEST(CatalogueWindow, ListedCardsAreSavedAsAnOrderWorkbook)
{
    NcWindow w;
    const QJsonArray goods{QJsonObject{{"gtin", "4600000000017"},
                                       {"good_id", 10},
                                       {"tnved", "2404120000"},
                                       {"good_name", "Жидкость"},
                                       {"good_status", "published"}},
                           QJsonObject{{"gtin", "04600000000024"},
                                       {"good_id", 11},
                                       {"tnved", "2403999008"},
                                       {"good_name", "Стики"},
                                       {"good_status", "draft"}}};
    w.transport.queue(200, json({{"result", QJsonObject{{"total", 2}, {"goods", goods}}}}));
    click(w.form.get(), "btnListCards");
    ASSERT_EQ(w.form->tableKind(), "AL");
    w.dialogs.queueSave(w.dir.filePath("orders.xlsx"));
    click(w.form.get(), "btnSaveTable");
    EXPECT_EQ(w.dialogs.fileDialogs.last().proposedName,
              "Описание Gtin для заказов Tarvenkol ИНН 7707083893");
    const auto sheet = xlsx::readSheet(w.dir.filePath("orders.xlsx"), kAlSheet);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rows.size(), 3);
    EXPECT_EQ(sheet->rows[0], (QStringList{"Кол-во", "GTIN", "Наименование"}));
    EXPECT_EQ(sheet->rows[1], (QStringList{"", "04600000000017", "Жидкость"}));
    EXPECT_EQ(sheet->rows[2], (QStringList{"", "04600000000024", "Стики"}));
}

TEST(GtinWindow, SaveRefusesBadInputAndWritesTheFileAndTable)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    TGtin_Frm form(
        dialogs, dir.path(), [] { return QStringLiteral("7700000000"); },
        [](const QString&) { return QStringLiteral("ПАО СБЕРБАНК"); });
    form.show();
    QLineEdit* gtin = child<QLineEdit>(&form, "edGtin");
    QTest::keyClicks(gtin, "4600000000017");
    click(&form, "btnSave");
    EXPECT_EQ(dialogs.lastText(), "Ошибка! Длина GTIN должна быть равна 14 символам");
    gtin->setText("0460000000001X");
    click(&form, "btnSave");
    EXPECT_EQ(dialogs.lastText(), "Ошибка! GTIN должен состоять только из цифр");
    EXPECT_EQ(gtin->text(), "");
    QTest::keyClicks(gtin, "04600000000017");
    child<QPlainTextEdit>(&form, "mmName")->setPlainText("Простыня");
    click(&form, "btnSave");
    EXPECT_EQ(dialogs.lastText(), "Ошибка! Вы указали некорректный ИНН производителя/импортера");
    QLineEdit* inn = child<QLineEdit>(&form, "edInn");
    QTest::keyClicks(inn, "77070838a93"); // the letter is not taken
    EXPECT_EQ(inn->text(), "7707083893");
    EXPECT_EQ(child<QLineEdit>(&form, "edInnName")->text(), "ПАО СБЕРБАНК");
    QLineEdit* price = child<QLineEdit>(&form, "edPrice");
    QTest::keyClicks(price, "12.5");
    EXPECT_EQ(price->text(), "12,5");
    form.edPriceExit();
    EXPECT_EQ(price->text(), "12,50");
    child<QComboBox>(&form, "cbGroup")->setCurrentIndex(4);
    form.cbGroupChange(4);
    EXPECT_EQ(child<QComboBox>(&form, "cbKind")->count(), 33);
    EXPECT_FALSE(QFile::exists(GtinDescriptions(dir.path(), "7700000000").path())); // nothing written so far

    click(&form, "btnSave");
    const GtinDescriptions store(dir.path(), "7700000000");
    const auto d = store.find("04600000000017");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->price, "12,50");
    EXPECT_EQ(d->producerName, "ПАО СБЕРБАНК");
    EXPECT_FALSE(IniFile(store.path()).hasKey("04600000000017", "brand")); // the prompt is no value
    QTableWidget* grid = child<QTableWidget>(&form, "sgGtin");
    EXPECT_EQ(grid->item(0, 1)->text(), "GTIN");
    EXPECT_EQ(grid->item(1, 1)->text(), "04600000000017");
    // Columns are as wide as their data; one without data (the brand at its prompt) is hidden
    // and has no heading.
    const QFontMetrics metrics(grid->font());
    EXPECT_EQ(grid->columnWidth(1), metrics.horizontalAdvance("04600000000017") + 1 + 4);
    EXPECT_FALSE(grid->isColumnHidden(1));
    EXPECT_TRUE(grid->isColumnHidden(3));
    EXPECT_EQ(grid->item(0, 3)->text(), "");
    EXPECT_TRUE(QFile::exists(form.tableFile()));

    // A second window reads the table back; deleting the only GTIN leaves an empty row.
    TGtin_Frm again(dialogs, dir.path(), [] { return QStringLiteral("7700000000"); }, {});
    again.show();
    QTableWidget* grid2 = child<QTableWidget>(&again, "sgGtin");
    ASSERT_EQ(grid2->rowCount(), 2);
    EXPECT_EQ(child<QLineEdit>(&again, "edGtin")->text(), "04600000000017");
    dialogs.queueAnswer(Answer::Ok);
    click(&again, "btnDelete");
    EXPECT_EQ(dialogs.messages[dialogs.messages.size() - 1].text,
              "Вы уверены, что хотите удалить GTIN 04600000000017?");
    EXPECT_FALSE(store.find("04600000000017"));
    EXPECT_EQ(grid2->rowCount(), 2);
    EXPECT_EQ(grid2->item(1, 1)->text(), "");
}

TEST(GtinWindow, GroupChoiceFillsTheKindAndOkpd2ListsWithTheFirstCodeSelected)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    TGtin_Frm form(dialogs, dir.path(), [] { return QStringLiteral("7700000000"); }, {});
    form.show();
    auto* group = child<QComboBox>(&form, "cbGroup");
    auto* kind = child<QComboBox>(&form, "cbKind");
    auto* okpd2 = child<QComboBox>(&form, "cbOkpd2");
    group->setFocus();
    QTest::keyClick(group, Qt::Key_Down); // 4203: leather clothing
    EXPECT_EQ(group->currentText().left(4), "4203");
    EXPECT_EQ(kind->count(), 0);
    EXPECT_EQ(okpd2->count(), 15);
    EXPECT_EQ(okpd2->currentIndex(), 0);
    EXPECT_EQ(okpd2->currentText(), "14.11.10.111 Пальто и плащи мужские из кожи");
    QTest::keyClick(group, Qt::Key_Down); // 6106 leaves the OKPD2 list as it is
    EXPECT_EQ(okpd2->count(), 15);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(group, Qt::Key_Down);
    EXPECT_EQ(group->currentText().left(4), "6302");
    EXPECT_EQ(kind->count(), 33);
    EXPECT_EQ(kind->currentText(), "");
    EXPECT_EQ(okpd2->count(), 56);
    EXPECT_EQ(okpd2->currentText(), "13.92.12.111 Простыни из хлопчатобумажных тканей");
    EXPECT_EQ(okpd2->itemText(55), "13.92.14.120 Белье туалетное и кухонное из прочих тканей");
    EXPECT_EQ(child<QComboBox>(&form, "cbColor")->itemText(0), "БЕЖЕВЫЙ");
    EXPECT_EQ(child<QComboBox>(&form, "cbSize")->itemText(0), "<390000071> 16");
}
