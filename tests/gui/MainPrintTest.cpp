/*
 * Drives the label printing of the main window from table to printed file. MainPrintTest sends
 * every print run to PDF files in a temporary folder: it hands a labels::PdfPrinters to the
 * window's LabelPrintController once the window is open, and each run adds one entry to
 * printers->jobs. Each test first writes any settings or templates it needs, then calls open(),
 * fills the code table and sets the layout, preview and range widgets. It then prints and reads
 * the barcodes back from each job file with readPdfDataMatrix. Stored settings are checked through
 * ini().
 */
#include "support/MainWindowFixture.h"
#include "support/PdfReadBack.h"

#include "codes/CodeRules.h"
#include "labels/LabelLayout.h"
#include "labels/LabelTemplate.h"
#include "labels/Printers.h"
#include "labels/ui/LabelPrintController.h"
#include "labels/ui/TLabelPreview.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

namespace {

const QString G(codes::GS);
// Block code: the identifier has no separators, and the key holds two GS-led segments; the printed
// code is identifier + key.
const QString kBlockId =
    QStringLiteral("0104601234567893") + QStringLiteral("21") + QStringLiteral("AbC!x+z");
const QString kBlockKey = G + QStringLiteral("8005123456") + G + QStringLiteral("93dGx4");
// Pack code: a 21-character identifier (14 digits plus a 7-character serial) and an 8-character
// key, neither with separators.
const QString kPackId = QStringLiteral("04601234567893") + QStringLiteral("XyZ-123");
const QString kPackKey = QStringLiteral("AB12cd34");

using testutil::readPdfDataMatrix;

class MainPrintTest : public MainWindowTest
{
protected:
    // Declared before printers, so the folder is removed only after the printers are destroyed.
    QTemporaryDir out;
    std::unique_ptr<labels::PdfPrinters> printers;

    // Only the printers are made here; each test opens the window itself, so anything written
    // before open() is read at start.
    void SetUp() override { printers = std::make_unique<labels::PdfPrinters>(out.path()); }
    // The window with its print runs going to PDF files.
    TMarkirovka& open()
    {
        MainWindowTest::open();
        w->findChild<LabelPrintController*>()->setPrinters(printers.get());
        return *w;
    }

    // Direct print of rows first..last in the given layout. Preview is turned off so the click
    // prints at once, and the default range 1..99 covers the small tables used here.
    void directPrint(int layout, const QString& first = QStringLiteral("1"),
                     const QString& last = QStringLiteral("99"))
    {
        find<QComboBox>("cbRazm")->setCurrentIndex(layout);
        find<QCheckBox>("cbView")->setChecked(false);
        find<QLineEdit>("edN")->setText(first);
        find<QLineEdit>("edK")->setText(last);
        find<QPushButton>("btnPrint")->click();
    }
    void fillRows(int n)
    {
        QList<QPair<QString, QString>> codes;
        for (int i = 0; i < n; ++i)
            codes.append({kBlockId, kBlockKey});
        fill(codes);
    }
};

} // namespace

TEST_F(MainPrintTest, PrintsEveryRowWithItsFullCodeAndStoresTheSettings)
{
    open();
    fill({{kBlockId, kBlockKey}, {kPackId, kPackKey}, {kBlockId, kBlockKey}});
    // The crypto-tail option is switched on to show that printing turns it off again; the layout,
    // preview flag and range end are then stored under Lembrovitsa.
    find<QCheckBox>("cbTail")->setChecked(true);
    directPrint(2);
    ASSERT_EQ(printers->jobs.size(), 1) << dialogs.lastText().toStdString();
    EXPECT_FALSE(find<QCheckBox>("cbTail")->isChecked()) << "printing turns the crypto-tail option off";
    EXPECT_EQ(readPdfDataMatrix(printers->jobs[0].file),
              (QStringList{kBlockId + kBlockKey, kPackId + kPackKey, kBlockId + kBlockKey}));
    EXPECT_EQ(ini().readString("Lembrovitsa", "TipLabel"), QStringLiteral("2"));
    EXPECT_EQ(ini().readString("Lembrovitsa", "Preview"), QStringLiteral("0"));
    EXPECT_EQ(ini().readString("Lembrovitsa", "PrintStop"), QStringLiteral("99"));

    // The page range goes to the printer as it is.
    directPrint(2, QStringLiteral("2"), QStringLiteral("2"));
    ASSERT_EQ(printers->jobs.size(), 2);
    EXPECT_EQ(readPdfDataMatrix(printers->jobs[1].file), QStringList{kPackId + kPackKey});
}

