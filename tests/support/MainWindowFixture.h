#pragma once
#include "app/ui/TMarkirovka.h"
#include "core/Clock.h"
#include "doubles/ManualClock.h"
#include "doubles/ScriptedDialogs.h"
#include "labels/Printers.h"
#include "labels/ui/LabelPrintController.h"
#include "labels/ui/QtPrinters.h"
#include "labels/ui/TLabelPreview.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A main window on a temporary program folder, with scripted dialogs and a manual clock.
// Write Tarvenkol.ini with ini() before calling open() to test start-up.
class MainWindowTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    ManualClock clock;
    labels::QtPrinters printers;
    std::unique_ptr<TMarkirovka> w;

    AppPaths paths() const { return AppPaths(dir.path()); }
    IniFile ini() const { return IniFile(paths().iniFile(), IniFile::kMainWindowReadLimit); }

    // A one-off print of the label engine (code information, permit document): `press` opens its
    // preview, whose "Печать" goes to PDF files in dir/print. The preview's page count and the
    // printed file (empty when nothing was printed).
    struct PreviewPrint
    {
        int pages = 0;
        QString file;
    };
    PreviewPrint printPreviewToPdf(const std::function<void()>& press)
    {
        auto* printing = w->findChild<LabelPrintController*>();
        QDir().mkpath(dir.filePath("print"));
        labels::PdfPrinters pdf(dir.filePath("print"));
        printing->setPrinters(&pdf);
        auto* printer = w->findChild<QComboBox*>("cbPrint");
        printer->addItem("PDF");
        printer->setCurrentText("PDF");
        press();
        PreviewPrint out;
        if (printing->lastPreview) {
            out.pages = printing->lastPreview->pageCount();
            printing->lastPreview->findChild<QAbstractButton*>("btnPreviewPrint")->click();
            printing->lastPreview->close();
        }
        if (!pdf.jobs.isEmpty())
            out.file = pdf.jobs[0].file;
        printing->setPrinters(nullptr);
        return out;
    }

    TMarkirovka& open()
    {
        labels::askPdfPathThrough(printers, dialogs);
        w = std::make_unique<TMarkirovka>(paths(), dialogs, clock, printers);
        w->show();
        w->FormActivate();
        QApplication::processEvents();
        return *w;
    }

    template <class T = QWidget> T* find(const char* name)
    {
        T* found = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QAction* act(const char* name) { return find<QAction>(name); }

    // A control of one tab page (pages use some of the same names), else of the window.
    template <class T = QWidget> T* findOnPage(const char* page, const char* name)
    {
        if (auto* p = w->findChild<QWidget*>(QString::fromLatin1(page)))
            if (T* found = p->findChild<T*>(QString::fromLatin1(name)))
                return found;
        return find<T>(name);
    }

    // Fills the table with rows of (id, key).
    void fill(const QList<QPair<QString, QString>>& codes)
    {
        QVector<QStringList> rows;
        for (const auto& [id, key] : codes)
            rows.append({QString(), id, key});
        w->table().setRows(rows);
        w->EnableButton();
    }

    // Runs `step` on the next modal dialog once it is shown.
    static void whenModal(std::function<void(QWidget*)> step)
    {
        QTimer::singleShot(0, [step] {
            for (int i = 0; i < 100 && !QApplication::activeModalWidget(); ++i)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            if (QWidget* m = QApplication::activeModalWidget())
                step(m);
        });
    }
};
