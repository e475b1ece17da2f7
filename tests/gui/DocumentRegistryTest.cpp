// The document and receipt registry, the balance and the top-up window of the GIS MT window,
// driven through their controls against the stand.
#include "gismt/ui/DocumentRegistry.h"
#include "codes/CodeTable.h"
#include "gismt/ui/BalancePanel.h"
#include "gismt/ui/TSUZ_Form.h"
#include "gismt/ui/TfrmSchet.h"
#include "support/GisStand.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using testutil::GisSessionEnv;
using testutil::GisStandShared;

namespace {

// Each test resets the stand's documents and builds a fresh session and TSUZ_Form. It adds two
// buttons to the result button bar, and only exportButton carries the Excel export tooltip. The
// tests expect that button to stay visible while the other one is hidden once a registry query has
// run.
class Registry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The stand is shared by all tests and started once; if it failed to start, every test
        // stops here.
        ASSERT_TRUE(shared().ok) << "the stand did not start";
        testutil::resetDocumentStand(shared().stand);
        env = std::make_unique<GisSessionEnv>(shared().stand, shared().certFolder, shared().thumbprint);
        form = std::make_unique<TSUZ_Form>(*env->session, codes);
        // The export button of the result table and another one that the registry hides.
        exportButton = new QPushButton("X", form.get());
        exportButton->setToolTip(QStringLiteral("Сохранить в формате Excel"));
        otherButton = new QPushButton("Y", form.get());
        form->resultButtons()->addWidget(exportButton);
        form->resultButtons()->addWidget(otherButton);
        registry = installDocumentRegistry(*form);
        installBalance(*form);
        grid = form->sgZakaz();
        // Today's date comes from the environment's clock rather than the system clock, so seeded
        // times and query periods line up with the stand.
        today = env->clock.now().date();
    }
    static GisStandShared& shared() { return GisStandShared::instance(); }

    template <class W> W* child(const char* name)
    {
        W* w = form->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Picks a kind by its index in cbTipDoc, sets the period and presses the query button, as a
    // user would.
    void run(int kind, const QDate& from, const QDate& to)
    {
        child<QComboBox>("cbTipDoc")->setCurrentIndex(kind);
        child<QDateEdit>("dtDokN")->setDate(from);
        child<QDateEdit>("dtDokE")->setDate(to);
        child<QPushButton>("sbAllDok")->click();
    }
    // Asks the stand to generate count receipts for the participant, starting at 08:00 the day
    // before. The start time is sent in UTC ISO form.
    void seedReceipts(int count)
    {
        env->control("/control/receipts",
                     {{"inn", testutil::kParticipantInn},
                      {"count", count},
                      {"start", QDateTime(today.addDays(-1), QTime(8, 0)).toUTC().toString(Qt::ISODate)}});
    }

    CodeTable codes;
    std::unique_ptr<GisSessionEnv> env;
    std::unique_ptr<TSUZ_Form> form;
    DocumentRegistry* registry = nullptr;
    ResultGrid* grid = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* otherButton = nullptr;
    QDate today;
};

} // namespace

TEST_F(Registry, KindListAndButtonCaption)
{
    auto* kinds = child<QComboBox>("cbTipDoc");
    // Thirty kinds: index 0 is all documents, index 1 is all receipts, and the last two are single
    // receipt kinds.
    ASSERT_EQ(kinds->count(), 30);
    EXPECT_EQ(kinds->itemText(0), QStringLiteral("Все документы"));
    EXPECT_EQ(kinds->itemText(1), QStringLiteral("Все кассовые чеки"));
    EXPECT_EQ(kinds->itemText(2), QStringLiteral("Описание остатков товара"));
    EXPECT_EQ(kinds->itemText(27), QStringLiteral("Расформирование АТК"));
    EXPECT_EQ(kinds->itemText(28), QStringLiteral("Кассовый чек прихода"));
    EXPECT_EQ(kinds->itemText(29), QStringLiteral("Кассовый чек возврата"));
    auto* button = child<QPushButton>("sbAllDok");
    EXPECT_EQ(button->text(), QStringLiteral("Запросить документы"));
    // Indexes 1, 28 and 29 are receipt kinds and switch the button to the receipt registry
    // caption. Moving back to a document kind (0 from 1, otherwise 5) restores the document
    // caption.
    for (int kind : {1, 28, 29}) {
        kinds->setCurrentIndex(kind);
        EXPECT_EQ(button->text(), QStringLiteral("Реестр кассовых чеков"));
        kinds->setCurrentIndex(kind == 1 ? 0 : 5);
        EXPECT_EQ(button->text(), QStringLiteral("Реестр документов"));
    }
}