TEST_F(MainPrintTest, NumberingStartsFromTheFirstNumberField)
{
    open();
    fillRows(3);
    find<QCheckBox>("cbNom")->setChecked(true);
    find<QLineEdit>("edFirstNMB")->setText(QStringLiteral("100"));
    directPrint(0);
    // With numbering on and the first number at 100, row index 2 gets 100 + 2 = 102.
    EXPECT_EQ(w->table().cell(2, 0), QStringLiteral("102"));
    find<QCheckBox>("cbNom")->setChecked(false);
    EXPECT_EQ(find<QCheckBox>("cbNom")->text(), QStringLiteral("Печатать номер этикетки"));
}

TEST_F(MainPrintTest, LargeTablesAskBeforePrinting)
{
    open();
    // 6000 rows is the largest table that prints without a question. The 1..1 range keeps each job
    // to one label.
    fillRows(6000);
    directPrint(2, QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "6000 rows print without a question";
    EXPECT_EQ(printers->jobs.size(), 1);

    fillRows(6001);
    dialogs.queueAnswer(Answer::Cancel);
    directPrint(2, QStringLiteral("1"), QStringLiteral("1"));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(
        dialogs.messages[0].text.startsWith(QStringLiteral("ВНИМАНИЕ! Количество кодов в таблице 6001\r\n")));
    EXPECT_EQ(printers->jobs.size(), 1) << "cancel ends the run";

    // With a file loaded the question offers to split it; No goes on printing.
    w->setLoadedFile(QStringLiteral("Загружен файл: "), dir.filePath(QStringLiteral("codes.csv")));
    dialogs.queueAnswer(Answer::No);
    directPrint(2, QStringLiteral("1"), QStringLiteral("1"));
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages[1].title, QStringLiteral("Предупреждение о большом файле"));
    EXPECT_TRUE(
        dialogs.messages[1].text.contains(QStringLiteral("Вы выбрали файл с 6001 кодами маркировки")));
    EXPECT_EQ(printers->jobs.size(), 2);
}

TEST_F(MainPrintTest, InvalidCodesStopThePrint)
{
    open();
    // The second row is the pack code with a 7-character key instead of 8, so it fails the check:
    // the message names code 2 and no job is made.
    fill({{kBlockId, kBlockKey}, {QStringLiteral("04601234567893XyZ-123"), QStringLiteral("AB12cd3")}});
    directPrint(2);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("В кодах  2,  обнаружены ошибки")));
    EXPECT_TRUE(printers->jobs.isEmpty());
    // "выделены красным": the bad row is red, the good one is not.
    EXPECT_EQ(w->table().cell(1, 3), QStringLiteral("ERROR"));
    EXPECT_EQ(w->table().cell(0, 3), QString());
}

