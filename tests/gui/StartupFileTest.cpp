#include "app/ui/StartupFile.h"
#include "fiscal/ui/TCrpt_Form.h"
#include "support/CrptBuilder.h"
#include "support/MainWindowFixture.h"
#include "support/TestUtil.h"

#include <QPlainTextEdit>

using namespace crptfix;

// A double click on a cash-register export in the file manager starts the program with the
// file's path alone: the export viewer opens over the main window with the file read.
TEST_F(MainWindowTest, ExportNamedOnTheCommandLineOpensInItsViewer)
{
    const QString path = dir.filePath("Выгрузка.CRPT");
    ASSERT_TRUE(testutil::writeAll(
        path, file({receipt(1700000000, 42, item("Сигареты А", 18900, "0104601234567893215aaaaaaa"))})));

    QStringList other{"import", path};
    EXPECT_TRUE(takeStartupFile(other).isEmpty());
    QStringList missing{dir.filePath("нет.crpt")};
    EXPECT_TRUE(takeStartupFile(missing).isEmpty());
    QStringList args{path};
    const QString taken = takeStartupFile(args);
    EXPECT_EQ(taken, path);
    EXPECT_TRUE(args.isEmpty());

    open();
    openStartupFile(*w, taken);
    TCrpt_Form* viewer = w->crptForm();
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(viewer->reportLines().isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}
