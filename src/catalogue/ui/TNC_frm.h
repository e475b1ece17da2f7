#pragma once
#include "catalogue/Card.h"
#include "catalogue/NkLink.h"

#include <QWidget>

#include <functional>
#include <optional>

class Clock;
class Dialogs;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TOpisanieFRM;
namespace gismt {
class GisSession;
}
namespace net {
class SecretStore;
}

// What the catalogue window reaches outside itself.
struct CatalogueWindowLinks
{
    // The catalogue link with a valid token, signing in when needed; empty with *error set.
    std::function<std::optional<catalogue::NkLink>(QString* error)> link;
    // A detached signature (Base64) of the bytes, empty on failure.
    std::function<QString(const QByteArray&)> sign;
    std::function<QString()> participantInn;
    QString iniPath;
    QString feedFile;
    net::SecretStore* secrets = nullptr;

    static CatalogueWindowLinks of(gismt::GisSession& session, const QString& feedFile);
};

// "Описание товаров (Национальный каталог)": product cards of tobacco and nicotine products,
// GTINs, single cards and batch feeds, feed status, the participant's own cards, moderation
// and signing.
class TNC_frm : public QWidget
{
    Q_OBJECT
public:
    TNC_frm(Dialogs& dialogs, Clock& clock, CatalogueWindowLinks links, QWidget* parent = nullptr);

    catalogue::Card card() const;
    void setCard(const catalogue::Card& card);
    // "Создать аналогичный товар" on a code-table code: the published card as a technical card.
    bool createSimilar(const QString& code);
    // The table and its kind ("TK" prepared cards, "AL" listed cards, "" empty).
    const QVector<QStringList>& rows() const { return m_rows; }
    const QString& tableKind() const { return m_kind; }
    // The TN VED reference tree of the window; a code picked there also goes to tnvedChosen.
    void openTnvedReference();
    // Sets the TN VED list by a 10-digit code and runs its rules; node becomes the list's hint.
    void chooseTnved(const QString& code, const QString& node);

signals:
    // A code picked in the reference tree: hint is the parent node's text, two blanks, the node's.
    void tnvedChosen(const QString& code, const QString& hint);

public slots:
    void btnGenGtinClick();
    void btnFreeGtinClick();
    void btnDraftOneClick();
    void btnModerateOneClick();
    void btnAddRowClick();
    void btnUpdateRowClick();
    void btnFillCountryClick();
    void btnModerateAllClick();
    void btnDraftAllClick();
    void btnFeedStatusClick();
    void btnListCardsClick();
    void btnSignAllClick();
    void btnSaveTableClick();
    void btnOpenFileClick();
    void btnLoadGs1Click();
    void btnTnvedRefClick();
    void btnSettingsClick();
    void btnSaveSettingsClick();
    void btnDefaultSettingsClick();
    void edTNVEDChange(int index);
    void cbTovarGtinChange(int index);
    void cbFilterChange(int index);
    void sgNKClick(int row);
    void sgNKDblClick(int row);
    void pmModerateClick();
    void pmSignClick();
    void pmDeleteRowClick();
    void btnClearTableClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::optional<catalogue::NkLink> link();
    void sendOne(int moderation);
    void sendAll(int moderation);
    void showTable();
    void setKind(const QString& kind);
    void signRows(const QList<int>& rows);
    void readSettings();
    void composeName();
    QList<int> selectedRows() const;

    Dialogs& m_dialogs;
    Clock& m_clock;
    CatalogueWindowLinks m_links;
    QVector<QStringList> m_rows;
    QString m_kind;
    QString m_apiKey;

    QTabWidget* pcMain = nullptr;
    QWidget* tsSettings = nullptr;
    QComboBox* cbTovarGtin = nullptr;
    QComboBox* acGtinBox = nullptr;
    QLineEdit* edGoodId = nullptr;
    QComboBox* edTNVED = nullptr;
    QComboBox* cbTipTNVed = nullptr;
    QComboBox* acOKPD = nullptr;
    QComboBox* cbAkciz = nullptr;
    QComboBox* cbAromat = nullptr;
    QLabel* lbAromat = nullptr;
    QComboBox* cbKodKat = nullptr;
    QLabel* lbVolume = nullptr;
    QLineEdit* edVolume = nullptr;
    QComboBox* cbEiVolume = nullptr;
    QLineEdit* edKol = nullptr;
    QComboBox* cbEiKol = nullptr;
    QLabel* lbNicotin = nullptr;
    QLineEdit* edNicotin = nullptr;
    QComboBox* ACcbBrand = nullptr;
    QPlainTextEdit* mmNK = nullptr;
    QCheckBox* cbSelfName = nullptr;
    QComboBox* ACcbCountry = nullptr;
    QLineEdit* edSGR = nullptr;
    QLineEdit* edDS = nullptr;
    QDateEdit* tDS = nullptr;
    QLineEdit* edSS = nullptr;
    QDateEdit* tSS = nullptr;
    QTableWidget* sgNabor = nullptr;
    QComboBox* ACcbVid = nullptr;
    QComboBox* AcCbBox = nullptr;
    QComboBox* ACcbStandart = nullptr;
    QComboBox* cbTnved_G = nullptr;
    QLineEdit* edFeedId = nullptr;
    QComboBox* cbListStatus = nullptr;
    QComboBox* cbFilter = nullptr;
    QTableWidget* sgNK = nullptr;
    QProgressBar* pbList = nullptr;
    QPlainTextEdit* mmErr = nullptr;
    QCheckBox* cbUseApiKey = nullptr;
    QLineEdit* edApiKey = nullptr;
    QDateEdit* dtStart = nullptr;
    QDateEdit* dtStop = nullptr;
    TOpisanieFRM* m_reference = nullptr;
};
