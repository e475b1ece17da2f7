#pragma once
#include "codes/CodeTable.h"
#include "codes/ui/TabPage.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/IniFile.h"

#include <QHash>
#include <QMainWindow>

#include <functional>

class Dialogs;
class CodeTableView;
class LabelPrintController;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolBar;
class QWidget;
class TCrpt_Form;
class TIntroductionTab;
class TPackingTab;
class TSetsTab;
class TPrintTab;
class TShipmentTab;
namespace gismt {
class GisSession;
}
namespace labels {
class Printers;
}

// The main window: owns the code table, the session state (participant INN, company name,
// product group) and the configuration file, and plugs in the tab pages of the subsystems,
// which reach it through TabHost. Every control carries its program name as objectName, so
// tests find it with findChild.
class TMarkirovka : public QMainWindow, public TabHost
{
    Q_OBJECT
public:
    // The product groups of the session: the index is stored, the API code is sent.
    static const QStringList kGroupCaptions;
    static QString groupCode(int index); // tobacco / otp / ncp

    // Label runs go to `printers`, which outlive the window.
    TMarkirovka(const AppPaths& paths, Dialogs& dialogs, Clock& clock, labels::Printers& printers,
                QWidget* parent = nullptr);
    ~TMarkirovka() override;

    CodeTable& table() override { return m_table; }
    TCrpt_Form* crptForm() const { return m_crpt; }
    TIntroductionTab* introduction() const { return m_introduction; }
    const AppPaths& paths() const override { return m_paths; }
    Dialogs& dialogs() override { return m_dialogs; }
    Clock& clock() override { return m_clock; }
    // The configuration file as the main window reads it (values up to 32 768 characters).
    IniFile ini() const { return IniFile(m_paths.iniFile(), IniFile::kMainWindowReadLimit); }

    QString participantInn() const override;
    QString companyName() const override;
    // The participant found at sign-in: INN_CZ and edPolz take it.
    void setParticipant(const QString& inn, const QString& name);
    int productGroup() const override;
    // Chooses the product group as the user would: the tabs follow and the GIS MT window shows it.
    void chooseProductGroup(int group);
    bool tailIgnored() const;
    void setTailIgnored(bool ignored) override;
    int currentCodeRow() const override;
    QString previewData() const override;

    // Recomputes the enabled and visible state of commands from the code table. Every
    // operation that changes the row count calls it last.
    void EnableButton() override;
    void refreshCommands() override;
    void tableFilled() override;
    bool deleteRange(int presetFirst) override;
    int splitFile() override;
    // Token-dependent commands; the sign-in layer reports whether a token is held.
    void SetTokenCommands(bool haveToken);
    bool haveToken() const { return m_haveToken; }
    // Status bar: panel 0 the caption ("Загружен файл: "), panel 1 the path.
    void setLoadedFile(const QString& caption, const QString& path) override;
    QString loadedFile() const override { return m_loadedFile; }
    // Print range end follows the row count after imports, scans and deletions.
    void setPrintRangeEnd(int rows);
    void setProgress(int value, int maximum) override; // maximum 0 hides the bar
    void openSuzSettings() override;
    // After an import: column widths from the cells, narrow columns hidden.
    void fitColumns();
    void setFirstLabelNumber(const QString& number); // edFirstNMB

    // Duplicate removal on a column; asking shows the four-button question per pair.
    int FindDuplicates(int col, bool ask);
    void FormActivate(); // the activation steps; run whenever the window becomes active

    // Commands whose windows other parts attach (scanning, updates, the National Catalogue).
    enum class Command { Scan, Update, Catalogue, SimilarProduct };
    QAction* command(Command c) const;
    // The cursor into the participant INN field, tinted as a missing value when `tint`.
    void focusParticipantInn(bool tint) override;
    // Makes `row` of the code table the current one (scanners follow their reads with it).
    void selectCodeRow(int row) override;
    // Where the tab pages begin on the screen (windows that come up over them).
    QPoint tabPagesOrigin() const;

    // The GIS MT connection (token, signatures, endpoints); null until the program sets it.
    void setGisSession(gismt::GisSession* session);
    gismt::GisSession* gisSession() const { return m_gis; }

