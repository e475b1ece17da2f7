#pragma once
#include "gismt/ui/ResultGrid.h"

#include <QList>
#include <QStringList>
#include <QTableWidget>
#include <QWidget>

#include <functional>

class CertificatePanel;
class CodeTable;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QHBoxLayout;

namespace gismt {
class GisSession;
}

// The GIS MT window: the top line with the session, the group gbSUZ, lbErr, the request log
// box cb1, the tabs "ГИС МТ", "  СУЗ  ", "  ЭДО", "Выгрузки" on the left and the result table
// sgZakaz on the right. Sign-in (setup, the manual token, the SUZ client token) lives here;
// documents, code search, exports and orders add their controls to the areas below.
class TSUZ_Form : public QWidget
{
    Q_OBJECT
public:
    TSUZ_Form(gismt::GisSession& session, CodeTable& codes, QWidget* parent = nullptr);
    ~TSUZ_Form() override;

    gismt::GisSession& session() { return m_session; }
    CodeTable& codes() { return m_codes; }

    // Tabs (objectName PageControl1) and their pages: tsGis, tsSuz, tsEdo, tsTask.
    QTabWidget* tabs() const { return PageControl1; }
    QWidget* gisPage() const { return tsGis; }
    QWidget* suzPage() const { return tsSuz; }
    QWidget* edoPage() const { return tsEdo; }
    QWidget* exportsPage() const { return tsTask; }
    // Where later work adds its controls: below the sign-in buttons on the ГИС МТ tab (the
    // document registry, then the code search), on the Выгрузки tab, and the row of buttons
    // under the result table.
    QVBoxLayout* gisArea() const { return m_gisArea; }
    QVBoxLayout* exportsArea() const { return m_exportsArea; }
    QHBoxLayout* resultButtons() const { return m_resultButtons; }
    // The balance panel pBalans inside gbSUZ (filled by the balance request).
    QWidget* balancePanel() const { return pBalans; }

    ResultGrid* sgZakaz() const { return m_grid; }
    CertificatePanel* certificates() const { return m_certs; }

    // lbErr: the red status line where most errors of this window go.
    void setError(const QString& text);
    QString error() const;
    // lbErr in green (good) or red, for the order station's check results.
    void setStatus(const QString& text, bool good);

    // The order station connection fields of gbSUZ: the connection id, the station id and
    // whether a client token is held (the token itself is never shown).
    QString connectionId() const;
    void setConnectionId(const QString& id);
    QString omsId() const;
    void setOmsId(const QString& id);
    void setClientTokenHeld(bool held);
    // Tints both fields by the connection check's result; a failed check puts the focus on the
    // connection id.
    void markConnection(bool ok);
    // "Проверить" of gbSUZ runs connectionCheck; enabled once something can answer it.
    std::function<void()> connectionCheck;
    void setConnectionCheckEnabled(bool on);
    // The order lines grid sgNew under the result table (hidden until the order tab uses it).
    QTableWidget* orderLines() const { return sgNew; }
    // The commands that read lists from GIS MT ("Запросить опубликованные карточки" and those
    // other parts add): held off while a code search runs.
    void addListCommand(QWidget* command) { m_listCommands.append(command); }
    const QList<QWidget*>& listCommands() const { return m_listCommands; }
    // The panel that shows the own EDO Lite id; shown after the setup when the id is known.
    void setEdoIdPanel(QWidget* panel) { m_edoIdPanel = panel; }
    bool logChecked() const; // cb1
    // The exchange panel Panel4 (shown while cb1 is ticked): Memo1 the last answer body, Memo2
    // its header lines, secrets masked.
    void showExchange(const QString& body, const QString& headers);

    // The top line.
    void setSession(const QString& group, const QString& inn, const QString& name);
    // The INN panel's caption alone (the main window shows "ИНН: " and the INN or the INN only).
    void setInnCaption(const QString& text);
    // Brings the window up on its order station page ("  СУЗ  ").
    void showSuzPage();

    // Wait panel pWait: gauge, count lbKolW and "ПРЕРВАТЬ" (btnStop), for paged reading.
    // stepWait adds 10 to the gauge; at 100 it restarts and switches between green and red.
    void startWait(int gauge, const QString& count);
    void stepWait(const QString& count);
    void endWait();
    bool waitAborted() const { return m_aborted; }
    bool waitShown() const;

    // The interactive setup behind "Настроить обмен с ГИС МТ" and the SUZ client token.
    void btnGetTokenClick();
    QString GetSuzClientToken(const QString& proxyInn);
    // Shows the token state: "Обмен с ГИС МТ доступен" or "Настроить обмен с ГИС МТ", the ЭДО tab.
    void showTokenState();

    // Hooks the other parts of the window plug into; each is optional.
    std::function<void()> balanceRequested;    // СУЗ tab opened while a token is held
    std::function<void()> tasksRequested;      // Выгрузки tab opened
    std::function<void()> savedGtinsRequested; // СУЗ tab opened: show the saved GTINs
    std::function<void()> edoOpened;           // ЭДО tab opened
    std::function<void()> cardsRequested; // "Запросить опубликованные карточки"
    std::function<QString(const QString& inn)> companyLookup; // participant name under a power of attorney
    // The participant found at setup goes to the main window.
    std::function<void(const QString& inn, const QString& name, const QString& person)> participantChanged;
    // A token was obtained or dropped here (the main window updates its commands).
    std::function<void(bool haveToken)> tokenChanged;
    // The manual token form; tests replace it. Gets the challenge data, returns the signature
    // the user pasted (empty when the form was closed without saving).
    std::function<QString(const QString& uuid, const QString& data)> manualToken;
    // The organisation choice; tests replace it. Gets the lines, returns the proxy INN chosen
    // (the current one when the form was closed otherwise).
    std::function<QString(const QStringList& lines, const QString& current)> chooseOrganisation;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void build();
    void tabChanged(int index);

    gismt::GisSession& m_session;
    CodeTable& m_codes;
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsGis = nullptr;
    QWidget* tsSuz = nullptr;
    QWidget* tsEdo = nullptr;
    QWidget* tsTask = nullptr;
    QVBoxLayout* m_gisArea = nullptr;
    QVBoxLayout* m_exportsArea = nullptr;
    QHBoxLayout* m_resultButtons = nullptr;
    QGroupBox* gbSUZ = nullptr;
    QWidget* pBalans = nullptr;
    QLabel* lbErr = nullptr;
    QCheckBox* cb1 = nullptr;
    QWidget* Panel4 = nullptr;
    class QPlainTextEdit* Memo1 = nullptr;
    class QPlainTextEdit* Memo2 = nullptr;
    QLabel* pMyPg = nullptr;
    QLabel* pInnUser = nullptr;
    QLabel* pUser = nullptr;
    QLineEdit* edIdConnect = nullptr;
    QLineEdit* edOMS_ID = nullptr;
    QLineEdit* edToken = nullptr;
    QPushButton* btnCheckConnect = nullptr;
    QPushButton* btnGetCards = nullptr;
    QTableWidget* sgNew = nullptr;
    QList<QWidget*> m_listCommands;
    QWidget* m_edoIdPanel = nullptr;
    QLineEdit* edFIO = nullptr;
    QPushButton* btnToken = nullptr;
    QPushButton* btnGetToken = nullptr;
    QLineEdit* edSearchZ = nullptr;
    QWidget* pWait = nullptr;
    QProgressBar* m_gauge = nullptr;
    QLabel* lbKolW = nullptr;
    bool m_aborted = false;
    bool m_red = false;
    CertificatePanel* m_certs = nullptr;
    ResultGrid* m_grid = nullptr;
};
