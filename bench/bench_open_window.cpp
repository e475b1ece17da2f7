// Opening a code file in the main window, as a user does: the file dialog answered, the codes
// loaded, the columns fitted and the table painted. Prints the time from the command to the
// painted table, the process's peak memory and the file's size; `bench/run-open-window.sh`
// runs it three times and takes the medians.
#include "app/ui/TMarkirovka.h"
#include "codes/ui/CodeTableView.h"
#include "core/Clock.h"
#include "doubles/ManualClock.h"
#include "doubles/ScriptedDialogs.h"
#include "labels/ui/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_open_window CODE_FILE\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    ManualClock clock;
    const AppPaths paths(dir.path());
    labels::QtPrinters printers;
    TMarkirovka w(paths, dialogs, clock, printers);
    w.resize(1280, 800);
    w.show();
    w.FormActivate();
    QApplication::processEvents();

    auto* open = w.findChild<QAction*>(QStringLiteral("nOpenCodes"));
    auto* grid = w.findChild<QTableView*>(QStringLiteral("sgKod"));
    if (!open || !grid)
        return 1;
    dialogs.queueOpen({file}, 1);
    QElapsedTimer timer;
    timer.start();
    open->trigger();
    QApplication::processEvents();
    const QImage painted = grid->viewport()->grab().toImage();
    const qint64 ms = timer.elapsed();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows %d\nopen_ms %lld\npeak_kb %ld\nfile_kb %lld\n", w.table().rowCount(), ms,
                usage.ru_maxrss, QFileInfo(file).size() / 1024);
    return painted.isNull() || w.table().rowCount() < 2 ? 1 : 0;
}
