#include "codes/CodeRules.h"
#include "core/Cp1251.h"
#include "fiscal/ui/TCrpt_Form.h"
#include "support/CrptBuilder.h"
#include "support/MainWindowFixture.h"
#include "support/TestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {
const QColor kPink(0xFF, 0xDD, 0xDD);
const QString G(codes::GS);
const QString kUnit = QStringLiteral("0104601234567893215Ab!xyz");
QString code(int i)
{
    return QStringLiteral("01046012345678932") + QStringLiteral("1%1").arg(i, 6, 10, QLatin1Char('0'));
}
bool isPink(QLineEdit* e)
{
    return e->palette().color(QPalette::Base) == kPink;
}
QStringList ids(TMarkirovka& w)
{
    QStringList out;
    for (const QStringList& r : w.table().rows())
        out << r[1];
    return out;
}
} // namespace

TEST_F(MainWindowTest, OpensWithCaptionSizeAndTabs)
{
    open();
    EXPECT_EQ(w->windowTitle(), " Tarvenkol");
    EXPECT_EQ(w->size(), QSize(1142, 728));
    auto* tabs = find<QTabWidget>("PageControl1");
    QStringList shown, all;
    for (int i = 0; i < tabs->count(); ++i) {
        all << tabs->tabText(i);
        if (tabs->isTabVisible(i))
            shown << tabs->tabText(i);
    }
    EXPECT_EQ(all, (QStringList{"Печать кодов", "Ввод в оборот", "Нанесение/Отбраковка", "Отгрузка",
                                "Вывод из оборота", "Наборы", "Формирование упаковки", "Списание",
                                "Корректировка"}));
    EXPECT_EQ(shown, (QStringList{"Печать кодов", "Нанесение/Отбраковка", "Отгрузка", "Вывод из оборота",
                                  "Формирование упаковки", "Списание", "Корректировка"}));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(act("nNK")->isVisible());

    w->resize(1300, 728);
    QApplication::processEvents();
    EXPECT_EQ(find<QWidget>("cbRazm")->width(), find<QWidget>("pRazm")->width() - 125);
}

TEST_F(MainWindowTest, InnFieldColoursFocusAndKeys)
{
    open();
    auto* inn = find<QLineEdit>("INN_CZ");
    EXPECT_TRUE(isPink(inn));
    find<QLineEdit>("edPolz")->setFocus();
    for (const char* bad : {"77070838931", "7707083894"}) {
        inn->setText(QString::fromLatin1(bad));
        EXPECT_TRUE(isPink(inn)) << bad;
        EXPECT_TRUE(inn->hasFocus()) << bad;
    }
    inn->setText("7707083893");
    EXPECT_FALSE(isPink(inn));

    inn->clear();
    QTest::keyClicks(inn, "77a07-0 8");
    EXPECT_EQ(inn->text(), "770708");
    QTest::keyClick(inn, Qt::Key_Backspace);
    EXPECT_EQ(inn->text(), "77070");
}

TEST_F(MainWindowTest, StartUpReadsTheSettingsFile)
{
    IniFile cfg = ini();
    cfg.writeString("Ovner", "INN", "");
    cfg.writeString("Ovner", "User", "ООО Ромашка");
    cfg.writeInteger("CRPT", "TG", 2);
    cfg.writeInteger("Entering", "VidVvod", 5);
    cfg.writeString("Shipment", "NumberDok", "17");
    cfg.writeString("Lembrovitsa", "EAN13", "");
    cfg.writeString("Lembrovitsa", "PriznakEAN", "1");
    cfg.writeInteger("RECEIPT", "VidReceipt", 42);
    cfg.writeInteger("RECEIPT", "Country", 2);
    cfg.writeString("RECEIPT", "INN_Cross", "123456789012");
    open();
    EXPECT_EQ(find<QLineEdit>("edPolz")->text(), "ООО Ромашка");
    EXPECT_EQ(find<QComboBox>("cbMyPg")->currentIndex(), 2);
    EXPECT_EQ(find<QComboBox>("cbVvodVid")->currentIndex(), 0);
    EXPECT_EQ(find<QLineEdit>("DocNamber")->text(), "18");
    EXPECT_EQ(find<QLineEdit>("edEan13")->text(), "2900000000018");
    EXPECT_EQ(find<QComboBox>("cbPrichina")->currentIndex(), -1);
    EXPECT_EQ(find<QLineEdit>("edPriceVib")->text(), "0,00");
    EXPECT_FALSE(isPink(find<QLineEdit>("edINNexp")));
    auto* tabs = find<QTabWidget>("PageControl1");
    EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(find<QWidget>("tsNaborArea"))));
    EXPECT_TRUE(act("nNK")->isVisible());
    EXPECT_TRUE(find<QLineEdit>("INN_CZ")->hasFocus());

    // The group is stored at shut-down only.
    find<QComboBox>("cbMyPg")->setCurrentIndex(1);
    EXPECT_EQ(ini().readInteger("CRPT", "TG"), 2);
    w->close();
    w.reset();
    EXPECT_EQ(ini().readInteger("CRPT", "TG"), 1);
}

