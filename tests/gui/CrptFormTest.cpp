/*
 * Drives TCrpt_Form, the viewer for .crpt files exported from a cash register, through its own
 * widgets. Each test uses ScriptedDialogs, a real CodeTable and a temporary folder that holds the
 * form's ini file. Tests build input files with file, receipt, item, document and tlv, write them
 * into that folder and open them. They then check the report text, the code table, the document
 * tree, the saved or printed report and the dialog messages that were recorded. The form's change
 * callback only counts its calls, so a test can tell whether the code table was refilled.
 */
#include "codes/CodeTable.h"
#include "core/Cp1251.h"
#include "core/IniFile.h"
#include "doubles/ScriptedDialogs.h"
#include "fiscal/ui/TCrpt_Form.h"
#include "support/CrptBuilder.h"
#include "support/TestUtil.h"

#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace crptfix;

namespace {

// Each test gets a fresh temporary folder, dialogs, code table and form, so no settings or table
// rows carry over from one test to the next.
class CrptFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The form reads and writes its settings in an ini file inside the temporary folder, and
        // each call of its change callback bumps the changed counter.
        form = std::make_unique<TCrpt_Form>(dialogs, table, dir.filePath("Tarvenkol.ini"),
                                            [this] { ++changed; });
    }

    // A failed write is only recorded as a test failure; the path is still returned, so the next
    // openFile reports the real outcome.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(testutil::writeAll(path, bytes));
        return path;
    }

    // Builds one receipt with two coded items at 18900 and 21950, followed by a second document of
    // type 2 that carries a single TLV tag. The table shows the price divided by 100, so 18900
    // becomes "189.00".
    QString twoItems()
    {
        return write("z.crpt", file({receipt(1700000000, 42,
                                             item("Сигареты А", 18900, "0104601234567893215aaaaaaa") +
                                                 item("Сигареты Б", 21950, "0104601234567893215bbbbbbb")),
                                     document(2, tlv(1038, bytes({1})))}));
    }

    // Looks a widget up by object name anywhere under the form; a missing one records a failure
    // and yields null.
    template <class W> W* find(const char* name)
    {
        W* w = form->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    CodeTable table;
    // Counts calls of the form's change callback, which the tests read as "the code table was
    // refilled".
    int changed = 0;
    std::unique_ptr<TCrpt_Form> form;
};

} // namespace