TEST_F(MainPrintTest, OneLabelPrintAndPreview)
{
    open();
    fill({{kBlockId, kBlockKey}, {kPackId, kPackKey}});
    find<QComboBox>("cbRazm")->setCurrentIndex(1);
    find<QCheckBox>("cbView")->setChecked(false);
    // The current cell is on row 1, the pack code; the one-label command prints just that row.
    auto* grid = find<QTableView>("sgKod");
    grid->setCurrentIndex(grid->model()->index(1, 1));
    act("nPrintOne")->trigger();
    ASSERT_EQ(printers->jobs.size(), 1);
    EXPECT_EQ(readPdfDataMatrix(printers->jobs[0].file), QStringList{kPackId + kPackKey});

    // Preview with layout 4 puts both rows on one A4 sheet, and the preview prints only through
    // its own print button.
    find<QCheckBox>("cbView")->setChecked(true);
    find<QComboBox>("cbRazm")->setCurrentIndex(4);
    find<QPushButton>("btnPrint")->click();
    auto* controller = w->findChild<LabelPrintController*>();
    ASSERT_TRUE(controller && controller->lastPreview);
    EXPECT_EQ(controller->lastPreview->pageCount(), 1) << "two labels on one A4 sheet";
    EXPECT_EQ(printers->jobs.size(), 1) << "the preview prints nothing by itself";
    controller->lastPreview->findChild<QAbstractButton*>("btnPreviewPrint")->click();
    ASSERT_EQ(printers->jobs.size(), 2);
    EXPECT_EQ(readPdfDataMatrix(printers->jobs[1].file).size(), 1) << "one A4 sheet";
    controller->lastPreview->close();
}

TEST_F(MainPrintTest, EnterInThePreviewsPageFieldGoesToThePage)
{
    open();
    fill({{kBlockId, kBlockKey}, {kBlockId, kBlockKey}, {kBlockId, kBlockKey}});
    find<QComboBox>("cbRazm")->setCurrentIndex(1);
    find<QCheckBox>("cbView")->setChecked(true);
    find<QPushButton>("btnPrint")->click();
    auto* controller = w->findChild<LabelPrintController*>();
    ASSERT_TRUE(controller && controller->lastPreview);
    TLabelPreview* preview = controller->lastPreview;
    ASSERT_EQ(preview->pageCount(), 3);
    // Three rows give three pages in layout 1. The preview is made the active window so the key
    // clicks reach its page spin box.
    QApplication::setActiveWindow(preview);
    auto* page = preview->findChild<QSpinBox*>("sbPage");
    page->setFocus();
    page->selectAll();
    QTest::keyClicks(page, "2");
    // Return in the page field must only move to page 2: no job is made and the preview stays
    // open.
    QTest::keyClick(page, Qt::Key_Return);
    EXPECT_EQ(page->value(), 2);
    EXPECT_TRUE(printers->jobs.isEmpty()) << "Enter printed the labels";
    EXPECT_TRUE(preview->isVisible());
    preview->close();
}

