// The "  ЭДО" tab of the GIS MT window and the document viewer through their controls against
// the stand: journals, the count correction and the single repeat, commands on the selected
// document, the viewer's lines, codes, downloads and signing, a file from another EDO.
#include "edo/ui/EdoPage.h"
#include "codes/CodeTable.h"
#include "core/Cp1251.h"
#include "edo/ui/Tfrm_EDO.h"
#include "gismt/ui/TSUZ_Form.h"
#include "support/GisStand.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

using testutil::GisSessionEnv;
using testutil::GisStandShared;

namespace {

// Converts ISO text to seconds since the epoch, the form the stand's document times are given in.
qint64 utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toSecsSinceEpoch();
}

// Reads the UPD XML fixture; if it cannot be opened the result is empty, so comparisons fail
// instead of crashing.
QByteArray fixture()
{
    QFile f(QStringLiteral(TARVENKOL_FIXTURES "/edo/incoming_upd.xml"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test clears the stand's faults and seeds two incoming documents whose content is the base64
// fixture. It then clears the request journal so that only the test's own requests are counted.
// The page is installed with hooks that record PDF opens and code loads, and the period is set to
// February.
class EdoTab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shared().ok) << "the stand did not start";
        shared().stand.clearFaults();
        env = std::make_unique<GisSessionEnv>(shared().stand, shared().certFolder, shared().thumbprint);
        const QString content = QString::fromLatin1(fixture().toBase64());
        // Every seeded document shares the number, a price of 24400 (shown as "244.00"), the
        // sender and the content; only the id, type, status and time differ.
        auto doc = [&](const char* id, int type, int status, qint64 created) {
            return QJsonObject{{"recipient_inn", testutil::kParticipantInn},
                               {"id", id},
                               {"number", "77"},
                               {"type", type},
                               {"status", status},
                               {"date", created},
                               {"create_time_stamp", created},
                               {"total_price", 24400},
                               {"sender", QJsonObject{{"name", "ООО Поставщик"}, {"inn", "7707083893"}}},
                               {"content", content}};
        };
        env->control("/control/edo/documents",
                     {{"documents", QJsonArray{doc("in-524", 524, 3, utc("2024-02-01T22:30:00Z")),
                                               doc("act-1", -10000, 2, utc("2024-02-01T08:00:00Z"))}}});
        shared().stand.clearJournal();
        // The owner's name in the ini file later shows up as the buyer name in the viewer.
        IniFile(env->paths.iniFile()).writeString("Ovner", "Person", "Петров Пётр Петрович");
        form = std::make_unique<TSUZ_Form>(*env->session, codes);
        page = installEdoPage(*form);
        page->openPdf = [this](const QString& path) { openedPdf = path; };
        page->codesLoaded = [this] { ++codesLoaded; };
        child<QDateEdit>("dtEdoFrom")->setDate(QDate(2024, 2, 1));
        child<QDateEdit>("dtEdoTo")->setDate(QDate(2024, 2, 29));
    }
    static GisStandShared& shared() { return GisStandShared::instance(); }

    template <class W> W* child(const char* name)
    {
        W* w = page->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Keeps only requests whose path is exactly the journal path and returns each one's query
    // string.
    QStringList journalTargets()
    {
        QStringList out;
        for (const QJsonValue& v : env->requests("/edo/api/v1/incoming-documents"))
            if (v.toObject().value("path").toString() == "/edo/api/v1/incoming-documents")
                out << v.toObject().value("target").toString().section('?', 1);
        return out;
    }
    // Reads the stand's stored incoming documents through its control API and returns the one with
    // this id, or an empty object.
    QJsonObject stored(const QString& id)
    {
        const net::ApiResult r = shared().stand.control("GET", "/control/edo/incoming");
        for (const QJsonValue& v :
             QJsonDocument::fromJson(r.body.toUtf8()).object().value("documents").toArray())
            if (v.toObject().value("id").toString() == id)
                return v.toObject();
        return {};
    }

    CodeTable codes;
    std::unique_ptr<GisSessionEnv> env;
    std::unique_ptr<TSUZ_Form> form;
    EdoPage* page = nullptr;
    QString openedPdf;
    int codesLoaded = 0;
};

} // namespace