    // Hooks where later parts plug in. Each is optional.
    std::function<QString(const QString& inn)> companyLookup; // SearchNameFromINN
    std::function<void()> renewToken;                         // the token timer's renewal
    std::function<void()> restoreToken;                       // activation step: restore/renew
    std::function<void()> openGisWindow;                      // "Честный знак"
    std::function<void(int group)> productGroupChanged;       // GIS MT window follows the group
    std::function<void(const QString& name, const QString& innCaption)> sessionShown; // GIS MT captions

    // The print run of the print tab.
    LabelPrintController& printing() const;
    std::function<bool()> linkServerListening; // the Android link server
    std::function<void()> startScanners;       // scanner links at start-up
    std::function<void()> stopScanners;        // and at shut-down

public slots:
    // Code table commands.
    void DeleteRow();
    void DeleteRange();
    void Clear();
    void SaveCodes();
    void SaveTable();
    void SplitFile();
    void Search();
    void CheckDoubles(); // "Проверить КМ на повторы"
    void SortByColumn(int col);

    // File imports (filled by the import code).
    void ImportCodeFiles();
    void ImportPdf();
    void ImportXlsxTable();
    void AddLabelRequisites();
    void ImportTsdFile();

    void About();
    void Timer2Timer(); // token renewal every 30 seconds

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Label printing: the table's one-label print, the DataMatrix picture, the product names of
    // layout 5 (MainPrint.cpp).
    void setUpPrinting();
    // Status checks and code information: connects btnCheck, the table menu's checks and the
    // code information commands (MainCheck.cpp). Runs once the GIS MT session is set.
    void setUpChecks();
    // Status checks (MainCheck.cpp)
    void btnCheckClick();
    void btnInfoOneKMClick();
    void nCheckGs1Click();
    class TInfoKM* m_infoKM = nullptr;
    void buildMenus();
    void buildToolbar();
    void buildCentral();
    void fitPageHeight();
    QWidget* addPage(TabPage* page, const QString& caption);
    void startUp();
    void shutDown();
    void applyProductGroup(int index, bool byUser);
    void innChanged();
    void innLeft(bool fromButton);
    void currentRowChanged(int row);
    void updatePreview(const QString& data);
    void cellDoubleClicked(int row, int col);
    void tailToggled(bool checked);
    int runSplit(); // parts written, -1 when cancelled
    QAction* action(const QString& name, const QString& text);
    QAction* act(const char* name) const { return m_actions.value(QLatin1String(name)); }

    AppPaths m_paths;
    Dialogs& m_dialogs;
    Clock& m_clock;
    labels::Printers& m_printers;
    CodeTable m_table;
    QString m_loadedFile;
    bool m_haveToken = false;
    bool m_started = false;
    bool m_shutDown = false;
    int m_searchFrom = 0;
    QHash<QString, QAction*> m_actions;

    // Session
    QLineEdit* INN_CZ = nullptr;
    QLineEdit* edPolz = nullptr;
    QComboBox* cbMyPg = nullptr;
    QPushButton* BitBtn6 = nullptr;
    // Table area
    CodeTableView* m_view = nullptr;
    QLabel* lbKol = nullptr;
    QWidget* pSearch = nullptr;
    QLineEdit* edSearch = nullptr;
    QCheckBox* cbTail = nullptr;
    QLabel* imgBarcode = nullptr;
    QPushButton* SpeedButton5 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnStopImport = nullptr; // "ПРЕРВАТЬ" beside the bar while a PDF is read
    QLabel* m_statusCaption = nullptr;
    QLabel* m_statusPath = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QTimer* Timer2 = nullptr;
    // Tab pages
    QList<TabPage*> m_pages;
    TPrintTab* m_print = nullptr;
    TIntroductionTab* m_introduction = nullptr; // shown only by the set assembly
    TShipmentTab* m_shipment = nullptr;
    TPackingTab* m_packing = nullptr;
    TSetsTab* m_sets = nullptr;
    QWidget* m_setsArea = nullptr; // nicotine products only
    QMenu* m_tableMenu = nullptr;
    TCrpt_Form* m_crpt = nullptr;
    gismt::GisSession* m_gis = nullptr;
};
