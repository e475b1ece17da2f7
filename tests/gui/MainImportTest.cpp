// The import commands of the main window, driven through its menu actions.
#include "codes/Barcode.h"
#include "codes/CodeFiles.h"
#include "codes/CodeImport.h"
#include "codes/CodeRules.h"
#include "support/MainWindowFixture.h"
#include "support/TestUtil.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

QString fx(const char* name)
{
    return testutil::fixture(QStringLiteral("import/") + QLatin1String(name));
}

// One page with a 10 x 10 mm symbol for each code, in a row.
void writeLabels(const QString& path, const QStringList& codesList)
{
    // The writer is declared before the painter, so the painter is destroyed first on return;
    // painting ends there and a finished one-page PDF is left for the import to read.
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(300);
    QPainter p(&pdf);
    // Millimetres to device pixels at the 300 dpi set above: 300 / 25.4 ≈ 11.81, so each 10 mm
    // symbol is about 118 px square.
    const double mm = 300 / 25.4;
    // Code i is drawn at x = 10 + 20·i mm and 20 mm from the top, so the third code starts at 50
    // mm. On the 210 mm wide A4 page, the last code that fits whole is i = 9 (190 to 200 mm). Each
    // image is the Data Matrix of the code after codes::dataMatrixData.
    for (int i = 0; i < codesList.size(); ++i)
        p.drawImage(QRectF((10 + i * 20) * mm, 20 * mm, 10 * mm, 10 * mm),
                    barcode::dataMatrix(codes::dataMatrixData(codesList[i])).image);
}

} // namespace

// Every import test starts with the owner's INN in the settings and the main window already open.
class MainImportTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // Written before open() so the window has the INN from the start; the aggregate number
        // expected in the plain-file test embeds this same value.
        ini().writeString("Ovner", "INN", "7707083893");
        open();
    }
    QString text(const char* name) { return find<QLineEdit>(name)->text(); }
};

TEST_F(MainImportTest, CodeFileFillsTableStatusBarAndPrintRange)
{
    // A first number other than 1, so that the import's reset of it back to 1 can be seen.
    find<QLineEdit>("edFirstNMB")->setText("7");
    dialogs.queueOpen({fx("plain_bracketed.txt")}, 1);
    act("nOpenCodes")->trigger();

    // The Open command shows exactly one file dialog; its title, its multi-select flag and its
    // five filter entries are checked.
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    const FileDialogSpec& fileDialog = dialogs.fileDialogs.first();
    EXPECT_EQ(fileDialog.title, QStringLiteral("Файл с кодами маркировки"));
    EXPECT_TRUE(fileDialog.multiSelect);
    EXPECT_EQ(Dialogs::parseFilter(fileDialog.filter).size(), 5);

    CodeTable& t = w->table();
    EXPECT_EQ(t.kind(), QStringLiteral("CZ"));
    // The file yields six rows and the number column counts from 1, so row index 5 holds "6".
    ASSERT_EQ(t.rowCount(), 6);
    EXPECT_EQ(t.cell(1, 1), QStringLiteral("0000770708389300000000001")); // the participant's aggregate
    EXPECT_EQ(t.cell(5, 0), QStringLiteral("6"));
    EXPECT_EQ(find<QLabel>("StatusPanel0")->text(), QStringLiteral("Загружен файл: "));
    EXPECT_EQ(w->loadedFile(), fx("plain_bracketed.txt"));
    // After the load, the range end edK equals the row count and the chosen file's folder is
    // stored under PathCIS.
    EXPECT_EQ(text("edK"), QStringLiteral("6"));
    EXPECT_EQ(text("edFirstNMB"), QStringLiteral("1"));
    EXPECT_EQ(ini().readString("Application", "PathCIS"),
              QFileInfo(fx("plain_bracketed.txt")).absolutePath());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(MainImportTest, AccountExportSwitchesToNcpAndEmptyExportClears)
{
    find<QComboBox>("cbMyPg")->setCurrentIndex(0);
    int shownGroup = -1;
    // Records the group that the window reports, starting from index 0, so the switch to group 2
    // can be seen.
    w->productGroupChanged = [&](int g) { shownGroup = g; };
    dialogs.queueOpen({fx("account_ncp.csv")}, 1);
    act("nOpenCodes")->trigger();
    EXPECT_EQ(w->productGroup(), 2);
    EXPECT_EQ(shownGroup, 2);
    EXPECT_EQ(w->table().kind(), QStringLiteral("TACK"));
    EXPECT_EQ(w->table().columnCount(), 30);
    EXPECT_EQ(w->table().rowCount(), 3);
    EXPECT_EQ(w->table().header(16), QStringLiteral("Статус"));
    EXPECT_TRUE(w->table().isHidden(4)); // empty column, no header
    EXPECT_GE(w->table().width(20), 70);
    EXPECT_GE(w->table().width(22), 110);

    // An export with no codes shows a message, clears the table back to three columns and returns
    // the product group to 0.
    dialogs.queueOpen({fx("account_empty.csv")}, 1);
    act("nOpenCodes")->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("В выбранной Вами выгрузке отсутствуют коды маркировки"));
    EXPECT_FALSE(w->table().isFilled());
    EXPECT_EQ(w->table().columnCount(), 3);
    EXPECT_EQ(w->productGroup(), 0);
}