TEST_F(Registry, DocumentsFillTheTableAndOpenOnDoubleClick)
{
    // A 60-digit number checks that a long id is shown in full and is used unchanged in the info
    // request path.
    const QString longNumber = QString(60, QLatin1Char('7'));
    env->control(
        "/control/documents",
        {{"documents",
          QJsonArray{QJsonObject{{"inn", testutil::kParticipantInn},
                                 {"number", longNumber},
                                 {"docDate", QDateTime(today, QTime(10, 5)).toUTC().toString(Qt::ISODate)},
                                 {"type", "LK_REMARK"},
                                 {"content", "{\"remark\":\"Перемаркировка\"}"}},
                     QJsonObject{{"inn", testutil::kParticipantInn},
                                 {"number", "upd-1"},
                                 {"docDate", QDateTime(today, QTime(9, 0)).toUTC().toString(Qt::ISODate)},
                                 {"type", "UNIVERSAL_TRANSFER_DOCUMENT"},
                                 {"content", "<Файл/>"}}}}});
    run(0, today, today);
    EXPECT_EQ(grid->mode(), ResultGrid::Mode::DOKUMENT);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->columnCount(), 8);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Номер документа"));
    // The date uses local time in "dd.MM.yyyy  hh:mm" format, with two spaces. The third column
    // shows the remark text taken from the document's JSON content.
    EXPECT_EQ(grid->rowTexts(0).mid(0, 5),
              (QStringList{"1", longNumber, QDateTime(today, QTime(10, 5)).toString("dd.MM.yyyy  hh:mm"),
                           QStringLiteral("Перемаркировка"), QStringLiteral("Обработан")}));
    // Column 1 keeps a width of 230 however long the number is.
    EXPECT_EQ(grid->columnWidth(1), 230);
    EXPECT_FALSE(exportButton->isHidden());
    EXPECT_TRUE(otherButton->isHidden());

    // A double click shows the document; without the information window, as text.
    grid->setCurrentCell(0, 1);
    emit grid->cellDoubleClicked(0, 1);
    auto* view = form->findChild<QDialog*>("DocumentAnswerView");
    // If the dialog is missing, the last message shown explains why.
    ASSERT_NE(view, nullptr) << env->dialogs.lastText().toStdString();
    const QString shown = view->findChild<QPlainTextEdit*>("memoAnswer")->toPlainText();
    EXPECT_TRUE(shown.contains(longNumber));
    EXPECT_TRUE(shown.contains(QStringLiteral("Перемаркировка")));
    EXPECT_TRUE(env->requests("/gismt/api/v4/true-api/doc/" + longNumber + "/info")
                    .last()
                    .toObject()
                    .value("target")
                    .toString()
                    .endsWith("?body=true&content=true"));

    // The hand-off points: the information window, and the EDO viewer for a UPD with content.
    QString info, edo;
    // Setting the hooks replaces the built-in view. The UPD with content goes to showEdoDocument
    // with its raw content. The other document goes to showDocumentInfo with the server's answer,
    // and the EDO hook is not used for it.
    registry->showDocumentInfo = [&](const QString& a) { info = a; };
    registry->showEdoDocument = [&](const QString& c) { edo = c; };
    grid->setCurrentCell(1, 1);
    grid->findChild<QAction*>("nViewDoc")->trigger();
    EXPECT_EQ(edo, QStringLiteral("<Файл/>"));
    EXPECT_TRUE(info.isEmpty());
    grid->setCurrentCell(0, 1);
    grid->findChild<QAction*>("nViewDoc")->trigger();
    EXPECT_TRUE(info.contains(longNumber));

    // A document the server no longer knows.
    grid->item(0, 1)->setText("gone");
    grid->findChild<QAction*>("nViewDoc")->trigger();
    EXPECT_EQ(env->dialogs.lastText(),
              QStringLiteral("Ошибка получения документа (404) Документ gone не найден"));
}

