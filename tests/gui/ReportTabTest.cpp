// The tab "Нанесение/Отбраковка" inside the program, driven through its controls against the
// stand: an application report sent, followed by the timer and its receipt written into the
// table; the dropout panels; the places of activity; a refused report.
#include "app/ui/MainGis.h"
#include "circulation/ui/TIntroductionTab.h"
#include "circulation/ui/TReportTab.h"
#include "codes/CodeTable.h"
#include "gismt/GisSession.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"
#include "signature/SignatureService.h"
#include "support/GisStand.h"
#include "support/MainWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {

const QString kInn = QStringLiteral("7707083893");

testutil::GisStandShared& shared()
{
    static testutil::GisStandShared s(kInn);
    return s;
}

class ReportTab : public MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shared().ok) << "the stand did not start";
        stand().clearFaults();
        stand().clearJournal();
        stand().control("DELETE", "/control/suz");
        stand().control("POST", "/control/codes/clear");
        stand().control(
            "POST", "/control/participant",
            QJsonDocument(QJsonObject{{"inn", kInn}, {"connections", QJsonArray{"conn-tab"}}}).toJson());
        stand().writeHosts(paths().iniFile());
        IniFile i = ini();
        i.writeString("Ovner", "INN", kInn);
        i.writeString(kInn, "IdConnect", "conn-tab");
        i.writeString("CRPT", "ThumbPrint", shared().thumbprint);
        net = std::make_unique<net::Network>(
            paths(), clock, std::make_unique<net::FileSecretStore>(dir.filePath("s/secrets.json")));
        certificates = std::make_unique<CertificateStore>(shared().certFolder, dialogs);
        session = std::make_unique<gismt::GisSession>(*net, *certificates, dialogs, clock);
        const net::ApiResult t =
            stand().control("POST", "/control/token", QStringLiteral("{\"inn\":\"%1\"}").arg(kInn).toUtf8());
        session->holdToken(QJsonDocument::fromJson(t.body.toUtf8()).object()["token"].toString(), false);
        open();
        connectGis(*w, *session);
        session->signatures().setSelectedThumbprint(shared().thumbprint);
        w->SetTokenCommands(true);
        tab = w->findChild<TReportTab*>();
        ASSERT_NE(tab, nullptr);
    }
    void TearDown() override
    {
        w.reset();
        session.reset();
    }
    static testutil::StandProcess& stand() { return shared().stand; }

    QStringList registerCodes(int count, const QString& status)
    {
        const net::ApiResult r = stand().control(
            "POST", "/control/codes",
            QJsonDocument(QJsonObject{{"generate", count}, {"status", status}, {"owner", kInn}}).toJson());
        QStringList out;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.body.toUtf8()).object()["codes"].toArray())
            out << v.toString();
        return out;
    }
    void fillWith(const QStringList& ids)
    {
        QList<QPair<QString, QString>> rows;
        for (const QString& id : ids)
            rows.append({id, QChar(0x1D) + QStringLiteral("93Ab1c")});
        fill(rows);
        w->SetTokenCommands(true);
    }
    int requests(const QString& path)
    {
        int n = 0;
        for (const QJsonValue& v : stand().journal())
            n += v.toObject()["path"].toString() == path;
        return n;
    }
    bool shownText(const QString& part)
    {
        for (const auto& m : dialogs.messages)
            if (m.text.contains(part))
                return true;
        return false;
    }

    std::unique_ptr<net::Network> net;
    std::unique_ptr<CertificateStore> certificates;
    std::unique_ptr<gismt::GisSession> session;
    TReportTab* tab = nullptr;

    // The write-off and withdrawal tabs name some of their controls alike: look in this tab first.
    template <class T = QWidget> T* find(const char* name)
    {
        return tab ? findOnPage<T>(tab->objectName().toLatin1().constData(), name)
                   : MainWindowTest::find<T>(name);
    }
};

} // namespace