TEST_F(EdoTab, OpeningTheTabLoadsTheIncomingJournal)
{
    // Making the EDO tab current is enough to load the incoming journal.
    form->tabs()->setCurrentWidget(form->edoPage());
    ResultGrid* grid = form->sgZakaz();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->mode(), ResultGrid::Mode::EDO_IN);
    EXPECT_EQ(grid->horizontalHeaderItem(8)->text(), "Создан");
    // The row holds the index, the number, the price divided by 100, the sender's name and INN,
    // the type title, the status text, the date, the local creation time, the id and the type
    // code. The 22:30 UTC stamp appears three hours later, on the next day.
    EXPECT_EQ(grid->rowTexts(0),
              (QStringList{"1", "77", "244.00", "ООО Поставщик", "7707083893",
                           "УПД с функцией СЧФДОП (Счёт-фактура+Накладная) (ЕД-7-26/970@)",
                           "Требуется подпись", "02.02.2024", "02.02.2024  01:30:00", "in-524", "524"}));
    // The command group and the sign button are shown for a document whose status asks for a
    // signature.
    EXPECT_FALSE(child<QGroupBox>("gbEdoDoc")->isHidden());
    EXPECT_FALSE(child<QPushButton>("btnEdoSign")->isHidden());
}

TEST_F(EdoTab, CountIsCorrectedAndAnEmptyPeriodIsAskedOnceMoreWithoutDates)
{
    // A count of 50000 is cut down to 10000 and a count of 0 becomes 100. The empty period is
    // asked once more with limit 20 and no dates, which brings back both rows: three requests in
    // all.
    child<QLineEdit>("edEdoCount")->setText("50000");
    child<QPushButton>("btnEdoIn")->click();
    EXPECT_EQ(child<QLineEdit>("edEdoCount")->text(), "10000");
    child<QDateEdit>("dtEdoFrom")->setDate(QDate(2020, 1, 1));
    child<QDateEdit>("dtEdoTo")->setDate(QDate(2020, 1, 2));
    child<QLineEdit>("edEdoCount")->setText("0");
    child<QPushButton>("btnEdoIn")->click();
    EXPECT_EQ(child<QLineEdit>("edEdoCount")->text(), "100");
    const QStringList targets = journalTargets();
    ASSERT_EQ(targets.size(), 3);
    EXPECT_TRUE(targets[0].startsWith("limit=10000&offset=0&created_from=")) << targets[0].toStdString();
    EXPECT_TRUE(targets[1].startsWith("limit=100&offset=0&created_from="));
    EXPECT_EQ(targets[2], "limit=20&offset=0");
    EXPECT_EQ(form->sgZakaz()->rowCount(), 2);

    // A refused journal is a message, and no commands are offered.
    shared().stand.fault(R"({"path": "/edo/api/v1/incoming-documents", "status": 500})");
    child<QPushButton>("btnEdoIn")->click();
    EXPECT_EQ(form->error(),
              "Ошибка (500) при получении входящих документов ЭДО. Попробуйте повторить запрос позже");
    EXPECT_EQ(form->sgZakaz()->rowCount(), 0);
    EXPECT_TRUE(child<QGroupBox>("gbEdoDoc")->isHidden());
}

