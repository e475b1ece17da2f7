#pragma once
#include "codes/CodeTable.h"
#include "core/AppPaths.h"
#include "labels/LabelLayout.h"
#include "labels/LabelSource.h"
#include "labels/Printers.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class Dialogs;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;
class TLabelPreview;

// The print tab of the main window: the layout list, the print run with its checks, the
// one-label print, numbering, the DataMatrix picture and the print settings. The window hands
// over what it owns through Host; the tab's controls are found by their objectName.
class LabelPrintController : public QObject
{
    Q_OBJECT
public:
    struct Host
    {
        QWidget* window = nullptr;
        CodeTable* table = nullptr;
        Dialogs* dialogs = nullptr;
        AppPaths paths{QString()};
        std::function<QString()> inn;
        std::function<QString()> company;
        std::function<QString()> loadedFile;
        std::function<int()> currentRow;
        std::function<void()> untickTail;                 // labels always carry the full code
        std::function<void()> refreshCommands;            // EnableButton and the token commands
        std::function<bool(int presetFirst)> deleteRange; // false when the dialog was cancelled
        std::function<int()> splitFile;                   // parts written, 0 when cancelled
        std::function<void()> fetchNames;                 // product names of layout 5 (status check)
        labels::Printers* printers = nullptr;             // where runs go; the system's printers when null
    };

    LabelPrintController(Host host, QObject* parent);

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
    // the system's printers.
    void setPrinters(labels::Printers* printers);
    labels::Printers& printers();

    // A one-off print (the code information sheet): the preview with its "Печать" to the
    // printer of the print tab.
    TLabelPreview* preview(const labels::LabelLayout& layout, const labels::LabelSource& source);

    QPointer<TLabelPreview> lastPreview;
    labels::LabelLayout& builtin(int index) { return m_builtins[index]; }

private:
    template <class T> T* child(const char* name) const;
    void buildExtraControls();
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

    Host m_host;
    std::unique_ptr<labels::Printers> m_systemPrinters;
    QList<labels::LabelLayout> m_builtins;
    labels::LabelLayout m_user;
    QString m_userPath;
    bool m_templateMode = false;
    int m_eanMode = 0;
    int m_eanColumn = -1;
    QVector<QStringList> m_oneLabel; // sgKodData: the row of the last one-label print

    QComboBox* cbRazm;
    QComboBox* cbPrint;
    QLineEdit* edN;
    QLineEdit* edK;
    QLineEdit* edFirstNMB;
    QCheckBox* cbNom;
    QCheckBox* cbView;
    QCheckBox* cbOstatki;
    QCheckBox* cbCZ;
    QCheckBox* cbEAN13;
    QLineEdit* edEan13;
    QWidget* pEAN13;
    QLabel* imgBarcode;
    QComboBox* cbGender = nullptr;
    QComboBox* cbProduction = nullptr;
    QCheckBox* cbOstat1 = nullptr;
    QComboBox* cbKTN = nullptr;
    QWidget* pOstatki = nullptr;
};
