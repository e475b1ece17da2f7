// The GIS MT window's frame: the shared result table (drawing rules, three-state sorting,
// search) and what a change of tab does.
#include "codes/CodeTable.h"
#include "core/Clock.h"
#include "doubles/ManualClock.h"
#include "doubles/ScriptedDialogs.h"
#include "gismt/GisSession.h"
#include "gismt/ui/TSUZ_Form.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/CertificateStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class GisWindowTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    ManualClock clock;
    CodeTable codes;
    net::Network net{AppPaths(dir.path()), clock,
                     std::make_unique<net::FileSecretStore>(dir.filePath("s/secrets.json"))};
    CertificateStore store{dir.filePath("certs"), dialogs};
    gismt::GisSession session{net, store, dialogs, clock};
    TSUZ_Form form{session, codes};
    ResultGrid* grid = form.sgZakaz();

    QStringList column(int c)
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->cellText(r, c);
        return out;
    }
};

TEST_F(GisWindowTest, SortCyclesAscendingDescendingAndBackToTheRunningNumber)
{
    grid->setTable({"№", "Имя"}, {{"1", "в"}, {"2", "А"}, {"10", "б"}, {"3", "а"}});
    // Cyrillic compares in the program's code page: upper case before lower case.
    grid->sortByCaption(1);
    EXPECT_EQ(column(1), (QStringList{"А", "а", "б", "в"}));
    grid->sortByCaption(1);
    EXPECT_EQ(column(1), (QStringList{"в", "б", "а", "А"}));
    grid->sortByCaption(1);
    // Back to the running number, compared as zero-padded text: 10 after 3.
    EXPECT_EQ(column(0), (QStringList{"1", "2", "3", "10"}));
    // Column 0 sorts numerically too; another column starts at ascending again.
    grid->sortByCaption(0);
    grid->sortByCaption(0);
    EXPECT_EQ(column(0), (QStringList{"10", "3", "2", "1"}));
    grid->sortByCaption(1);
    EXPECT_EQ(grid->sortState(1), 1);
}

TEST_F(GisWindowTest, SearchFindsTheNextRowAndStartsAgainFromTheTop)
{
    grid->setTable({"№", "A", "B"}, {{"1", "alpha", "x"}, {"2", "beta", "alpha"}, {"3", "gamma", "y"}});
    auto* edit = form.findChild<QLineEdit*>("edSearchZ");
    auto* button = form.findChild<QPushButton*>("btnSearchZ");
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("Поиск в таблице"));
    edit->setText("alpha");
    button->click();
    EXPECT_EQ(grid->currentRow(), 0);
    button->click();
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->searchNext("alpha"), -1); // no further row: the next search starts at the top
    EXPECT_EQ(grid->searchNext("alpha"), 0);
    EXPECT_EQ(grid->searchNext("Alpha"), -1); // case matters
    EXPECT_EQ(grid->searchNext("1"), -1);     // column 0 is not searched
    EXPECT_EQ(grid->searchNext("   "), -1);
}

TEST_F(GisWindowTest, RowsTakeTheirColoursFromTheStatusWord)
{
    struct Case
    {
        QString word;
        QColor background;
    };
    const QList<Case> cases{
        {"Отклонен", QColor(0xFF, 0xAA, 0xAA)}, {"Ошибка доставки", QColor(0xFF, 0xAA, 0xAA)},
        {"Готов", QColor(0xCC, 0xFF, 0xCC)},    {"Активен", QColor(0xCC, 0xFF, 0xCC)},
        {"Создан", QColor(0xFF, 0xFF, 0xAA)},   {"Получен", QColor(0xEE, 0xFF, 0xFF)},
        {"Ожидание", QColor(0xFF, 0xDD, 0xDD)}, {"Подписан. Отправлен в ГИС МТ", QColor(0xEE, 0xFF, 0xFF)},
        {"что-то другое", QColor(Qt::white)},
    };
    for (const Case& c : cases) {
        grid->setTable({"0", "1", "2", "3", "4", "5", "6"}, {{"1", "", "", "", "", "", c.word}});
        EXPECT_EQ(grid->rowColours(0).first, c.background) << c.word.toStdString();
    }
    grid->setTable({"0", "1", "2", "3", "4", "5", "6"}, {{"1", "", "", "", "", "", "Закрыт"}});
    EXPECT_EQ(grid->rowColours(0).second, QColor(Qt::gray));
    // Export tasks: AVAILABLE in column 2 is green; right-aligned columns follow the mode.
    grid->setMode(ResultGrid::Mode::TACK);
    grid->setTable({"0", "1", "2", "3"}, {{"1", "", "AVAILABLE", ""}});
    EXPECT_EQ(grid->rowColours(0).first, QColor(0xCC, 0xFF, 0xCC));
    EXPECT_TRUE(grid->rightAligned(3));
    EXPECT_FALSE(grid->rightAligned(4));
    grid->setMode(ResultGrid::Mode::DOKUMENT);
    EXPECT_TRUE(grid->rightAligned(4));
}

