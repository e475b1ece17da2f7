// The "  ЭДО" tab of the GIS MT window through its controls against the stand: journals, the
// count correction and the single repeat, commands on the selected document.
#include "edo/ui/EdoPage.h"
#include "codes/CodeTable.h"
#include "gismt/ui/TSUZ_Form.h"
#include "support/GisStand.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using testutil::GisSessionEnv;
using testutil::GisStandShared;

namespace {

qint64 utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toSecsSinceEpoch();
}

QByteArray fixture()
{
    QFile f(QStringLiteral(TARVENKOL_FIXTURES "/edo/incoming_upd.xml"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EdoTab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shared().ok) << "the stand did not start";
        shared().stand.clearFaults();
        env = std::make_unique<GisSessionEnv>(shared().stand, shared().certFolder, shared().thumbprint);
        const QString content = QString::fromLatin1(fixture().toBase64());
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
    QStringList journalTargets()
    {
        QStringList out;
        for (const QJsonValue& v : env->requests("/edo/api/v1/incoming-documents"))
            if (v.toObject().value("path").toString() == "/edo/api/v1/incoming-documents")
                out << v.toObject().value("target").toString().section('?', 1);
        return out;
    }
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
    form->tabs()->setCurrentWidget(form->edoPage());
    ResultGrid* grid = form->sgZakaz();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->mode(), ResultGrid::Mode::EDO_IN);
    EXPECT_EQ(grid->horizontalHeaderItem(8)->text(), "Создан");
    EXPECT_EQ(grid->rowTexts(0),
              (QStringList{"1", "77", "244.00", "ООО Поставщик", "7707083893",
                           "УПД с функцией СЧФДОП (Счёт-фактура+Накладная) (ЕД-7-26/970@)",
                           "Требуется подпись", "02.02.2024", "02.02.2024  01:30:00", "in-524", "524"}));
    EXPECT_FALSE(child<QGroupBox>("gbEdoDoc")->isHidden());
    EXPECT_FALSE(child<QPushButton>("btnEdoSign")->isHidden());
}

TEST_F(EdoTab, CountIsCorrectedAndAnEmptyPeriodIsAskedOnceMoreWithoutDates)
{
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
