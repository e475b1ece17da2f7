// The main window at a desktop of 1400 x 900: every toolbar command is on the bar in a fixed
// place, and every tab page fits without horizontal scrolling, with no button cut or below the
// fold.
#include "support/MainWindowFixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

class LayoutTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        open();
        w->resize(1400, 900);
        QApplication::processEvents();
    }

    QString code(int n) const
    {
        return QStringLiteral("010460000000001721%1").arg(n, 6, 10, QLatin1Char('0'));
    }

    // A few codes in the table and a token held: every command of the window is open.
    void fillWithToken()
    {
        QVector<QStringList> rows;
        for (int i = 0; i < 3; ++i)
            rows.append({QString(), code(i), QString()});
        w->table().setRows(rows);
        w->EnableButton();
        w->SetTokenCommands(true);
    }

    QList<QToolButton*> commandButtons()
    {
        QList<QToolButton*> out;
        for (auto* b : find<QToolBar>("ToolBar1")->findChildren<QToolButton*>())
            if (b->objectName().endsWith(QLatin1String("Button")))
                out << b;
        return out;
    }

    // What is wrong with the current page: a button narrower than its text, a control outside
    // the page's visible area, a page wider than the window.
    QStringList problemsOfCurrentPage()
    {
        QStringList out;
        auto* tabs = find<QTabWidget>("PageControl1");
        auto* area = qobject_cast<QScrollArea*>(tabs->currentWidget());
        if (!area)
            return {QStringLiteral("page %1 is not in a scroll area").arg(tabs->currentIndex())};
        const QString page = tabs->tabText(tabs->currentIndex()).trimmed();
        if (area->horizontalScrollBar()->maximum() > 0)
            out << page +
                       QStringLiteral(": scrolls sideways by %1").arg(area->horizontalScrollBar()->maximum());
        const QRect view = area->viewport()->rect();
        for (QAbstractButton* b : area->widget()->findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(area->widget()) || b->text().isEmpty())
                continue;
            const QString name = page + "/" + (b->objectName().isEmpty() ? b->text() : b->objectName());
            if (b->width() < b->sizeHint().width() - 2)
                out << name + QStringLiteral(": cut (%1 < %2)").arg(b->width()).arg(b->sizeHint().width());
            const QRect r(b->mapTo(area->viewport(), QPoint(0, 0)), b->size());
            if (!view.contains(r))
                out << name + QStringLiteral(": outside the page");
        }
        return out;
    }
};

} // namespace

TEST_F(LayoutTest, ToolbarKeepsEveryCommandOnTheBarInFixedPlaces)
{
    auto* bar = find<QToolBar>("ToolBar1");
    const QList<QToolButton*> buttons = commandButtons();
    ASSERT_EQ(buttons.size(), 8);
    QList<int> places;
    for (QToolButton* b : buttons) {
        EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
        EXPECT_LE(b->geometry().right(), bar->width()) << b->objectName().toStdString();
        places << b->x();
    }
    auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    EXPECT_TRUE(!more || !more->isVisible());
    EXPECT_FALSE(find<QToolButton>("sbDeleteButton")->isEnabled());

    fillWithToken();
    QApplication::processEvents();
    for (int i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->x(), places[i]) << buttons[i]->objectName().toStdString();
    EXPECT_TRUE(find<QToolButton>("sbDeleteButton")->isEnabled());
    EXPECT_TRUE(find<QToolButton>("btnCheckButton")->isEnabled());

    // The button runs its command.
    find<QToolButton>("sbClearButton")->click();
    EXPECT_FALSE(w->table().isFilled());
}

TEST_F(LayoutTest, EveryTabPageFitsTheWindow)
{
    fillWithToken();
    auto* tabs = find<QTabWidget>("PageControl1");
    QStringList problems;
    const QString shots = qEnvironmentVariable("TARVENKOL_LAYOUT_SHOTS");
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i))
            continue;
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        problems << problemsOfCurrentPage();
        if (!shots.isEmpty())
            w->grab().save(QDir(shots).filePath(QStringLiteral("tab%1.png").arg(i)));
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}