TEST_F(MainWindowTest, AStoredEanTooShortToBeOneShowsTheDefault)
{
    ini().writeString("Lembrovitsa", "EAN13", "29");
    open();
    EXPECT_EQ(find<QLineEdit>("edEan13")->text(), "2900000000018");
    QString inWindow;
    whenModal([&inWindow](QWidget* form) {
        inWindow = form->findChild<QLineEdit*>("edEan")->text();
        form->close();
    });
    find<QAbstractButton>("sbEANParam")->click();
    EXPECT_EQ(inWindow, "2900000000018");
}

TEST_F(MainWindowTest, UnparsableShipmentNumberLeavesAPinkField)
{
    IniFile cfg = ini();
    cfg.writeString("Ovner", "INN", "7707083893");
    cfg.writeString("7707083893", "EAN13", "4601234567893");
    cfg.writeString("Lembrovitsa", "EAN13", "2000000000008");
    cfg.writeString("Shipment", "NumberDok", "abc");
    cfg.writeString("CRPT", "TG", "x");
    open();
    EXPECT_EQ(find<QLineEdit>("DocNamber")->text(), "");
    EXPECT_TRUE(isPink(find<QLineEdit>("DocNamber")));
    EXPECT_EQ(find<QLineEdit>("edEan13")->text(), "4601234567893");
    EXPECT_EQ(find<QComboBox>("cbMyPg")->currentIndex(), 0);
    EXPECT_TRUE(find<QTableView>("sgKodZ")->hasFocus());
}