TEST_F(MainImportTest, UnreadableFileKeepsTheTable)
{
    dialogs.queueOpen({fx("kontur.csv")}, 2);
    act("nOpenCodes")->trigger();
    ASSERT_EQ(w->table().rowCount(), 2);
    EXPECT_EQ(w->table().header(3), QStringLiteral("Наименование (Pr3)"));

    // A path that does not exist fails with a message; the earlier two-row table and the
    // loaded-file name stay as they were.
    dialogs.queueOpen({dir.filePath("missing.csv")}, 1);
    act("nOpenCodes")->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Не удалось открыть файл с кодами маркировки"));
    EXPECT_EQ(w->table().rowCount(), 2);
    EXPECT_EQ(w->loadedFile(), fx("kontur.csv"));
}

TEST_F(MainImportTest, XlsxTableRoundTripAndBrokenWorkbook)
{
    // The GS separator inside the key must survive the XLSX round trip. The table is cleared
    // between the save and the import, so the checked cells can only come from the file.
    const QString gs = QString(codes::GS);
    w->table().reset({"№", "КИ (код идентификации)", "Ключ", "Статус"}, {62, 260, 790, 80},
                     {{"", "0104600000000017215abcdef", gs + "93ab12", "НАЙДЕН"}});
    const QString path = dir.filePath("t.xlsx");
    ASSERT_TRUE(codes::saveTableXlsx(w->table(), path).ok);
    w->Clear();

    dialogs.queueOpen({path});
    act("nImportXlsx")->trigger();
    EXPECT_EQ(dialogs.fileDialogs.last().title, QStringLiteral("Выбор файла с данными кодов маркировки"));
    EXPECT_EQ(w->table().header(3), QStringLiteral("Статус"));
    EXPECT_EQ(w->table().cell(0, 2), gs + "93ab12");
    EXPECT_TRUE(w->loadedFile().isEmpty()); // the XLSX import leaves the status bar alone

    const QString broken = dir.filePath("broken.xlsx");
    // The bytes begin with the ZIP signature that XLSX files start with, but they are not a valid
    // archive. The import shows a message and leaves the table cleared.
    testutil::writeAll(broken, "PK\x03\x04 not really");
    dialogs.queueOpen({broken});
    act("nImportXlsx")->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Ошибка! Не удалось открыть таблицу excel"));
    EXPECT_FALSE(w->table().isFilled()); // cleared
}

TEST_F(MainImportTest, TsdThenRequisites)
{
    // The TSD export loads six rows, sets edK to the row count and stores its folder under
    // PathTSD.
    dialogs.queueOpen({fx("tsd.txt")});
    act("nTsd")->trigger();
    EXPECT_EQ(dialogs.fileDialogs.last().title, QStringLiteral("Файл выгрузки из ТСД"));
    ASSERT_EQ(w->table().rowCount(), 6);
    EXPECT_EQ(text("edK"), QStringLiteral("6"));
    EXPECT_EQ(ini().readString("Application", "PathTSD"), QFileInfo(fx("tsd.txt")).absolutePath());

    // After the requisites file, the table has six columns, column 2 is hidden, and row 2 has its
    // colour in column 4. A missing requisites file gives an access error and leaves the columns
    // as they were.
    dialogs.queueOpen({fx("requisites.csv")});
    act("nOpenRequisites")->trigger();
    EXPECT_EQ(w->table().columnCount(), 6);
    EXPECT_EQ(w->table().header(5), QStringLiteral("Партия"));
    EXPECT_TRUE(w->table().isHidden(2));
    EXPECT_EQ(w->table().cell(2, 4), QStringLiteral("зелёный"));

    dialogs.queueOpen({dir.filePath("missing.csv")});
    act("nOpenRequisites")->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Ошибка доступа к файлу"));
    EXPECT_EQ(w->table().columnCount(), 6);
}