TEST_F(MainPrintTest, TemplatesOfTheFolderReplaceTheLayoutList)
{
    // A template folder under the app dir, holding one valid template and one file cut off
    // mid-attribute.
    QDir(dir.path()).mkpath(QStringLiteral("Шаблоны"));
    const QString good = AppPaths(dir.path()).templatesDir() + QStringLiteral("/Мой.fr3");
    ASSERT_EQ(labels::saveTemplate(good, labels::builtinLayout(2)), QString());
    {
        QFile bad(AppPaths(dir.path()).templatesDir() + QStringLiteral("/Битый.fr3"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("<TfrxReport><TfrxReportPage PaperWidth=");
    }
    open();
    auto* razm = find<QComboBox>("cbRazm");
    QStringList items;
    // The layout list then holds only the templates' base names; sorting keeps the check
    // independent of their order.
    for (int i = 0; i < razm->count(); ++i)
        items << razm->itemText(i);
    items.sort();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Битый"), QStringLiteral("Мой")}));
    EXPECT_TRUE(find<QWidget>("pEAN13")->isVisibleTo(w.get()));
    fill({{kBlockId, kBlockKey}});
    find<QCheckBox>("cbView")->setChecked(false);
    // The broken template fails at print time with an error and no job. The good one prints, and
    // its file is stored under Path.
    razm->setCurrentIndex(razm->findText(QStringLiteral("Битый")));
    find<QPushButton>("btnPrint")->click();
    EXPECT_TRUE(printers->jobs.isEmpty());
    ASSERT_FALSE(dialogs.messages.isEmpty());
    EXPECT_EQ(dialogs.messages.last().kind, MessageKind::Error);

    razm->setCurrentIndex(razm->findText(QStringLiteral("Мой")));
    find<QPushButton>("btnPrint")->click();
    ASSERT_EQ(printers->jobs.size(), 1);
    EXPECT_EQ(readPdfDataMatrix(printers->jobs[0].file), QStringList{kBlockId + kBlockKey});
    EXPECT_EQ(QFileInfo(ini().readString("Lembrovitsa", "Path")).fileName(), QStringLiteral("Мой.fr3"));
}

TEST_F(MainPrintTest, SettingsComeBackAtStartUp)
{
    IniFile cfg = ini();
    // Read at start: TipLabel 6 selects layout index 6, Purpose fills cbGender, an empty
    // PrintStart shows as 1 in edN, and the 0 flags leave numbering and preview off.
    cfg.writeString("Lembrovitsa", "TipLabel", "6");
    cfg.writeString("Lembrovitsa", "Purpose", "Сигареты");
    cfg.writeString("Lembrovitsa", "PrintStart", "");
    cfg.writeString("Lembrovitsa", "PrintNom", "0");
    cfg.writeString("Lembrovitsa", "Preview", "0");
    open();
    EXPECT_EQ(find<QComboBox>("cbRazm")->currentIndex(), 6);
    EXPECT_TRUE(find<QWidget>("pEAN13")->isVisibleTo(w.get())) << "the EAN panel belongs to the user layout";
    EXPECT_EQ(find<QComboBox>("cbGender")->currentText(), QStringLiteral("Сигареты"));
    EXPECT_EQ(find<QLineEdit>("edN")->text(), QStringLiteral("1"));
    EXPECT_FALSE(find<QCheckBox>("cbNom")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("cbView")->isChecked());
    EXPECT_TRUE(find<QWidget>("cbPrint")->isVisibleTo(w.get()));
    // Turning preview on hides the printer choice and the range end; choosing layout 2 hides the
    // EAN panel.
    find<QCheckBox>("cbView")->setChecked(true);
    EXPECT_FALSE(find<QWidget>("cbPrint")->isVisibleTo(w.get())) << "preview hides the printer and range";
    EXPECT_FALSE(find<QWidget>("edK")->isVisibleTo(w.get()));
    find<QComboBox>("cbRazm")->setCurrentIndex(2);
    EXPECT_FALSE(find<QWidget>("pEAN13")->isVisibleTo(w.get()));
}

TEST_F(MainPrintTest, CountedEanMovesOnPerLabelAndIsStoredForTheNextRun)
{
    const QString inn = QStringLiteral("7707083893");
    IniFile cfg = ini();
    cfg.writeString("Ovner", "INN", inn);
    // Counted EAN mode and its next value are kept in the section named by the INN.
    cfg.writeString(inn, "PriznakEAN", "2");
    cfg.writeString(inn, "EAN13", "2000000000015");
    // A user template with an EAN-13 barcode object.
    labels::LabelLayout user = labels::builtinLayout(labels::kUserLayout);
    // BarCode1 of the user layout becomes an EAN-13 barcode, and the saved template is set as the
    // Path to print with.
    for (labels::LabelObject& o : user.objects)
        if (o.name == QLatin1String("BarCode1"))
            o.symbology = QStringLiteral("EAN13");
    const QString templ = dir.filePath(QStringLiteral("user.fr3"));
    ASSERT_EQ(labels::saveTemplate(templ, user), QString());
    cfg.writeString("Lembrovitsa", "Path", templ);
    open();
    fillRows(3);
    find<QCheckBox>("cbEAN13")->setChecked(true);
    directPrint(labels::kUserLayout);
    ASSERT_EQ(printers->jobs.size(), 1) << dialogs.lastText().toStdString();
    // Each label takes the next serial plus its EAN-13 check digit: 200000000001→5, …002→2, …003→9
    // (2 + 3·3 = 11, so 10 − 1 = 9). That makes the third label 2000000000039, and the stored
    // start for the next run 2000000000046 (2 + 3·4 = 14, check 6).
    EXPECT_EQ(find<QLineEdit>("edEan13")->text(), QStringLiteral("2000000000039")) << "the third label's EAN";
    EXPECT_EQ(ini().readString(inn, "EAN13"), QStringLiteral("2000000000046"));
}

TEST_F(MainPrintTest, EanSettingsWindowComposesChecksAndSaves)
{
    open();
    fill({{kBlockId, kBlockKey}});
    // Column 3 gets a value one character short of an EAN-13, so choosing it as the EAN source
    // must be refused.
    w->table().setCell(0, 3, QStringLiteral("460123456789")); // 12 characters
    // The form's steps are handed to whenModal before the click that opens it; the click returns
    // after the form closes, and the checks below follow.
    whenModal([this](QWidget* form) {
        auto* prefix = form->findChild<QComboBox*>("cbPrefix");
        auto* serial = form->findChild<QLineEdit*>("edSerial");
        prefix->setCurrentText(QStringLiteral("20"));
        serial->setText(QStringLiteral("1"));
        // Prefix 20 and serial 1 give 200000000001; the check digit is 5, since 2 + 3·1 = 5 and 10
        // − 5 = 5.
        EXPECT_EQ(form->findChild<QLineEdit*>("edEan")->text(), QStringLiteral("2000000000015"));
        form->findChild<QAbstractButton*>("rbEan3")->click();
        auto* column = form->findChild<QComboBox*>("cbColumn");
        EXPECT_TRUE(column->isVisibleTo(form));
        // activated is emitted directly, as a user's choice would be. The refusal leaves no column
        // selected and raises the message checked after the form closes.
        QMetaObject::invokeMethod(column, "activated", Q_ARG(int, 3));
        EXPECT_EQ(column->currentIndex(), -1) << "a 12-character column is refused";
        // Mode 2 is saved: the window's EAN field and the Lembrovitsa EAN13 and PriznakEAN keys
        // take the composed value.
        form->findChild<QAbstractButton*>("rbEan2")->click();
        form->findChild<QAbstractButton*>("btnSave")->click();
    });
    find<QAbstractButton>("sbEANParam")->click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(
        QStringLiteral("Не все данные в выбранной Вами колонке равны 13 символам")));
    EXPECT_EQ(find<QLineEdit>("edEan13")->text(), QStringLiteral("2000000000015"));
    EXPECT_EQ(ini().readString("Lembrovitsa", "EAN13"), QStringLiteral("2000000000015"));
    EXPECT_EQ(ini().readString("Lembrovitsa", "PriznakEAN"), QStringLiteral("2"));
}

TEST_F(MainPrintTest, DataMatrixPictureAndDesigner)
{
    open();
    fill({{kBlockId, kBlockKey}});
    auto* grid = find<QTableView>("sgKod");
    grid->setCurrentIndex(grid->model()->index(0, 1));
    const QString bmp = dir.filePath(QStringLiteral("code"));
    // The save dialog returns a name without an extension; the picture is written as name +
    // ".bmp", 720 × 720 pixels.
    dialogs.queueSave(bmp);
    find<QAbstractButton>("SpeedButton5")->click();
    QImage saved(bmp + QStringLiteral(".bmp"));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(720, 720));

    // The designer changes a built-in layout for this session; its template reads back.
    find<QComboBox>("cbRazm")->setCurrentIndex(2);
    // The designer edits built-in layout 2 for this session only; the change is read back through
    // controller->builtin(2).
    find<QAbstractButton>("sbEditLayout")->click();
    auto* designer = w->findChild<QDialog*>("TLabelDesigner");
    ASSERT_TRUE(designer);
    designer->findChild<QAbstractButton*>("btnAdd0")->click();
    designer->findChild<QLineEdit*>("edText")->setText(QStringLiteral("[INN]"));
    // setText does not emit textEdited, which Qt sends only for user edits, so the signal is
    // emitted by hand.
    emit designer->findChild<QLineEdit*>("edText")->textEdited(QStringLiteral("[INN]"));
    // Dragging the new text on the label moves it by the same distance.
    auto* img = designer->findChild<QLabel*>("imgLabel");
    const QSize pic = img->pixmap().size();
    // The pixmap is centred in the label, so its top-left corner sits half the spare width and
    // height in.
    const QPoint origin((img->width() - pic.width()) / 2, (img->height() - pic.height()) / 2);
    const double pxPerMm = 288 / 25.4;
    const QPoint grab = origin + QPoint(int(5 * pxPerMm), int(2 * pxPerMm)); // inside the 1,1 20x4 object
    QTest::mousePress(img, Qt::LeftButton, {}, grab);
    // At 288 / 25.4 ≈ 11.34 px per mm, the 10 × 15 mm drag truncates to 113 × 170 px, about 9.97 ×
    // 14.99 mm. The object moves from 1,1 to about 11,16, and the checks allow 0.2 mm either way.
    QTest::mouseMove(img, grab + QPoint(int(10 * pxPerMm), int(15 * pxPerMm)));
    QTest::mouseRelease(img, Qt::LeftButton, {}, grab + QPoint(int(10 * pxPerMm), int(15 * pxPerMm)));
    designer->findChild<QAbstractButton*>("btnApply")->click();
    auto* controller = w->findChild<LabelPrintController*>();
    EXPECT_EQ(controller->builtin(2).objects.last().text, QStringLiteral("[INN]"));
    EXPECT_NEAR(controller->builtin(2).objects.last().rect.x(), 11, 0.2);
    EXPECT_NEAR(controller->builtin(2).objects.last().rect.y(), 16, 0.2);
    const QString path = dir.filePath(QStringLiteral("designed.fr3"));
    dialogs.queueSave(path);
    designer->findChild<QAbstractButton*>("btnSaveTemplate")->click();
    const labels::TemplateResult back = labels::loadTemplate(path);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    EXPECT_EQ(back.layout.objects.size(), controller->builtin(2).objects.size());
    designer->close();
}