TEST_F(MainWindowTest, EnableButtonFollowsTheTable)
{
    open();
    const char* enabled[] = {"btnVvodOborotXML", "btnSheepGoodsXML", "cbtnAgregatXML", "sbVibitieXML",
                             "sbOtchet",         "btnPrint",         "sbPrintAllSSCC", "bDivSScc",
                             "bDivKitu",         "sbSaveSsccExcel",  "cbView"};
    const char* visible[] = {"sbDelete",   "sbDeleteRange", "sbClear",         "btnCheck",
                             "nSaveCodes", "nSaveTable",    "nOpenRequisites", "nCheckDoubles"};
    auto* grid = find<QTableView>("sgKod");
    for (const char* n : enabled)
        EXPECT_FALSE(find<QWidget>(n)->isEnabled()) << n;
    for (const char* n : visible)
        EXPECT_FALSE(act(n)->isVisible()) << n;
    EXPECT_FALSE(find<QWidget>("pSearch")->isVisible());
    EXPECT_EQ(find<QLabel>("lbKol")->text(), "0");
    EXPECT_FALSE(grid->showGrid());
    EXPECT_EQ(grid->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_TRUE(find<QWidget>("sbVivod")->isEnabled());

    fill({{code(1), ""}, {code(2), ""}});
    for (const char* n : enabled)
        EXPECT_TRUE(find<QWidget>(n)->isEnabled()) << n;
    for (const char* n : visible)
        EXPECT_TRUE(act(n)->isVisible()) << n;
    EXPECT_TRUE(find<QWidget>("pSearch")->isVisible());
    EXPECT_EQ(find<QLabel>("lbKol")->text(), "2");
    EXPECT_TRUE(grid->showGrid());
    EXPECT_EQ(grid->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_TRUE(act("nVvodOborotXML")->isEnabled());

    // Token-dependent commands follow the token and the table.
    w->SetTokenCommands(false);
    EXPECT_FALSE(act("btnCheck")->isVisible());
    EXPECT_FALSE(find<QWidget>("sbOtchet")->isEnabled());
    w->SetTokenCommands(true);
    EXPECT_TRUE(act("btnCheck")->isVisible());
    EXPECT_TRUE(act("nCheckGis")->isVisible());
    EXPECT_FALSE(find<QWidget>("btnAgregat")->isHidden());
    EXPECT_TRUE(find<QWidget>("sbOtchet")->isEnabled());
    w->Clear();
    EXPECT_FALSE(act("btnCheck")->isVisible());
    EXPECT_FALSE(find<QWidget>("sbOtchet")->isEnabled());
}

TEST_F(MainWindowTest, DuplicateWalkCancelThenYesToAll)
{
    open();
    fill({{code(1), "a"}, {code(2), "b"}, {code(1), "c"}, {code(2), "d"}, {code(1), "e"}});
    dialogs.queueAnswer(Answer::Cancel);
    act("nCheckDoubles")->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].title, "Обнаружены дубли кодов маркировки");
    EXPECT_EQ(dialogs.messages[0].buttons, Buttons::Duplicate);
    EXPECT_EQ(dialogs.messages[0].text,
              "ВНИМАНИЕ!!!\r\n\r\nВ строках 2 и 4 обнаружен идентичный\r\nкод     " + code(2) +
                  "\r\nОдну из строк необходимо удалить, иначе\r\nдокумент будет отменен в ГИС МТ\r\n\r\n"
                  "Удалить повторяющуюся строку?");
    EXPECT_EQ(w->table().rowCount(), 5);

    dialogs.messages.clear();
    dialogs.queueAnswer(Answer::YesToAll);
    act("nCheckDoubles")->trigger();
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(ids(*w), (QStringList{code(2), code(1)}));
    EXPECT_EQ(find<QLabel>("lbKol")->text(), "2");

    dialogs.messages.clear();
    act("nCheckDoubles")->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, "Повторов не обнаружено");
}

TEST_F(MainWindowTest, DeleteRowAndRanges)
{
    open();
    fill({{code(1), ""}});
    act("sbDelete")->trigger();
    EXPECT_FALSE(w->table().isFilled());
    EXPECT_EQ(w->table().rowCount(), 1);
    EXPECT_EQ(find<QLabel>("lbKol")->text(), "0");
    EXPECT_FALSE(find<QWidget>("btnPrint")->isEnabled());

    fill({{code(1), ""}, {code(2), ""}, {code(3), ""}, {code(4), ""}});
    find<QTableView>("sgKod")->setCurrentIndex(
        w->table().rowCount() ? find<QTableView>("sgKod")->model()->index(1, 1) : QModelIndex());
    act("sbDelete")->trigger();
    EXPECT_EQ(ids(*w), (QStringList{code(1), code(3), code(4)}));
    EXPECT_EQ(find<QTableView>("sgKod")->currentIndex().row(), 1);
    EXPECT_EQ(find<QLineEdit>("edK")->text(), "3");

    // An invalid range resets the fields and keeps the dialog open; then 2..3 is removed.
    whenModal([](QWidget* dlg) {
        auto* s = dlg->findChild<QLineEdit*>("edS");
        auto* po = dlg->findChild<QLineEdit*>("edPo");
        s->setText("3");
        po->setText("2");
        dlg->findChild<QPushButton*>("btnOk")->click();
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(s->text(), "1");
        EXPECT_EQ(po->text(), "3");
        s->setText("2");
        dlg->findChild<QPushButton*>("btnOk")->click();
    });
    act("sbDeleteRange")->trigger();
    EXPECT_EQ(ids(*w), (QStringList{code(1)}));

    // The whole range clears the table and sends the focus to the INN field.
    fill({{code(1), ""}, {code(2), ""}, {code(3), ""}});
    w->table().setCell(0, 5, "extra");
    whenModal([](QWidget* dlg) { dlg->findChild<QPushButton*>("btnOk")->click(); });
    act("sbDeleteRange")->trigger();
    EXPECT_FALSE(w->table().isFilled());
    EXPECT_EQ(w->table().columnCount(), 3);
    QApplication::processEvents();
    EXPECT_EQ(w->focusWidget(), find<QLineEdit>("INN_CZ"));
    EXPECT_EQ(find<QLineEdit>("edK")->text(), "1");
}