TEST_F(ReportTab, ApplicationReportIsPolledByTheTimerAndItsReceiptFillsTheTable)
{
    const QStringList ids = registerCodes(3, "EMITTED");
    fillWith(ids);
    auto* send = find<QPushButton>("sbOtchet");
    ASSERT_TRUE(send->isEnabled());
    find<QComboBox>("edKPP")->setEditText("770101001");
    send->click();

    // Sent, remembered, selected in the list, and followed: the timer runs at 1 second with the
    // list and the buttons disabled.
    auto* list = find<QComboBox>("cbRep");
    const QString id = list->currentText().left(36);
    ASSERT_EQ(id.size(), 36) << dialogs.lastText().toStdString();
    EXPECT_TRUE(shownText("Отчет о нанесении " + id + " отправлен. Его статус: Отчет отправлен"));
    auto* timer = find<QTimer>("tmOtchet");
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_FALSE(list->isEnabled());
    EXPECT_FALSE(send->isEnabled());
    EXPECT_FALSE(find<QPushButton>("sbKvitance")->isEnabled());
    EXPECT_EQ(requests("/suz/api/v3/report/info"), 1);

    // The first tick: processed; the receipt fills column 4 and column 3 is checked again.
    tab->tmOtchetTimer();
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(requests("/suz/api/v3/report/info"), 2);
    ASSERT_FALSE(dialogs.balloons.isEmpty());
    EXPECT_EQ(dialogs.balloons.last().title, "Tarvenkol сообщение!");
    EXPECT_EQ(dialogs.balloons.last().text, "Cтатус отчета о нанесении " + id + ": Отчет обработан");
    const CodeTable& t = w->table();
    ASSERT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.header(4), "Статус обработки");
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(t.cell(r, 3), "НАНЕСЕН") << r;
        EXPECT_EQ(t.cell(r, 4), "Обработка кода завершена успешно") << r;
    }
    EXPECT_EQ(dialogs.lastText(),
              "ВНИМАНИЕ!\r\nКвитанция отчета о нанесении успешно получена\r\n\r\nПроверьте "
              "статус обработки в последней колонке");
    EXPECT_TRUE(list->isEnabled());
    EXPECT_TRUE(send->isEnabled());

    // "Статус" on demand.
    find<QPushButton>("sbStatusReport")->click();
    EXPECT_EQ(find<QLabel>("pReportStatus")->text(), "Отчет обработан");

    // A report still in work keeps the timer going at a minute.
    stand().control("POST", "/control/suz/reports", R"({"finish":false})");
    fillWith(registerCodes(1, "EMITTED"));
    send->click();
    tab->tmOtchetTimer();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 60000);
    EXPECT_FALSE(list->isEnabled());
}

TEST_F(ReportTab, KindsShowTheirPanelsAndTheDropoutNeedsAnAddress)
{
    auto* kind = find<QComboBox>("cbOtchet");
    auto* send = find<QPushButton>("sbOtchet");
    EXPECT_FALSE(find<QWidget>("pBrak")->isVisibleTo(tab));
    EXPECT_TRUE(find<QWidget>("pFias")->isVisibleTo(tab));
    EXPECT_TRUE(find<QWidget>("edKPP")->isVisibleTo(tab));
    EXPECT_FALSE(find<QWidget>("cbAllInside")->isVisibleTo(tab));
    kind->setCurrentIndex(1);
    EXPECT_EQ(send->text(), "Отправить отчет о отбраковке");
    EXPECT_TRUE(find<QWidget>("pBrak")->isVisibleTo(tab));
    EXPECT_FALSE(find<QWidget>("pFias")->isVisibleTo(tab));
    EXPECT_TRUE(find<QWidget>("pKpp")->isVisibleTo(tab));
    EXPECT_FALSE(find<QWidget>("edKPP")->isVisibleTo(tab));
    EXPECT_TRUE(find<QWidget>("cbAllInside")->isVisibleTo(tab));
    EXPECT_EQ(find<QComboBox>("cbBrak")->currentText(), "Брак");

    fillWith(registerCodes(1, "APPLIED"));
    send->click();
    EXPECT_EQ(dialogs.lastText(), "Необходимо указать адрес выбытия");
    EXPECT_EQ(requests("/suz/api/v3/dropout"), 0);
    find<QComboBox>("edAdresVib")->setEditText("г. Москва");
    find<QComboBox>("cbBrak")->setCurrentIndex(9);
    dialogs.queueAnswer(Answer::Ok);     // send
    dialogs.queueAnswer(Answer::Cancel); // no following
    send->click();
    EXPECT_EQ(requests("/suz/api/v3/dropout"), 1);
    EXPECT_FALSE(find<QTimer>("tmOtchet")->isActive());
    EXPECT_TRUE(QFile::exists(paths().file("reports.ini")));
}

