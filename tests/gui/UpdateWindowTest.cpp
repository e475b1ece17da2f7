// "Проверить обновления" and the window TNewVers with a scripted version answer.
#include "core/IniFile.h"
#include "doubles/ScriptedDialogs.h"
#include "doubles/ScriptedTransport.h"
#include "update/Update.h"
#include "update/ui/TNewVers.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(UpdateWindow, EqualVersionGivesTheMessageAndAnyDifferenceTheWindow)
{
    QTemporaryDir dir;
    const IniFile ini(dir.filePath(QStringLiteral("Tarvenkol.ini")));
    ScriptedDialogs dialogs;
    TNewVers window(dialogs, ini);
    net::ScriptedTransport transport;
    const QString own = update::ownVersion();

    transport.queue(200, own);
    checkForUpdates(transport, dialogs, ini, window);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Bы используете актуальную версию ") + own);
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(transport.calls.size(), 1);
    EXPECT_EQ(transport.calls[0].log, net::LogWhen::Never);
    EXPECT_TRUE(transport.calls[0].url.endsWith(QStringLiteral("/files/VersionTarvenkol.txt")));

    for (const int status : {404, 0}) {
        transport.queue(status, own + "\n");
        checkForUpdates(transport, dialogs, ini, window);
        EXPECT_FALSE(window.isVisible()) << status;
    }
    EXPECT_EQ(dialogs.messages.size(), 1);

    transport.queue(200, own + "\n");
    checkForUpdates(transport, dialogs, ini, window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Обновление Tarvenkol"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lbOwn"))->text(),
              QStringLiteral("Вы работаете с устаревшей версией: ") + own);
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lbNew"))->text(),
              QStringLiteral("Доступна новая версия программы : ") + own + "\n");
    EXPECT_TRUE(
        window.findChild<QLabel*>(QStringLiteral("lbLink"))->text().contains(QStringLiteral("/changelog/")));
    EXPECT_FALSE(window.findChild<QProgressBar*>(QStringLiteral("pbDownload"))->isVisible());
    EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("btnUpdate"))->text(),
              QStringLiteral("Обновить Tarvenkol"));
    window.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    EXPECT_FALSE(window.isVisible());
}
