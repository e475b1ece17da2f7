#pragma once
#include "codes/CodeTable.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/IniFile.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class Dialogs;
class CodeTableView;
class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;
class TCrpt_Form;
namespace gismt {
class GisSession;
}

// The main window: owns the code table, the session state (participant INN, company name,
// product group), the label and document tab pages and the configuration file.
// Every control carries its program name as objectName, so tests find it with findChild.
class TMarkirovka : public QMainWindow
{
    Q_OBJECT
public:
    // The product groups of the session: the index is stored, the API code is sent.
    static const QStringList kGroupCaptions;
    static QString groupCode(int index); // tobacco / otp / ncp

    TMarkirovka(const AppPaths& paths, Dialogs& dialogs, Clock& clock, QWidget* parent = nullptr);
    ~TMarkirovka() override;

    CodeTable& table() { return m_table; }
    TCrpt_Form* crptForm() const { return m_crpt; }
    const AppPaths& paths() const { return m_paths; }
    Dialogs& dialogs() { return m_dialogs; }
    Clock& clock() { return m_clock; }
    // The configuration file as the main window reads it (values up to 32 768 characters).
    IniFile ini() const { return IniFile(m_paths.iniFile(), IniFile::kMainWindowReadLimit); }

    QString participantInn() const;
    QString companyName() const;
    // The participant found at sign-in: INN_CZ and edPolz take it.
    void setParticipant(const QString& inn, const QString& name);
    int productGroup() const;
    bool tailIgnored() const;

    // Recomputes the enabled and visible state of commands from the code table. Every
    // operation that changes the row count calls it last.
    void EnableButton();
    // Token-dependent commands; the sign-in layer reports whether a token is held.
    void SetTokenCommands(bool haveToken);
    bool haveToken() const { return m_haveToken; }
    // Status bar: panel 0 the caption ("Загружен файл: "), panel 1 the path.
    void setLoadedFile(const QString& caption, const QString& path);
    QString loadedFile() const { return m_loadedFile; }
    // Print range end follows the row count after imports, scans and deletions.
    void setPrintRangeEnd(int rows);
    void setProgress(int value, int maximum); // maximum 0 hides the bar
    // After an import: column widths from the cells, narrow columns hidden.
    void fitColumns();
    void setFirstLabelNumber(const QString& number); // edFirstNMB

    // Duplicate removal on a column; asking shows the four-button question per pair.
    int FindDuplicates(int col, bool ask);
    void FormActivate(); // the activation steps; run whenever the window becomes active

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
    std::function<void()> readPrintSettings;   // print tab settings from the INI file
    std::function<void()> rebuildLayouts;      // label layout list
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

private:
    // Label printing: connects the print tab's controls and sets the print hooks.
    void setUpPrinting();
    // Status checks and code information: connects btnCheck, the table menu's checks and the
    // code information commands (MainCheck.cpp). Runs once the GIS MT session is set.
    void setUpChecks();
    // Status checks (MainCheck.cpp)
    void btnCheckClick();
    void btnInfoOneKMClick();
    void nCheckGs1Click();
    void btnGetAgregatDokClick();
    int currentCodeRow() const;
    class TInfoKM* m_infoKM = nullptr;
    void buildMenus();
    void buildToolbar();
    void buildCentral();
    QWidget* buildPrintTab();
    static QWidget* scrollable(QWidget* page);
    QWidget* buildSimpleTab(const QString& name, const QList<QWidget*>& controls);
    void startUp();
    void shutDown();
    void applyProductGroup(int index, bool byUser);
    void innChanged();
    void innLeft(bool fromButton);
    void currentRowChanged(int row);
    void updatePreview(const QString& data);
    void cellDoubleClicked(int row, int col);
    void tailToggled(bool checked);
    void paintRequired(QLineEdit* edit, bool ok);
    QAction* action(const QString& name, const QString& text);
    template <class W> W* named(W* w, const QString& name);

    AppPaths m_paths;
    Dialogs& m_dialogs;
    Clock& m_clock;
    CodeTable m_table;
    QString m_loadedFile;
    bool m_haveToken = false;
    bool m_started = false;
    bool m_shutDown = false;
    int m_searchFrom = 0;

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
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsVvod = nullptr; // the introduction page, shown only by the set assembly
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnStopImport = nullptr; // "ПРЕРВАТЬ" beside the bar while a PDF is read
    QLabel* m_statusCaption = nullptr;
    QLabel* m_statusPath = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QTimer* Timer2 = nullptr;
    // Print tab
    QLineEdit* edN = nullptr;
    QLineEdit* edK = nullptr;
    QLineEdit* edFirstNMB = nullptr;
    QComboBox* cbPrint = nullptr;
    QComboBox* cbRazm = nullptr;
    QCheckBox* cbView = nullptr;
    // Packing tab
    QLineEdit* edSSCC = nullptr;
    // Withdrawal tab
    QComboBox* cbPrichina = nullptr;
    QComboBox* cbVidDoc = nullptr;
    QComboBox* cbOKSM = nullptr;
    QLineEdit* edINNexp = nullptr;
    QLineEdit* edPriceVib = nullptr;
    QLineEdit* DocVivod = nullptr;
    QDateTimeEdit* DateSpisan = nullptr;
    QDateTimeEdit* DateReceipt = nullptr;
    // Shipment tab
    QLineEdit* INN_Resiv = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* DocNamber = nullptr;
    QDateTimeEdit* DateDoc = nullptr;
    // Introduction page
    QComboBox* cbVvodVid = nullptr;
    // EAN-13 panel of the print tab
    QCheckBox* cbEAN13 = nullptr;
    QLineEdit* edEan13 = nullptr;
    QMenu* m_tableMenu = nullptr;
    TCrpt_Form* m_crpt = nullptr;
    gismt::GisSession* m_gis = nullptr;
    QList<QWidget*> m_requiredFields;
};
