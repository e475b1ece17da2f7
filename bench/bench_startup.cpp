// Start-up to a painted main window, as the program starts it (the network, the certificates,
// the GIS MT session, then the main window), ended at the window's first paint. Built a second
// time as bench_startup_minimal, linked with Qt Widgets alone, it starts a bare main window
// instead: the reference of `run-startup.sh`.
#ifndef MINIMAL_WINDOW
#include "app/ui/MainGis.h"
#include "app/ui/TMarkirovka.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/IniFile.h"
#include "gismt/GisSession.h"
#include "labels/ui/QtPrinters.h"
#include "net/Network.h"
#include "platform/ui/QtDialogs.h"
#include "signature/CertificateStore.h"
#endif

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

namespace {

// Quits once the watched window has painted.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, e);
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FirstPaint watch;
#ifdef MINIMAL_WINDOW
    {
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("Файл"));
        window.setCentralWidget(new QLabel(QStringLiteral("Tarvenkol")));
        window.statusBar()->showMessage(QStringLiteral("Готово"));
        window.installEventFilter(&watch);
        window.show();
        return app.exec();
    }
#else
    const AppPaths paths(QCoreApplication::applicationDirPath());
    QtDialogs dialogs;
    SystemClock clock;
    net::Network net(paths, clock);
    CertificateStore certificates(
        CertificateStore::configuredFolder(IniFile(paths.iniFile()), paths.programDir()), dialogs);
    gismt::GisSession gis(net, certificates, dialogs, clock);
    labels::QtPrinters printers;
    TMarkirovka window(paths, dialogs, clock, printers);
    dialogs.setOwner(&window);
    connectGis(window, gis);
    window.installEventFilter(&watch);
    window.show();
    return app.exec();
#endif
}