TEST_F(Registry, EmptyPeriodAndFailuresKeepTheTableEmpty)
{
    // A period with no documents gives a message naming the period and leaves no rows.
    run(0, QDate(2020, 1, 1), QDate(2020, 1, 31));
    EXPECT_EQ(env->dialogs.lastText(),
              QStringLiteral("Документов за период c 01.01.2020 по 31.01.2020 не найдено"));
    EXPECT_EQ(grid->rowCount(), 0);
    // A 500 answer whose body is not JSON gives the status but an empty detail after the two
    // spaces.
    shared().stand.fault(R"({"path":"/gismt/api/v4/true-api/doc/list","status":500,"body":"не JSON"})");
    run(0, today, today);
    EXPECT_EQ(env->dialogs.lastText(), QStringLiteral("Ошибка получения журнала документов (500):  "));
    EXPECT_EQ(grid->rowCount(), 0);
}

TEST_F(Registry, ReceiptsArriveInThreePagesIntoModeVoucher)
{
    // 2500 receipts arrive in pages of 1000, which takes three search requests (1000, 1000 and
    // 500). The index column runs from 1 to 2500 and the wait indicator is gone at the end.
    seedReceipts(2500);
    run(1, today.addDays(-2), today);
    EXPECT_EQ(grid->rowCount(), 2500);
    EXPECT_EQ(grid->mode(), ResultGrid::Mode::VOUCHER);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Идентификатор кассового чека"));
    EXPECT_EQ(grid->cellText(2499, 0), "2500");
    EXPECT_EQ(env->requests("/gismt/api/v3/true-api/receipt/search").size(), 3);
    EXPECT_FALSE(form->waitShown());
    EXPECT_FALSE(exportButton->isHidden());

    // The view now asks for receipts.
    grid->setCurrentCell(0, 1);
    grid->findChild<QAction*>("nViewDoc")->trigger();
    const QString id = grid->cellText(0, 1);
    EXPECT_EQ(env->requests("/gismt/api/v4/true-api/receipt/" + id + "/info").size(), 1);
    EXPECT_NE(form->findChild<QDialog*>("DocumentAnswerView"), nullptr);
}

TEST_F(Registry, StopAfterTheFirstPageKeepsThousandRows)
{
    seedReceipts(2500);
    // Pressed while the first page is on its way.
    QTimer::singleShot(0, form.get(), [this] { child<QPushButton>("btnStop")->click(); });
    run(1, today.addDays(-2), today);
    EXPECT_EQ(grid->rowCount(), 1000);
    EXPECT_EQ(env->requests("/gismt/api/v3/true-api/receipt/search").size(), 1);
    EXPECT_FALSE(form->waitShown());
}