TEST_F(MainWindowTest, SearchWrapsToTheTop)
{
    open();
    fill({{code(1), "x"}, {code(2), "y"}, {code(3), "x"}});
    auto* edit = find<QLineEdit>("edSearch");
    auto* grid = find<QTableView>("sgKod");
    edit->setText(" x ");
    find<QPushButton>("sbSearch")->click();
    EXPECT_EQ(grid->currentIndex().row(), 0);
    find<QPushButton>("sbSearch")->click();
    EXPECT_EQ(grid->currentIndex().row(), 2);
    find<QPushButton>("sbSearch")->click();
    EXPECT_EQ(grid->currentIndex().row(), 0);
    edit->setText("нет такого");
    find<QPushButton>("sbSearch")->click();
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(MainWindowTest, SavingCodesWritesWindows1251WithCrLf)
{
    open();
    fill({{kUnit, G + "93abcd"}, {code(2), G + "93efgh"}});
    const QString path = dir.filePath("codes.csv");
    dialogs.queueSave(path);
    act("nSaveCodes")->trigger();
    EXPECT_EQ(testutil::readAll(path), (kUnit + G + "93abcd\r\n" + code(2) + G + "93efgh\r\n").toLatin1());
    EXPECT_EQ(dialogs.lastText(), "Коды маркировки сохранены в файл  " + path);
    EXPECT_EQ(dialogs.fileDialogs.last().proposedName, "Коды маркировки Tarvenkol ИНН ");
    EXPECT_EQ(dialogs.fileDialogs.last().defaultExt, "csv");

    // With the crypto tail ignored only column 1 is written, and the key column is hidden.
    find<QTableView>("sgKod")->setCurrentIndex(find<QTableView>("sgKod")->model()->index(0, 1));
    find<QCheckBox>("cbTail")->setChecked(true);
    EXPECT_TRUE(find<QTableView>("sgKod")->isColumnHidden(2));
    EXPECT_EQ(find<QLabel>("imgBarcode")->property("data").toString(), codes::FNC1 + kUnit);
    dialogs.queueSave(path);
    act("nSaveCodes")->trigger();
    EXPECT_EQ(testutil::readAll(path), (kUnit + "\r\n" + code(2) + "\r\n").toLatin1());
    find<QCheckBox>("cbTail")->setChecked(false);
    EXPECT_EQ(w->table().width(2), 790);

    // Russian text in a status column goes out as Windows-1251.
    w->table().setRows({{"", "КОД", ""}});
    dialogs.queueSave(path);
    act("nSaveCodes")->trigger();
    EXPECT_EQ(testutil::readAll(path), QByteArray("\xCA\xCE\xC4\r\n"));
}

// Writes beyond a few bytes fail while it lives (even for root), as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lim = m_old;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old;
};

TEST_F(MainWindowTest, AFileThatCannotBeWrittenKeepsTheEarlierOne)
{
    open();
    fill({{code(1), ""}, {code(2), ""}});
    const QString csv = dir.filePath("codes.csv");
    const QString xlsx = dir.filePath("table.xlsx");
    testutil::writeAll(csv, "earlier\r\n");
    testutil::writeAll(xlsx, "earlier");
    {
        FileSizeLimit limit(16);
        dialogs.queueSave(csv);
        act("nSaveCodes")->trigger();
        dialogs.queueSave(xlsx);
        act("nSaveTable")->trigger();
    }
    EXPECT_EQ(testutil::readAll(csv), "earlier\r\n");
    EXPECT_EQ(testutil::readAll(xlsx), "earlier");
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages[0].text, "Ошибка создания файла");
    EXPECT_EQ(dialogs.messages[1].text, "Не удалось сохранить таблицу в файл " + xlsx);
    EXPECT_EQ(dialogs.messages[1].kind, MessageKind::Error);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary files left

    dialogs.queueSave(dir.filePath("missing-folder/table.xlsx"));
    act("nSaveTable")->trigger();
    EXPECT_EQ(dialogs.lastText(),
              "Не удалось сохранить таблицу в файл " + dir.filePath("missing-folder/table.xlsx"));
}