TEST_F(ReportTab, PlacesFillTheThreeListsAndOneChoiceMovesThemAll)
{
    find<QPushButton>("bbGetFias")->click();
    auto* fias = find<QComboBox>("acbFias");
    auto* kpp = find<QComboBox>("edKPP");
    auto* address = find<QComboBox>("edAdresVib");
    ASSERT_EQ(fias->count(), 2) << dialogs.lastText().toStdString();
    EXPECT_EQ(kpp->currentText(), "770101001");
    fias->setCurrentIndex(1);
    emit fias->activated(1);
    EXPECT_EQ(kpp->currentText(), "780201001");
    EXPECT_EQ(address->currentText(), "г. Санкт-Петербург, Невский пр-кт, д. 2");

    // A participant without places: the warning with its title.
    stand().control("POST", "/control/suz/places",
                    QJsonDocument(QJsonObject{{"inn", kInn}, {"places", QJsonArray{}}}).toJson());
    find<QPushButton>("bbGetFias")->click();
    EXPECT_EQ(fias->count(), 0);
    ASSERT_FALSE(dialogs.messages.isEmpty());
    EXPECT_EQ(dialogs.messages.last().title, "Запрост мест осуществления деятельности (МОД)");
}

TEST_F(ReportTab, RefusedReportLeavesNoEntryAndAskesNoStatus)
{
    stand().control("POST", "/control/suz/error",
                    R"({"path":"/suz/api/v3/utilisation","kind":"globalErrors","text":"Неверный КПП"})");
    fillWith(registerCodes(2, "EMITTED"));
    find<QPushButton>("sbOtchet")->click();
    EXPECT_EQ(dialogs.lastText(), "Ошибка создания отчета о нанесении (400):\r\nНеверный КПП\r\n");
    EXPECT_FALSE(QFile::exists(paths().file("reports.ini")));
    EXPECT_EQ(requests("/suz/api/v3/report/info"), 0);
    EXPECT_FALSE(find<QTimer>("tmOtchet")->isActive());

    // Too short a report number refuses "Статус" before any request.
    find<QComboBox>("cbRep")->setEditText("123");
    stand().clearJournal();
    find<QPushButton>("sbStatusReport")->click();
    EXPECT_EQ(dialogs.lastText(), "Номер отчета должен содержать 36 символов");
    EXPECT_TRUE(stand().journal().isEmpty());
}

TEST_F(ReportTab, LongStatusCheckShowsTheBarAndAppliedCodesGiveTheIntroductionTheirTnved)
{
    // 1001 codes are checked in two blocks of at most 1000: the window's bar counts them and
    // is hidden at the end.
    fillWith(registerCodes(1001, "APPLIED"));
    auto* bar = MainWindowTest::find<QProgressBar>("ProgressBar1");
    ASSERT_NE(bar, nullptr);
    QList<QPair<int, int>> steps;
    // The code grid's current row follows the blocks: the first row, then the second block's.
    auto* grid = find<QTableView>("sgKod");
    QList<int> rows;
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&steps, &rows, bar, grid](int v) {
        steps.append({v, bar->maximum()});
        rows.append(grid->currentIndex().row());
    });
    find<QPushButton>("sbOtchet")->click();
    EXPECT_TRUE(rows.contains(0));
    EXPECT_TRUE(rows.contains(1000)) << rows.size();
    EXPECT_EQ(dialogs.lastText(), "ВНИМАНИЕ!\r\nВсе коды уже нанесены. Создавать отчет не требуется");
    EXPECT_TRUE(steps.contains(qMakePair(1, 2)));
    EXPECT_TRUE(steps.contains(qMakePair(2, 2)));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(requests("/suz/api/v3/utilisation"), 0);
    // The TN VED GIS MT holds for the first code lands on the introduction tab.
    auto* tnved = findOnPage<QLineEdit>("tsVvod", "edTnVED");
    ASSERT_NE(tnved, nullptr);
    EXPECT_EQ(tnved->text(), "2402209000");
}
