// Label printing from the main window: the print tab, the print run, the one-label print of
// the table's context menu and the EAN-13 settings. The work is done by LabelPrintController;
// this file hands it what the window owns.
#include "app/ui/TMarkirovka.h"

#include "codes/ui/TDelDiapForm.h"
#include "codes/ui/TSplitFileForm.h"
#include "labels/ui/LabelPrintController.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QTableView>

void TMarkirovka::setUpPrinting()
{
    LabelPrintController::Host host;
    host.window = this;
    host.table = &m_table;
    host.dialogs = &m_dialogs;
    host.paths = m_paths;
    host.inn = [this] { return participantInn(); };
    host.company = [this] { return companyName(); };
    host.loadedFile = [this] { return loadedFile(); };
    host.currentRow = [this] {
        auto* grid = findChild<QTableView*>(QStringLiteral("sgKod"));
        return grid && grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
    };
    host.untickTail = [this] {
        if (auto* tail = findChild<QCheckBox*>(QStringLiteral("cbTail")))
            tail->setChecked(false);
    };
    host.refreshCommands = [this] {
        EnableButton();
        SetTokenCommands(haveToken());
    };
    host.deleteRange = [this](int presetFirst) {
        TDelDiapForm dlg(m_table.rowCount(), presetFirst, this);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        if (dlg.first() == 1 && dlg.last() == m_table.rowCount())
            Clear();
        else
            m_table.deleteRange(dlg.first(), dlg.last());
        setPrintRangeEnd(m_table.rowCount());
        EnableButton();
        SetTokenCommands(haveToken());
        return true;
    };
    host.splitFile = [this] {
        TSplitFileForm dlg(m_dialogs, loadedFile(), this);
        dlg.progress = [this](int v, int max) { setProgress(v, max); };
        if (dlg.exec() != QDialog::Accepted)
            return 0;
        if (dlg.partsWritten() >= 2)
            m_dialogs.info(QStringLiteral("Файл успешно разделен на ") + QString::number(dlg.partsWritten()) +
                           QStringLiteral(" частей."));
        return dlg.partsWritten();
    };
    // Layout 5 prints product names: they come from the status check of the whole table.
    host.fetchNames = [this] {
        if (m_gis)
            btnCheckClick();
    };
    auto* printing = new LabelPrintController(std::move(host), this);
    readPrintSettings = [printing] { printing->readSettings(); };
    rebuildLayouts = [printing] { printing->rebuildLayouts(); };
}
