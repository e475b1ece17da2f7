// File imports of the main window: code files, XLSX tables, PDF label sheets, terminal
// exports and additional label requisites. The reading is done by codes/CodeImport; this file
// asks for the files, shows progress and messages and puts the result into the window.
#include "app/ui/TMarkirovka.h"

#include "codes/CodeImport.h"
#include "core/ShellSettings.h"
#include "net/Responsive.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <optional>

namespace {

using Folder = ApplicationSettings::Folder;

// The open dialog of an import, starting in the folder remembered for it (if any), which is
// then updated to the folder of the chosen file.
OpenResult askFiles(TMarkirovka& w, const QString& title, const QString& filter, std::optional<Folder> folder,
                    bool multiSelect = false)
{
    FileDialogSpec fileDialog;
    fileDialog.title = title;
    fileDialog.filter = filter;
    fileDialog.multiSelect = multiSelect;
    fileDialog.overwritePrompt = false;
    if (folder)
        fileDialog.directory = ApplicationSettings(w.ini()).folder(*folder);
    OpenResult chosen = w.dialogs().openFiles(fileDialog);
    if (!chosen.files.isEmpty() && folder)
        ApplicationSettings(w.ini()).setFolder(*folder, QFileInfo(chosen.files.first()).absolutePath());
    return chosen;
}

codes::Progress progressOf(TMarkirovka& w)
{
    return [&w](int done, int total) {
        w.setProgress(done, std::max(total, 1));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

void finishCommand(TMarkirovka& w)
{
    w.setProgress(0, 0);
    w.refreshCommands();
}

// Puts a finished import into the window. Returns false when it failed (the message is shown).
bool showImport(TMarkirovka& w, const codes::ImportedTable& t, const QString& path)
{
    CodeTable& table = w.table();
    if (t.productGroup >= 0)
        w.chooseProductGroup(t.productGroup);
    if (!t.ok) {
        if (t.clearOnError) {
            table.setKind(t.kind);
            table.clear();
            w.setLoadedFile(QString(), QString());
        }
        finishCommand(w);
        w.dialogs().error(t.error);
        return false;
    }
    codes::applyImport(table, t);
    if (t.fit)
        w.fitColumns();
    codes::applyAfterFit(table, t);
    if (t.statusBar) {
        w.setLoadedFile(codes::kLoadedFileCaption, QDir::toNativeSeparators(path));
        w.setFirstLabelNumber(QStringLiteral("1"));
    }
    if (t.setPrintRange)
        w.setPrintRangeEnd(table.isFilled() ? table.rowCount() : 0);
    finishCommand(w);
    return true;
}

} // namespace

void TMarkirovka::ImportCodeFiles()
{
    m_table.setKind(QStringLiteral("CZ"));
    const OpenResult chosen =
        askFiles(*this, codes::kCodeFilesTitle, codes::kCodeFilesFilter, Folder::CodeFiles, true);
    if (chosen.files.isEmpty())
        return;
    const auto filter = codes::CodeFileFilter(std::clamp(chosen.filterIndex, 1, 5));
    codes::ImportedTable t;
    {
        const Dialogs::Busy busy(m_dialogs);
        t = codes::importCodeFiles(codes::readCodeFiles(chosen.files), filter, participantInn(),
                                   progressOf(*this));
    }
    showImport(*this, t, chosen.files.first());
}

void TMarkirovka::ImportPdf()
{
    // The reader is built in, so the question about a missing reader library never arises.
    const OpenResult chosen = askFiles(*this, codes::kPdfTitle, codes::kPdfFilter, Folder::Pdf);
    if (chosen.files.isEmpty())
        return;
    const QString path = chosen.files.first();
    const QString patience = codes::pdfPatienceMessage(QFileInfo(path).size());
    if (!patience.isEmpty())
        m_dialogs.info(patience);
    // The pages are read on a worker thread: the window keeps painting the bar and takes the
    // "ПРЕРВАТЬ" click, and nothing else, until the read ends.
    codes::ImportedTable t;
    {
        const Dialogs::Busy busy(m_dialogs);
        std::atomic<int> done{0}, total{0};
        std::atomic<bool> stop{false};
        const int maxPages = codes::maxPdfPages(ini());
        const QMetaObject::Connection stopper =
            connect(btnStopImport, &QPushButton::clicked, this, [&stop] { stop = true; });
        net::allowInputDuringWait(btnStopImport);
        btnStopImport->show();
        QTimer bar;
        connect(&bar, &QTimer::timeout, this, [&] { setProgress(done, std::max(total.load(), 1)); });
        bar.start(100);
        net::runKeepingWindowAlive([&] {
            t = codes::importPdf(
                path,
                [&](int d, int n) {
                    done = d;
                    total = n;
                },
                maxPages, [&stop] { return stop.load(); });
        });
        bar.stop();
        disconnect(stopper);
        btnStopImport->hide();
    }
    if (!showImport(*this, t, path))
        return;
    const codes::PdfFinish done = codes::finishPdfImport(m_table, path, tailIgnored());
    if (!done.tailMessage.isEmpty())
        m_dialogs.error(done.tailMessage);
    if (!done.csvWritten)
        m_dialogs.error(codes::kMsgCsvNotCreated);
    finishCommand(*this);
    Timer2Timer();
}

void TMarkirovka::ImportXlsxTable()
{
    const OpenResult chosen = askFiles(*this, codes::kXlsxTitle, codes::kXlsxFilter, Folder::Xlsx);
    if (chosen.files.isEmpty())
        return;
    codes::ImportedTable t;
    {
        const Dialogs::Busy busy(m_dialogs);
        t = codes::importXlsxTable(chosen.files.first());
    }
    showImport(*this, t, chosen.files.first());
}

void TMarkirovka::AddLabelRequisites()
{
    const OpenResult chosen =
        askFiles(*this, codes::kRequisitesTitle, codes::kRequisitesFilter, std::nullopt);
    if (chosen.files.isEmpty())
        return;
    if (!codes::addLabelRequisites(m_table, chosen.files.first())) {
        m_dialogs.error(codes::kMsgRequisitesUnreadable);
        return;
    }
    fitColumns();
    codes::requisitesAfterFit(m_table);
    EnableButton();
}

void TMarkirovka::ImportTsdFile()
{
    const OpenResult chosen = askFiles(*this, codes::kTsdTitle, codes::kTsdFilter, Folder::Terminal);
    if (chosen.files.isEmpty())
        return;
    codes::ImportedTable t;
    {
        const Dialogs::Busy busy(m_dialogs);
        t = codes::importTsdFile(chosen.files.first());
    }
    showImport(*this, t, chosen.files.first());
}