TEST_F(MainPrintTest, SsccPrintCarriesTheSsccWithItsAi)
{
    labels::LabelLayout sscc = labels::builtinLayout(labels::kUserLayout);
    for (labels::LabelObject& o : sscc.objects)
        if (o.name == QLatin1String("BarCode1"))
            o.symbology = QStringLiteral("Code128");
    const QString templ = dir.filePath(QStringLiteral("SSCC.fr3"));
    ASSERT_EQ(labels::saveTemplate(templ, sscc), QString());
    open();
    find<QCheckBox>("cbView")->setChecked(false);
    find<QLineEdit>("edK")->setText(QStringLiteral("1")); // the SSCC run prints every label
    auto* controller = w->findChild<LabelPrintController*>();
    // The 18-character value is printed with a leading 00, and the 20-character value that already
    // starts with 00 is printed as given. A template path that does not exist makes printSscc
    // return false.
    ASSERT_TRUE(controller->printSscc(
        {QStringLiteral("146012345678901234"), QStringLiteral("00146012345678901241")}, templ));
    ASSERT_EQ(printers->jobs.size(), 1);
    EXPECT_EQ(readPdfDataMatrix(printers->jobs[0].file),
              (QStringList{QStringLiteral("00146012345678901234"), QStringLiteral("00146012345678901241")}));
    EXPECT_FALSE(controller->printSscc({QStringLiteral("146012345678901234")},
                                       dir.filePath(QStringLiteral("none.fr3"))));
}