TEST_F(MainImportTest, PdfThatIsNotAPdf)
{
    const QString path = dir.filePath("x.pdf");
    // A .pdf file holding plain text must be rejected with a message, leave the table empty and
    // write no CSV beside it.
    testutil::writeAll(path, "not a pdf");
    dialogs.queueOpen({path});
    act("nImportPdf")->trigger();
    EXPECT_EQ(dialogs.fileDialogs.last().filter, QStringLiteral("PDF файлы (*.pdf)|*.pdf"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Ошибка! Не удалось открыть файл pdf"));
    EXPECT_FALSE(w->table().isFilled());
    EXPECT_FALSE(QFile::exists(path + ".csv"));
}

TEST_F(MainImportTest, PdfFillsTableWritesCsvAndFlagsBadTails)
{
    const QString gs = QString(codes::GS);
    // Three codes: a full code with a GS-led key, a 29-character code with no separators, and a
    // third code whose tail the import marks as ERROR.
    const QStringList list = {"0104600000000017215abcdef" + gs + "93ab12", "04600000000017aBcDeFgAbCd1234",
                              "0104600000000024215bcdefg8005123456"};
    const QString path = dir.filePath("labels.pdf");
    writeLabels(path, list);
    int renewals = 0;
    w->renewToken = [&] { ++renewals; };

    dialogs.queueOpen({path});
    act("nImportPdf")->trigger();
    EXPECT_EQ(dialogs.fileDialogs.last().title, QStringLiteral("Импорт кодов из pdf"));
    CodeTable& t = w->table();
    ASSERT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.columnCount(), 4);
    EXPECT_TRUE(t.isHidden(3));
    EXPECT_EQ(t.cell(0, 2), gs + "93ab12");
    EXPECT_EQ(t.cell(1, 1), QStringLiteral("04600000000017aBcDeFg")); // 29 characters: 21 + 8
    // Row index 2 is the third code; the message names it as code 3, counting from 1.
    EXPECT_EQ(t.cell(2, 3), QStringLiteral("ERROR"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("В кодах маркировки 3,  обнаружены ошибки\r\n"
                                                 "Удалите эти коды или устраните ошибки"));
    // The decoded codes are also saved to path + ".csv", one per line in page order, each line
    // ending in CRLF, as Latin-1 bytes. One PDF import triggers exactly one token renewal.
    EXPECT_EQ(testutil::readAll(path + ".csv"), (list.join("\r\n") + "\r\n").toLatin1());
    EXPECT_EQ(w->loadedFile(), path);
    EXPECT_EQ(ini().readString("Application", "PathPDF"), dir.path());
    EXPECT_EQ(renewals, 1);
}

TEST_F(MainImportTest, LongPdfShowsProgressStopsOnRequestAndTooManyPagesAreRefused)
{
    const QString path = dir.filePath("long.pdf");
    {
        QPdfWriter pdf(path);
        QPainter p(&pdf);
        // A new QPdfWriter already has one page, so 59 newPage() calls make 60 pages.
        for (int i = 1; i < 60; ++i)
            pdf.newPage();
    }
    // Over the page limit: refused before any page is read.
    ini().writeInteger("Application", "MaxPdfPages", 59);
    // With MaxPdfPages set to 59, the 60-page file is over the limit by one, so the whole file is
    // refused.
    dialogs.queueOpen({path});
    act("nImportPdf")->trigger();
    EXPECT_EQ(dialogs.lastText(), codes::pdfTooManyPagesMessage(60, 59));
    EXPECT_FALSE(w->table().isFilled());

    // Within it: the bar moves and "ПРЕРВАТЬ" ends the read.
    ini().writeInteger("Application", "MaxPdfPages", 2000);
    auto* stop = find<QPushButton>("btnStopImport");
    auto* bar = find<QProgressBar>("ProgressBar1");
    EXPECT_EQ(stop->text(), QStringLiteral("ПРЕРВАТЬ"));
    EXPECT_FALSE(stop->isVisible());
    int barSeen = 0;
    // trigger() returns only when the import is over, so the stop is pressed from a 10 ms timer
    // that fires during the read. It clicks once, as soon as the bar has moved past 0; a non-zero
    // barSeen prevents a second click.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (bar->isVisible() && bar->value() >= 1 && stop->isVisible() && !barSeen) {
            barSeen = bar->value();
            QTest::mouseClick(stop, Qt::LeftButton);
        }
    });
    watch.start(10);
    dialogs.queueOpen({path});
    act("nImportPdf")->trigger();
    watch.stop();
    EXPECT_GE(barSeen, 1);
    // A stopped read ends with kMsgPdfStopped, an empty table and no CSV, and both controls are
    // hidden again.
    EXPECT_EQ(dialogs.lastText(), codes::kMsgPdfStopped);
    EXPECT_FALSE(w->table().isFilled());
    EXPECT_FALSE(QFile::exists(path + ".csv"));
    EXPECT_FALSE(stop->isVisible());
    EXPECT_FALSE(bar->isVisible());
}