TEST_F(EdoTab, SelectedDocumentIsSavedViewedSignedAndItsCodesChecked)
{
    child<QPushButton>("btnEdoIn")->click();
    ResultGrid* grid = form->sgZakaz();
    ASSERT_EQ(grid->rowCount(), 2);
    grid->selectRow(0);

    // XML under the chosen name, the extension added.
    const QString target = env->dir.filePath("saved");
    env->dialogs.queueSave(target);
    child<QPushButton>("btnEdoXml")->click();
    EXPECT_EQ(env->dialogs.fileDialogs.last().title, "Cохранение xml-документа");
    EXPECT_EQ(env->dialogs.fileDialogs.last().proposedName, "in-524");
    EXPECT_EQ(testutil::readAll(target + ".xml"), fixture());
    EXPECT_EQ(env->dialogs.lastText(), "Xml-документ успешно сохранен в файл " + target + ".xml");

    // "Просмотр pdf": the printable form in the program's folder, the document marked as seen.
    child<QPushButton>("btnEdoPdfView")->click();
    EXPECT_EQ(openedPdf, QDir(env->paths.programDir()).filePath("in-524.pdf"));
    EXPECT_TRUE(testutil::readAll(openedPdf).startsWith("%PDF-1.4"));
    EXPECT_EQ(stored("in-524").value("status").toInt(), 13);

    // The codes go to the code table.
    child<QPushButton>("btnEdoCodes")->click();
    EXPECT_EQ(codesLoaded, 1);
    EXPECT_EQ(codes.rowCount(), 4);
    EXPECT_EQ(codes.cell(0, 1), "0104600000000017215abc001");
    EXPECT_EQ(codes.header(5), "№ стр");

    // Signing: the signer's names, then the journal again with the new status.
    page->askSigner = [](Signatory& s) {
        s = {"Иванов", "Иван", "Иванович", "Директор"};
        return true;
    };
    grid->selectRow(0);
    child<QPushButton>("btnEdoSign")->click();
    EXPECT_TRUE(env->dialogs.messages.last().text == "Документ успешно подписан")
        << env->dialogs.lastText().toStdString();
    EXPECT_EQ(stored("in-524").value("status").toInt(), 4);
    grid->selectRow(0);
    EXPECT_EQ(grid->cellText(0, 6), "Подписан");
    EXPECT_TRUE(child<QPushButton>("btnEdoSign")->isHidden());

    // A reconciliation act has no goods: no codes to check.
    grid->selectRow(1);
    ASSERT_EQ(grid->cellText(grid->currentRow(), 5), "Акт сверки взаимных расчетов");
    child<QPushButton>("btnEdoCodes")->click();
    EXPECT_EQ(codesLoaded, 1);
}

namespace {

// Same lookup as child, but under any window, since the viewer is not a child of the page.
template <class W> W* in(QWidget* window, const char* name)
{
    W* w = window->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

} // namespace

TEST_F(EdoTab, ViewerShowsTheIncomingDocumentSavesSignsAndChecksALine)
{
    // The page's openIncoming hook is routed to a viewer on the stack, so the test can reach its
    // widgets.
    Tfrm_EDO viewer(*env->session, codes);
    viewer.askSigner = [](Signatory& s) {
        s = {"Иванов", "Иван", "Иванович", "Директор"};
        return true;
    };
    int transferred = 0;
    viewer.codesTransferred = [&transferred] { ++transferred; };
    page->openIncoming = [&viewer](const edo::IncomingDocument& d) { viewer.showIncoming(d); };
    child<QPushButton>("btnEdoIn")->click();
    form->sgZakaz()->selectRow(0);
    child<QPushButton>("btnEdoView")->click();
    ASSERT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.windowTitle(), "Просмотр документа");
    EXPECT_EQ(in<QLabel>(&viewer, "lbCaption")->text(), "  Счет-фактура № 77 от 01.02.2024");
    EXPECT_EQ(in<QLabel>(&viewer, "lbSellerAddress")->text(),
              "Москва город, 125009, Москва, ул. Тверская, д.7");
    EXPECT_EQ(in<QLabel>(&viewer, "lbBuyerName")->text(), "Петров Пётр Петрович");
    auto* grid = in<QTableWidget>(&viewer, "sgEDO");
    ASSERT_EQ(grid->rowCount(), 3);
    // Quotes and semicolons in names survive parsing. The price is right-aligned with spaces and
    // column 10 holds the line's code count.
    EXPECT_EQ(grid->item(0, 1)->text(), "Сигареты \"Ява; классика\"");
    EXPECT_EQ(grid->item(0, 8)->text(), "    44.00");
    EXPECT_EQ(grid->item(0, 10)->text(), "2");
    // The totals come from the XML (304.00 and four codes), not from the journal price of 244.00.
    EXPECT_EQ(in<QLabel>(&viewer, "lbTotal")->text(), "Всего к оплате: 304.00      Кодов в документе: 4");
    EXPECT_FALSE(in<QGroupBox>(&viewer, "pSign")->isHidden());