TEST_F(MainWindowTest, SelectingARowShowsItsCodeAndSscc)
{
    open();
    fill({{kUnit, G + "8005123456" + G + "93abcd"},
          {"046012345678901234", ""},
          {"00046012345678901234", ""},
          {QString(21, 'A'), "12345678"}});
    auto* grid = find<QTableView>("sgKod");
    auto* img = find<QLabel>("imgBarcode");
    grid->setCurrentIndex(grid->model()->index(0, 1));
    EXPECT_EQ(img->property("data").toString(), codes::FNC1 + kUnit + G + "8005123456" + G + "93abcd");
    EXPECT_FALSE(img->pixmap().isNull());
    EXPECT_EQ(find<QLineEdit>("edSSCC")->text(), "");
    grid->setCurrentIndex(grid->model()->index(1, 1));
    EXPECT_EQ(find<QLineEdit>("edSSCC")->text(), "00046012345678901234");
    grid->setCurrentIndex(grid->model()->index(2, 1));
    EXPECT_EQ(find<QLineEdit>("edSSCC")->text(), "00046012345678901234");
    grid->setCurrentIndex(grid->model()->index(3, 1));
    EXPECT_EQ(img->property("data").toString(), QString(21, 'A') + "12345678");
    // The current row is drawn yellow with red text.
    EXPECT_EQ(grid->model()->index(3, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    EXPECT_EQ(grid->model()->index(3, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(grid->model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
}

TEST_F(MainWindowTest, HeaderClicksSortFromTheThirdColumn)
{
    open();
    fill({{"b", "1"}, {"c", "3"}, {"a", "2"}});
    auto* header = find<QTableView>("sgKodZ");
    EXPECT_EQ(header->model()->index(0, 1).data().toString(), "КИ (код идентификации)");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      header->visualRect(header->model()->index(0, 1)).center());
    EXPECT_EQ(ids(*w), (QStringList{"b", "c", "a"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      header->visualRect(header->model()->index(0, 2)).center());
    EXPECT_EQ(ids(*w), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(w->table().cell(0, 0), "1");
}

TEST_F(MainWindowTest, DoubleClickEditsStatusColumnsOnly)
{
    open();
    fill({{code(1), ""}});
    w->table().setCell(0, 3, "НАЙДЕН");
    auto* grid = find<QTableView>("sgKod");
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 3)) & Qt::ItemIsEditable);
    emit grid->doubleClicked(grid->model()->index(0, 3));
    EXPECT_TRUE(grid->model()->flags(grid->model()->index(0, 3)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectItems);
    grid->model()->setData(grid->model()->index(0, 3), "ВЫБЫЛ");
    EXPECT_EQ(w->table().cell(0, 3), "ВЫБЫЛ");
    emit grid->doubleClicked(grid->model()->index(0, 1));
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 3)) & Qt::ItemIsEditable);
}

TEST_F(MainWindowTest, SplitFileWindowWritesParts)
{
    open();
    QByteArray lines;
    for (int i = 0; i < 10001; ++i)
        lines += code(i).toLatin1() + "\r\n";
    const QString path = dir.filePath("big codes file name.csv");
    testutil::writeAll(path, lines);
    w->setLoadedFile("Загружен файл: ", path);
    whenModal([](QWidget* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Дробление файла csv");
        dlg->findChild<QPushButton*>("btnSplit")->click();
    });
    act("nSplitFile")->trigger();
    EXPECT_EQ(dialogs.lastText(), "Файл успешно разделен на 3 частей.");
    EXPECT_TRUE(QFile::exists(dir.filePath("big codes file_N1.csv")));
    EXPECT_TRUE(QFile::exists(dir.filePath("big codes file_N3.csv")));

    whenModal([](QWidget* dlg) {
        dlg->findChild<QLineEdit*>("edFile")->clear();
        dlg->findChild<QPushButton*>("btnSplit")->click();
        EXPECT_TRUE(dlg->isVisible());
        dlg->findChild<QPushButton*>("btnClose")->click();
    });
    act("nSplitFile")->trigger();
    EXPECT_EQ(dialogs.lastText(), "Вы не выбрали файл, который нужно разделить.");
}

TEST_F(MainWindowTest, ActivationRebuildsPrintersAndAboutBox)
{
    open();
    const int printers = find<QComboBox>("cbPrint")->count();
    w->FormActivate();
    w->FormActivate();
    EXPECT_EQ(find<QComboBox>("cbPrint")->count(), printers);
    EXPECT_FALSE(find<QLabel>("imgBarcode")->property("data").toString().isEmpty());

    whenModal([](QWidget* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "О программе");
        auto* comments = dlg->findChild<QLabel*>("Comments");
        EXPECT_EQ(comments->text(), "Программа для работы с маркировкой  табачных изделий, АТП и НСП");
        auto* ok = dlg->findChild<QPushButton*>("OKButton");
        EXPECT_EQ(dlg->focusWidget(), ok);
        ok->click();
    });
    act("nAbout")->trigger();
}

TEST_F(MainWindowTest, TokenTimerRunsTheRenewal)
{
    int renewals = 0;
    open();
    w->renewToken = [&] { ++renewals; };
    auto* timer = w->findChild<QTimer*>("Timer2");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 30000);
    EXPECT_TRUE(timer->isActive());
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(renewals, 1);
}

