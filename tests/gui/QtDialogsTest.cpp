// The real Qt dialogs: which window owns a message box, and the Russian texts and dates.
#include "platform/ui/QtDialogs.h"
#include "core/Russian.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <QTranslator>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Presses the first button of the next modal box and tells who owned it.
QWidget* ownerOfNextBox(const std::function<void()>& ask)
{
    QWidget* owner = nullptr;
    QTimer::singleShot(0, [&owner] {
        for (int i = 0; i < 200 && !QApplication::activeModalWidget(); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            owner = box->parentWidget();
            box->buttons().first()->click();
        }
    });
    ask();
    return owner;
}

} // namespace

TEST(QtDialogs, AMessageBoxBelongsToTheWindowThatAsked)
{
    QWidget main, other;
    main.setWindowTitle("main");
    other.setWindowTitle("other");
    main.show();
    other.show();
    QtDialogs dialogs(&main);

    // Asked from the second window (the GIS MT window): the box stays with it.
    QApplication::setActiveWindow(&other);
    EXPECT_EQ(ownerOfNextBox([&] { dialogs.error("x"); }), &other);
    QApplication::setActiveWindow(&main);
    EXPECT_EQ(ownerOfNextBox([&] { dialogs.error("x"); }), &main);
}

TEST(QtDialogs, QtsOwnTextsAndDatesAreRussian)
{
    const QLocale before;
    ASSERT_TRUE(installRussian(*qApp)) << "Qt's Russian translations are missing (qt6-translations-l10n)";
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    QDateEdit date(QDate(2026, 12, 13));
    EXPECT_EQ(date.text(), QStringLiteral("13.12.2026"));
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 2), QStringLiteral("1\u00a0234,50"));

    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    QLocale::setDefault(before);
}
