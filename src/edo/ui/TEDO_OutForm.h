#pragma once
#include "edo/EdoDocument.h"
#include "edo/UpdFlow.h"

#include <QDialog>

#include <functional>

class CodeTable;
class Dialogs;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
namespace gismt {
class GisSession;
}

// "УПД на отгрузку по ЭДО": the outgoing UPD gathered from the code table. A new document is
// built by newDocument(); the fields are the document, document() reads them back. A document
// already in EDO Lite is shown by showSent(): read-only unless it is still a draft.
class TEDO_OutForm : public QDialog
{
    Q_OBJECT
public:
    TEDO_OutForm(Dialogs& dialogs, QString programDir, QWidget* parent = nullptr);

    // What the window asks of the rest of the program.
    std::function<edo::UpdServices()> services;
    std::function<QString()> participantInn;
    // "Редактировать" of a line: the GTIN description window, shown until it is closed.
    std::function<void(const QString& gtin)> editGtin;
    // The signer dialog; fills doc.signer. Returns 1 sign, 2 draft, 0 cancel. Unset: TSignForm.
    std::function<int(edo::UpdDocument& doc)> askSigner;
    // "Подписать и отправить": the built file handed to the EDO Lite exchange.
    std::function<void(TEDO_OutForm& form, const edo::UpdFile& file, bool draft)> sendToEdo;

    // The EDO Lite exchange of a sent document and the code table "Просмотр кодов" fills.
    gismt::GisSession* edoSession = nullptr;
    CodeTable* codeTable = nullptr;
    // The document's codes are in the code table now.
    std::function<void()> codesLoaded;
    // Opens the saved printable form; unset: the system's viewer.
    std::function<void(const QString& path)> openPdf;

    // Steps 2 and 3 of "Создать УПД для отгрузки": lines from the table, requisites, names.
    void newDocument(CodeTable& table, const edo::ShipmentFields& fields);

    edo::UpdDocument document() const;
    void setDocument(const edo::UpdDocument& doc);
    // The EDO id of the document once it is uploaded (empty for a new one), with its status
    // when it changed: a signed and sent document is no longer a draft and locks the window.
    void setEdoId(const QString& id, const QString& status = QString());
    QString edoId() const { return m_edoId; }
    QString edoStatus() const { return m_status; }
    // A document of the outgoing journal: its content fetched from EDO Lite and shown. False
    // (the message shown) when it could not be fetched.
    bool showSent(const QString& id, const QString& status);
    QString iniPath() const;

    // Commands.
    void btnSaveXmlClick(); // "Сохранить черновик в xml"
    void btnSendClick();    // "Подписать и отправить"
    void btnEditClick();    // bulk edit
    void bbInfoSellerClick();
    void bbInfoClientClick();
    void btnEdoSellerClick();
    void btnEdoClientClick();
    void editLineClick(int row); // popup "Редактировать"
    bool openPriceFile();
    void saveTemplate();
    void btnViewCodesClick(); // "Просмотр кодов"
    void btnViewPdfClick();   // "Просмотр pdf"

private:
    struct PartyEdits
    {
        QLineEdit *inn, *kpp, *name, *ogrn, *edo, *address;
        QCheckBox* asLine;
        QLineEdit *index, *regionCode, *region, *district, *city, *settlement, *street, *house, *block, *flat,
            *country, *surname, *firstName, *patronymic;
        QLabel *status, *geo;
        QPushButton *info, *edoButton;
    };
    QWidget* makeParty(PartyEdits& e, bool seller);
    void loadParty(const PartyEdits& e, const edo::Party& p);
    edo::Party readParty(const PartyEdits& e) const;
    void showStatus(QLabel* label, const QString& status);
    void showLines();
    void showTotals();
    void lineEdited(int row, int col);
    void fillTurnovers();
    void focusField(edo::Field f);
    // Validation, numbering, the signer and the build shared by save and send; false when stopped.
    bool prepareBuild(edo::UpdDocument& doc, int* choice, bool sending);
    edo::UpdServices servicesNow() const;
    // What a sent document allows: fields, commands and panels by its EDO id and status.
    QWidget* makeSentPanel();
    void applyMode();
    bool locked() const; // sent and no longer a draft
    void signDraft();
    QString moneyText(qint64 kopecks) const;

    Dialogs& m_dialogs;
    QString m_programDir;
    QVector<edo::UpdLine> m_lines;
    QString m_edoId;
    QString m_status = QStringLiteral("Черновик");
    bool m_filling = false;
    QList<edo::CodeEntry> m_sentCodes; // of the sent document shown

    PartyEdits m_seller{};
    PartyEdits m_buyer{};
    QLineEdit* edNamberSF;
    QDateEdit* dpDateSF;
    QComboBox* cbVidDoc;
    QComboBox* cbOborot;
    QComboBox* cbFormatSF;
    QLineEdit* edNamedok;
    QLineEdit* edNamberdok;
    QDateEdit* dtpDateDok;
    QComboBox* cbReasonVib;
    QLineEdit* edPost;
    QLineEdit* edSurnameP;
    QLineEdit* edNameP;
    QLineEdit* edPatronymicP;
    QTableWidget* sgEDO;
    QLabel* lbSum;
    QLabel* lbSumNds;
    QLabel* lbSumNoNds;
    QLabel* lbPositions;
    QLabel* lbCodes;
    QPushButton* btnSend;
    QPushButton* btnEdit;
    QPushButton* btnViewCodes;
    QPushButton* btnViewPdf;
    QWidget* pError;
    QLabel* lbErrorText;
    QLabel* lbErrorHelp;
};
