#pragma once
#include "codes/CodeTable.h"
#include "core/AppPaths.h"
#include "labels/LabelLayout.h"
#include "labels/LabelSource.h"
#include "labels/Printers.h"

#include <QObject>
#include <QPointer>

#include <optional>

class TLabelPreview;

class TabHost;
class TPrintTab;

// The print run of the print tab: the layout list, the run with its checks, the one-label
// print, numbering, the DataMatrix picture and the print settings. It reads the tab's
// controls and asks the main window through TabHost.
class LabelPrintController : public QObject
{
    Q_OBJECT
public:
    LabelPrintController(TabHost& host, TPrintTab& tab, labels::Printers& printers, QObject* parent);

    void readSettings();   // section Lembrovitsa into the tab
    void writeSettings();  // the tab into section Lembrovitsa
    void rebuildLayouts(); // built-in list or the templates of the folder "Шаблоны"
    bool templateMode() const { return m_templateMode; }

    void PrintLabels();
    void PrintCurrentLabel();
    void RenumberFrom();
    void SaveDataMatrixPicture();
    void EditLayout();
    void OpenEanSettings();
    // The SSCC print of the packing tab: one label per code with the given template, in the
    // SSCC mode (the DataMatrix and BarCode1 carry "00" + the code). Preview or print as the
    // tab says. Returns false when the template cannot be loaded; the caller says so.
    bool printSscc(const QStringList& codes, const QString& templatePath);

    // Another print target (tests: PDF files); the caller keeps it alive, nullptr restores
    // the printers the program gave.
    void setPrinters(labels::Printers* printers);
    labels::Printers& printers();

    // A one-off print (the code information sheet): the preview with its "Печать" to the
    // printer of the print tab.
    TLabelPreview* preview(const labels::LabelLayout& layout, const labels::LabelSource& source);

    QPointer<TLabelPreview> lastPreview;
    labels::LabelLayout& builtin(int index) { return m_builtins[index]; }

signals:
    // Layout 5 prints product names: they come from the status check of the whole table.
    void namesWanted();

private:
    void layoutChanged();
    labels::LabelOptions options(bool userLayout) const;
    // The layout of the run; nullopt when the run ends (file choice cancelled, bad template).
    std::optional<labels::LabelLayout> runLayout(bool* userLayout);
    std::optional<labels::LabelLayout> loadUserTemplate(const QString& path);
    QString chooseTemplate();
    void run(const QVector<QStringList>& rows, bool oneLabel);
    enum class RunKind { Table, OneLabel, Sscc };
    void output(const labels::LabelLayout& layout, const labels::LabelSource& source,
                const QVector<QStringList>& rows, RunKind kind, bool user);

    TabHost& m_host;
    TPrintTab& m_tab;
    labels::Printers& m_givenPrinters;
    labels::Printers* m_printers;
    QList<labels::LabelLayout> m_builtins;
    labels::LabelLayout m_user;
    QString m_userPath;
    bool m_templateMode = false;
    int m_eanMode = 0;
    int m_eanColumn = -1;
    QVector<QStringList> m_oneLabel; // sgKodData: the row of the last one-label print
};
