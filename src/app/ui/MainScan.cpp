#include "app/ui/MainScan.h"

#include "app/ui/TMarkirovka.h"
#include "codes/CodeRules.h"
#include "codes/CodeTable.h"
#include "gismt/CodeInfo.h"
#include "gismt/GisSession.h"
#include "gismt/ui/TInfoKM.h"
#include "scan/ScanLinks.h"
#include "scan/ui/TScanForm.h"
#include "update/ui/TNewVers.h"

#include <QAction>
#include <QHeaderView>

namespace {

// Closing the scanning window: columns fitted to the reads, narrow ones hidden.
void afterScanning(TMarkirovka& window)
{
    CodeTable& table = window.table();
    window.fitColumns();
    for (int c = 0; c < table.columnCount(); ++c)
        if (table.width(c) >= 0 && table.width(c) < 20)
            table.setWidth(c, -1);
    if (table.isHidden(CodeTable::Id))
        table.clear();
    window.EnableButton();
    window.SetTokenCommands(window.haveToken());
}

} // namespace

void connectScanners(TMarkirovka& window, net::Transport& transport)
{
    auto* links = new scan::ScanLinks(window.table(), window.dialogs(), window.ini(), &window);
    scan::ScanHooks& hooks = links->session().hooks;
    hooks.selectRow = [&window](int row) { window.selectCodeRow(row); };
    hooks.afterRead = [&window](bool markingCode) {
        window.EnableButton();
        window.SetTokenCommands(window.haveToken());
        if (markingCode)
            window.setPrintRangeEnd(window.table().rowCount());
    };
    hooks.progress = [&window](int value, int maximum) { window.setProgress(value, maximum); };
    hooks.information = [&window](const QString& code, const QString& ean) {
        gismt::GisSession* gis = window.gisSession();
        auto* info = window.findChild<TInfoKM*>();
        if (!gis || !info)
            return;
        // The scanned-code information brings the GS1 product data of the EAN part with it.
        Q_UNUSED(ean);
        info->setDataMatrix(codes::dataMatrixData(code));
        info->showScanned(gismt::InfoOneCIS(gismt::GisLink::of(*gis), code, window.dialogs()));
    };
    window.startScanners = [links] { links->openAtStartup(); };
    // The window's start-up ran before these links existed: open them now.
    links->openAtStartup();
    window.stopScanners = [links] { links->shutDown(); };
    window.linkServerListening = [links] { return links->phone().isListening(); };

    auto* scanForm = new TScanForm(*links, window.table(), window.dialogs(), &window);
    scanForm->closed = [&window] { afterScanning(window); };
    if (QAction* scanAction = window.command(TMarkirovka::Command::Scan))
        QObject::connect(scanAction, &QAction::triggered, scanForm, [&window, scanForm] {
            // The window comes up over the tab pages, leaving the table beside it in view.
            scanForm->move(window.tabPagesOrigin());
            scanForm->exec();
        });

    auto* newVersion = new TNewVers(window.dialogs(), window.ini(), &window);
    if (QAction* update = window.command(TMarkirovka::Command::Update))
        QObject::connect(update, &QAction::triggered, newVersion, [&window, &transport, newVersion] {
            checkForUpdates(transport, window.dialogs(), window.ini(), *newVersion);
        });
}