TEST_F(Registry, BalanceShowsRoublesWhenTheSuzTabOpens)
{
    // The stand reports a balance of 12345 and the label shows it divided by 100, as "123.45",
    // styled green, with the contract id in its own label.
    env->control("/control/balance", {{"inn", testutil::kParticipantInn},
                                      {"productGroupId", 3},
                                      {"balance", "12345"},
                                      {"contractId", "ЛС-42"}});
    // Switching to the SUZ tab is enough to trigger the balance query; no button is pressed.
    form->tabs()->setCurrentWidget(form->suzPage());
    EXPECT_EQ(child<QLabel>("lbBalans")->text(), QStringLiteral("Баланс: 123.45 руб."));
    EXPECT_TRUE(child<QLabel>("lbBalans")->styleSheet().contains("green"));
    EXPECT_EQ(child<QLabel>("lbLS")->text(), QStringLiteral("ЛС-42"));
    EXPECT_FALSE(form->balancePanel()->isHidden());

    // "Пополнить" opens the top-up window modally with the account shown.
    QString account;
    // The zero-delay timer runs inside the modal dialog's own event loop. It reads the account
    // field and then rejects the dialog so that click() can return.
    QTimer::singleShot(0, form.get(), [&account] {
        if (auto* d = qobject_cast<TfrmSchet*>(QApplication::activeModalWidget())) {
            account = d->accountField()->text();
            d->reject();
        }
    });
    child<QPushButton>("btnPopolnit")->click();
    EXPECT_EQ(account, QStringLiteral("ЛС-42"));

    // A 500 answer with error_message shows the status and the server's text and hides the balance
    // panel. A dropped connection gives the "server unreachable" message instead.
    shared().stand.fault(
        R"({"path":"/gismt/api/v3/true-api/elk","status":500,"body":"{\"error_message\":\"Сбой\"}"})");
    child<QPushButton>("sbBalans")->click();
    EXPECT_EQ(form->error(), QStringLiteral("Ошибка (500) Сбой"));
    EXPECT_TRUE(form->balancePanel()->isHidden());
    shared().stand.fault(R"({"path":"/gismt/api/v3/true-api/elk","close":true})");
    child<QPushButton>("sbBalans")->click();
    EXPECT_EQ(form->error(),
              QStringLiteral("Сервер \"Честного знака\" не доступен или отсутствует интернет"));
}

namespace {

// Wraps a shown TfrmSchet whose account comes from a fixed lambda and whose result text goes into
// lbErr. lbErr starts as "старое", so an unchanged value means the result callback never ran.
struct TopUp
{
    explicit TopUp(GisSessionEnv& env, const QString& account = QStringLiteral("ЛС-42"))
        : dialog(
              *env.session, [account] { return account; }, [this](const QString& t) { lbErr = t; })
    {
        dialog.show();
    }
    void leaveAmount()
    {
        // A synthetic focus-out is what makes the dialog reformat the amount field.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(dialog.amountField(), &out);
    }
    void get() { dialog.findChild<QPushButton*>("btnGetSchet")->click(); }
    TfrmSchet dialog;
    QString lbErr = QStringLiteral("старое");
};

// Returns the body of the last top-up request the stand saw, or an empty string when none was
// made.
QString lastTopUpBody(GisSessionEnv& env)
{
    const QJsonArray r = env.requests("/gismt/api/v3/true-api/elk/crm-api/prequests");
    return r.isEmpty() ? QString() : r.last().toObject().value("body").toString();
}

} // namespace

TEST_F(Registry, TopUpSendsTheAmountWithAPoint)
{
    // The e-mail field is filled from the ini file when the dialog opens.
    IniFile(env->paths.iniFile()).writeString("Application", "E-Mail", "buh@romashka.ru");
    {
        TopUp t(*env);
        EXPECT_EQ(t.dialog.accountField()->text(), QStringLiteral("ЛС-42"));
        EXPECT_EQ(t.dialog.emailField()->text(), "buh@romashka.ru");
        // The default amount is "120.00". On success the dialog closes and reports the amount
        // exactly as the field shows it.
        EXPECT_EQ(t.dialog.amountField()->text(), "120.00");
        t.get();
        EXPECT_EQ(lastTopUpBody(*env),
                  QStringLiteral(
                      "{\"contractId\":\"ЛС-42\",\"sendto\":\"buh@romashka.ru\",\"amount\":\"120.00\"}"));
        EXPECT_EQ(t.lbErr, QStringLiteral("Счет на сумму 120.00 руб. отправлен на E-Mail buh@romashka.ru"));
        EXPECT_FALSE(t.dialog.isVisible());
    }
    {
        TopUp t(*env);
        // After focus-out the field shows "120,00", but the request still sends "120.00"; only the
        // report echoes the comma form.
        t.leaveAmount();
        EXPECT_EQ(t.dialog.amountField()->text(), "120,00");
        t.get();
        EXPECT_TRUE(lastTopUpBody(*env).endsWith("\"amount\":\"120.00\"}"));
        EXPECT_EQ(t.lbErr, QStringLiteral("Счет на сумму 120,00 руб. отправлен на E-Mail buh@romashka.ru"));
    }
}