TEST_F(CrptFormTest, OpeningShowsTheReportFillsTheTableAndBuildsTheTree)
{
    ASSERT_TRUE(form->openFile(twoItems()));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Просмотр файла выгрузки из ККТ");
    auto* report = find<QPlainTextEdit>("mmReport");
    // The text box holds exactly the form's report lines, joined with plain newlines.
    EXPECT_EQ(report->toPlainText(), form->reportLines().toList().join('\n'));
    EXPECT_TRUE(QFontInfo(report->font()).fixedPitch());
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // Exactly one refill for the two items, and the table is of kind "CZ". A row holds the index,
    // the code, the receipt date, the receipt number 42, the price and the item name.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(table.kind(), "CZ");
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.row(0),
              (QStringList{"1", "0104601234567893215aaaaaaa", "14.11.2023", "42", "189.00", "Сигареты А"}));
    EXPECT_EQ(table.cell(1, 5), "Сигареты Б");

    auto* tree = find<QTreeWidget>("tvReport");
    // QTRY_COMPARE keeps running the event loop until the count matches, so the tree may be filled
    // after openFile has already returned.
    QTRY_COMPARE(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* receiptNode = tree->topLevelItem(0);
    EXPECT_EQ(receiptNode->text(0), "Документ: Кассовый чек  14.11.2023  22:13:20");
    tree->expandItem(receiptNode);
    ASSERT_GT(receiptNode->childCount(), 5);
    EXPECT_TRUE(receiptNode->child(0)->text(0).startsWith("Длина документа:"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Документ: Отчёт об открытии смены");

    // A file without codes shows its report and leaves the table alone.
    ASSERT_TRUE(form->openFile(write("shift.crpt", file({document(2, tlv(1038, bytes({1})))}))));
    // A file with no coded items does not call back or touch the rows. The tree, however, is
    // rebuilt and now holds only the single document.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(table.rowCount(), 2);
    QTRY_COMPARE(tree->topLevelItemCount(), 1);

    QTest::mouseClick(find<QPushButton>("btnClose"), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(CrptFormTest, MenuCommandRemembersTheFolderAndRejectsOtherFiles)
{
    // Opens the same ini file the form uses and seeds the folder that the open dialog should start
    // in.
    IniFile ini(dir.filePath("Tarvenkol.ini"));
    ini.writeString("Application", "PathCrpt", "/start/here");
    // A known row that must survive the rejected file unchanged.
    table.setRows({{"", "X", "k"}});
    QByteArray notExport = file({});
    // Alters one header byte of an otherwise valid empty export, so the form must refuse the file.
    notExport[3] = 't';
    dialogs.queueOpen({write("bad.crpt", notExport)});
    form->OpenCrpt();

    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_EQ(dialogs.fileDialogs[0].title, "Файл выгрузки из ККТ");
    EXPECT_EQ(dialogs.fileDialogs[0].filter, "Файлы выгруженные из ККТ (*.crpt)|*.crpt");
    EXPECT_EQ(dialogs.fileDialogs[0].directory, "/start/here");
    // The chosen file's folder is remembered even though the file itself is refused.
    EXPECT_EQ(ini.readString("Application", "PathCrpt"), dir.path());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(dialogs.messages[0].text,
              "Файл, который Вы пытаетесь открыть не является файлом выгрузки из ККТ");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(table.cell(0, 1), "X");
    EXPECT_EQ(changed, 0);

    // An empty answer stands for a cancelled dialog: no message is shown and nothing is opened.
    dialogs.queueOpen({});
    form->OpenCrpt(); // cancelled: nothing happens
    EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST_F(CrptFormTest, SavesTheReportAsWindows1251Text)
{
    ASSERT_TRUE(form->openFile(twoItems()));
    // The user gives no extension, so the form saves to that name with ".txt" added.
    dialogs.queueSave(dir.filePath("отчет"));
    QTest::mouseClick(find<QPushButton>("btnSave"), Qt::LeftButton);
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_EQ(dialogs.fileDialogs[0].filter, "Текстовые файлы (*.txt)|*.TXT");
    const QString saved = dir.filePath("отчет.txt");
    EXPECT_EQ(dialogs.lastText(), "Отчет успешно записан в файл  " + saved);
    // The saved bytes are Windows-1251 text with CRLF line ends, and the last line also ends with
    // CRLF.
    EXPECT_EQ(testutil::readAll(saved), cp1251::encode(form->reportLines().toList().join("\r\n") + "\r\n"));

    // A name that already ends in .txt is kept as it is.
    dialogs.queueSave(dir.filePath("second.TXT"));
    QTest::mouseClick(find<QPushButton>("btnSave"), Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(dir.filePath("second.TXT")));

    // A folder that does not exist makes file creation fail, which is reported as an error
    // message.
    dialogs.queueSave(dir.filePath("no/such/folder/r"));
    QTest::mouseClick(find<QPushButton>("btnSave"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.last().kind, MessageKind::Error);
    EXPECT_EQ(dialogs.lastText(), "Ошибка создания файла");
}

TEST_F(CrptFormTest, PrintsTheReportUnderItsJobTitle)
{
    ASSERT_TRUE(form->openFile(twoItems()));
    const QString pdf = dir.filePath("print.pdf");
    QString jobTitle;
    // The hook gets a printer that already carries the job title. It sends the output to a PDF
    // file so that the printed result can be checked on disk.
    form->choosePrinter = [&](QPrinter& printer) {
        jobTitle = printer.docName();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    QTest::mouseClick(find<QPushButton>("btnPrint"), Qt::LeftButton);
    EXPECT_EQ(jobTitle, "Выгрузка из ККТ");
    EXPECT_TRUE(testutil::readAll(pdf).startsWith("%PDF"));

    // Cancelling the printer choice prints nothing.
    QFile::remove(pdf);
    // Returning false means the user cancelled the printer choice, so the form prints nothing.
    form->choosePrinter = [](QPrinter&) { return false; };
    QTest::mouseClick(find<QPushButton>("btnPrint"), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(pdf));
}