    // XML under the document's own file name inside the chosen folder.
    const QString folder = env->dir.filePath("docs");
    QDir().mkpath(folder);
    env->dialogs.queueSave(folder);
    in<QComboBox>(&viewer, "cbSaveType")->setCurrentIndex(0);
    in<QPushButton>(&viewer, "btnSave")->click();
    const QString proposal = env->dialogs.fileDialogs.last().proposedName;
    EXPECT_TRUE(proposal.startsWith("ON_NSCHFDOPPR_2LT-7707083893")) << proposal.toStdString();
    EXPECT_EQ(testutil::readAll(QDir(folder).filePath(proposal + ".xml")), fixture());

    // Signing from the viewer changes the stored status to 4 and hides the sign group.
    in<QPushButton>(&viewer, "btnSign")->click();
    EXPECT_EQ(env->dialogs.lastText(), "Документ успешно подписан");
    EXPECT_EQ(stored("in-524").value("status").toInt(), 4);
    EXPECT_TRUE(in<QGroupBox>(&viewer, "pSign")->isHidden());

    // "Позиция" on line 3 keeps line 3 alone.
    grid->selectRow(0);
    in<QRadioButton>(&viewer, "rbLine")->setChecked(true);
    in<QPushButton>(&viewer, "btnCheckCodes")->click();
    EXPECT_EQ(transferred, 1);
    ASSERT_EQ(codes.rowCount(), 2);
    EXPECT_EQ(codes.cell(0, 5), "3");
    EXPECT_EQ(codes.cell(1, 1), "0104600000000017215a\"c;02");
    EXPECT_FALSE(viewer.isVisible());
}

TEST_F(EdoTab, FileFromAnotherEdoOpensWithoutSigningOrDownloads)
{
    Tfrm_EDO viewer(*env->session, codes);
    // A file opened from disk goes to the openFile hook with its bytes. Signing and saving are
    // hidden, only the codes group stays, and the file's folder is remembered in the ini file.
    page->openFile = [&viewer](const QString&, const QByteArray& bytes) { viewer.showText(bytes); };
    const QString file = env->dir.filePath("upd.xml");
    testutil::writeAll(file, fixture());
    env->dialogs.queueOpen({file});
    child<QPushButton>("btnEdoOpenXml")->click();
    EXPECT_EQ(env->dialogs.fileDialogs.last().title, "Файл выгрузки документа из ЭДО");
    ASSERT_TRUE(viewer.isVisible());
    EXPECT_TRUE(in<QGroupBox>(&viewer, "pSign")->isHidden());
    EXPECT_TRUE(in<QGroupBox>(&viewer, "pSave")->isHidden());
    EXPECT_FALSE(in<QGroupBox>(&viewer, "pCodes")->isHidden());
    EXPECT_EQ(in<QTableWidget>(&viewer, "sgEDO")->rowCount(), 3);
    EXPECT_EQ(IniFile(env->paths.iniFile()).readString("Application", "PathEDO"), env->dir.path());

    // A UPD that GIS MT gave as text (the declaration names an encoding the text no longer has).
    viewer.showText(cp1251::decode(fixture()));
    EXPECT_EQ(in<QLabel>(&viewer, "lbSellerName")->text(), "ООО \"Поставщик\"");
    EXPECT_EQ(in<QTableWidget>(&viewer, "sgEDO")->rowCount(), 3);

    // A path that cannot be opened shows a message naming that path.
    env->dialogs.queueOpen({env->dir.filePath("missing.xml")});
    child<QPushButton>("btnEdoOpenXml")->click();
    EXPECT_EQ(env->dialogs.lastText(), "Не удалось открыть файл " + env->dir.filePath("missing.xml"));
}