TEST_F(Registry, AmountTakesDigitsAndOneSeparator)
{
    TopUp t(*env);
    QLineEdit* amount = t.dialog.amountField();
    amount->clear();
    // Typing "." gives ",". Once a separator is present, further separators, letters and "-" are
    // dropped, so ",.x-7" adds only the 7.
    QTest::keyClicks(amount, "1.5");
    EXPECT_EQ(amount->text(), "1,5");
    QTest::keyClicks(amount, ",.x-7");
    EXPECT_EQ(amount->text(), "1,57");
    QTest::keyClick(amount, Qt::Key_Backspace);
    EXPECT_EQ(amount->text(), "1,5");
    t.leaveAmount();
    // Leaving the field pads to two decimals ("1,5" becomes "1,50"), and text that is not a number
    // becomes "0,00".
    EXPECT_EQ(amount->text(), "1,50");
    amount->setText("abc");
    t.leaveAmount();
    EXPECT_EQ(amount->text(), "0,00");
}

TEST_F(Registry, TopUpChecksAndFailures)
{
    // Each refused input is stopped before any request is sent: an empty e-mail, one without a dot
    // after "@", one without "@", or an empty account.
    struct Case
    {
        const char* email;
        const char* account;
        QString message;
    };
    const QList<Case> refused = {
        {"", "ЛС-42", QStringLiteral("Необходимо ввести E-Mail, на который будет отправлен счет!")},
        {"a@b", "ЛС-42",
         QStringLiteral("Необходимо ввести корректный E-Mail, на который будет отправлен счет!")},
        {"a.b", "ЛС-42",
         QStringLiteral("Необходимо ввести корректный E-Mail, на который будет отправлен счет!")},
        {"a@b.ru", "", QStringLiteral("Необходимо ввести лицевой счет, который будет пополнен!")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.email);
        TopUp t(*env, QString::fromUtf8(c.account));
        t.dialog.emailField()->setText(QString::fromUtf8(c.email));
        t.get();
        EXPECT_EQ(env->dialogs.lastText(), c.message);
        // A refusal keeps the dialog open and never calls the result callback.
        EXPECT_TRUE(t.dialog.isVisible());
        EXPECT_EQ(t.lbErr, QStringLiteral("старое"));
    }
    EXPECT_TRUE(lastTopUpBody(*env).isEmpty());

    // No answer: the window stays; an error status closes it with the server's text.
    TopUp t(*env);
    t.dialog.emailField()->setText("a@b.ru");
    // A dropped connection only shows a message and keeps the window. A 503 answer goes to the
    // result callback as "Ошибка (503) " followed by the server's text, and the window closes.
    shared().stand.fault(R"({"path":"/gismt/api/v3/true-api/elk/crm-api","close":true})");
    t.get();
    EXPECT_EQ(env->dialogs.lastText(),
              QStringLiteral("Сервер честного знака не отвечает или отсутствует интернет"));
    EXPECT_TRUE(t.dialog.isVisible());
    shared().stand.fault(
        R"({"path":"/gismt/api/v3/true-api/elk/crm-api","status":503,"body":"{\"error_message\":\"Сервис недоступен\"}"})");
    t.get();
    EXPECT_EQ(t.lbErr, QStringLiteral("Ошибка (503) Сервис недоступен"));
    EXPECT_FALSE(t.dialog.isVisible());
}