TEST_F(GisWindowTest, ChangingTabSetsTheModeAndCallsItsPart)
{
    int balance = 0, tasks = 0;
    form.balanceRequested = [&] { ++balance; };
    form.tasksRequested = [&] { ++tasks; };
    form.show();
    auto* gb = form.findChild<QGroupBox*>("gbSUZ");
    EXPECT_TRUE(gb->isHidden());
    EXPECT_FALSE(form.tabs()->isTabVisible(2)); // ЭДО only with a token
    EXPECT_EQ(form.tabs()->tabText(1), QStringLiteral("  СУЗ  "));

    form.setError("старая ошибка");
    grid->setTable({"a"}, {{"1"}});
    form.tabs()->setCurrentWidget(form.exportsPage());
    EXPECT_EQ(grid->mode(), ResultGrid::Mode::TACK);
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(tasks, 1);
    EXPECT_EQ(form.error(), QString());

    form.tabs()->setCurrentWidget(form.suzPage());
    EXPECT_FALSE(gb->isHidden());
    EXPECT_EQ(balance, 0); // no token, no balance request
    session.holdToken("t", false);
    form.tabs()->setCurrentWidget(form.gisPage());
    EXPECT_TRUE(gb->isHidden());
    EXPECT_EQ(grid->mode(), ResultGrid::Mode::GTIN);
    form.tabs()->setCurrentWidget(form.suzPage());
    EXPECT_EQ(balance, 1);
}

TEST_F(GisWindowTest, ExchangePanelShowsTheLastAnswerWithSecretsMasked)
{
    form.show();
    auto* panel = form.findChild<QWidget*>("Panel4");
    auto* cb1 = form.findChild<QCheckBox*>("cb1");
    EXPECT_TRUE(panel->isHidden());
    cb1->setChecked(true);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_TRUE(net.log.enabled());
    ASSERT_TRUE(session.answerShown);
    session.answerShown({200, R"({"token":"sekret-123","x":1})", "Content-Type: application/json\r\n", {}});
    const QString body = form.findChild<QPlainTextEdit*>("Memo1")->toPlainText();
    EXPECT_FALSE(body.contains("sekret-123")) << body.toStdString();
    EXPECT_TRUE(body.contains("\"x\":1"));
    EXPECT_EQ(form.findChild<QPlainTextEdit*>("Memo2")->toPlainText().trimmed(),
              "Content-Type: application/json");
    cb1->setChecked(false);
    EXPECT_TRUE(panel->isHidden());
}

TEST(GisSessionText, SignInBodyKeepsItsMemberOrderAndTokenDatesReadBack)
{
    EXPECT_EQ(gismt::signInBody("u-1", "QUJD", {}), QByteArray(R"({"uuid":"u-1","data":"QUJD"})"));
    EXPECT_EQ(gismt::signInBody("u-1", "QUJD", "500100732259"),
              QByteArray(R"({"uuid":"u-1","data":"QUJD","inn":"500100732259"})"));
    const QDateTime t(QDate(2026, 3, 5), QTime(7, 9, 41));
    EXPECT_EQ(gismt::tokenDateText(t), QStringLiteral("05.03.2026 07:09:00"));
    EXPECT_EQ(gismt::parseTokenDate("05.03.2026 07:09:00"), QDateTime(QDate(2026, 3, 5), QTime(7, 9)));
    EXPECT_FALSE(gismt::parseTokenDate("31.02.2026 07:09:00").isValid());
    EXPECT_FALSE(gismt::parseTokenDate("").isValid());
}

} // namespace