TEST_F(MainWindowTest, CashRegisterExportFillsTheTable)
{
    using namespace crptfix;
    open();
    const QString path = dir.filePath("z.crpt");
    testutil::writeAll(path, file({receipt(1700000000, 42,
                                           item("Сигареты А", 18900, "0104601234567893215aaaaaaa") +
                                               item("Сигареты Б", 21950, "0104601234567893215bbbbbbb"))}));
    dialogs.queueOpen({path});
    act("nCrpt")->trigger();
    ASSERT_TRUE(w->crptForm()->isVisible());
    // Centred on the main window, not in a corner of the screen.
    const QPoint off = w->crptForm()->frameGeometry().center() - w->frameGeometry().center();
    EXPECT_LE(off.manhattanLength(), 40) << off.x() << "," << off.y();
    EXPECT_EQ(find<QWidget>("SpeedButton5")->toolTip(), "Сохранить DataMatrix, как рисунок");
    EXPECT_EQ(w->table().rowCount(), 2);
    EXPECT_EQ(find<QLabel>("lbKol")->text(), "2");
    EXPECT_TRUE(find<QWidget>("btnPrint")->isEnabled());
    EXPECT_EQ(find<QLineEdit>("edK")->text(), "2");
    w->crptForm()->close();
}

TEST_F(MainWindowTest, PagesReachStatusLineProgressAndTrayThroughTheHost)
{
    open();
    TabHost& host = *w;
    auto* bar = find<QProgressBar>("ProgressBar1");
    EXPECT_TRUE(bar->isHidden());
    host.setProgress(3, 10);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->value(), 3);
    host.setProgress(0, 0);
    EXPECT_TRUE(bar->isHidden());

    host.setLoadedFile(QStringLiteral("Загружен файл: "), QStringLiteral("/tmp/a.xlsx"));
    EXPECT_EQ(find<QLabel>("StatusPanel0")->text(), "Загружен файл: ");
    EXPECT_EQ(find<QLabel>("StatusPanel1")->text(), "/tmp/a.xlsx");
    EXPECT_EQ(host.loadedFile(), "/tmp/a.xlsx");

    // A notice stays 10 s unless said otherwise; the next one replaces it; hiding takes it down.
    host.trayNotice(MessageKind::Information, QStringLiteral("T"), QStringLiteral("один"));
    host.trayNotice(MessageKind::Warning, QStringLiteral("T"), QStringLiteral("два"), 5000);
    ASSERT_EQ(dialogs.balloons.size(), 2);
    EXPECT_EQ(dialogs.balloons[0].msec, 10000);
    ASSERT_NE(dialogs.shownBalloon(), nullptr);
    EXPECT_EQ(dialogs.shownBalloon()->text, "два");
    EXPECT_EQ(dialogs.shownBalloon()->msec, 5000);
    dialogs.hideBalloon();
    EXPECT_EQ(dialogs.shownBalloon(), nullptr);
}
