#pragma once
#include "edo/EdoDocument.h"
#include "edo/EdoExchange.h"

#include <QDialog>

#include <functional>

class CodeTable;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

// "Просмотр документа": an incoming EDO Lite document or a UPD file, its parties, lines and
// codes; signing (the buyer's acceptance), the printable form, downloads and the code check.
class Tfrm_EDO : public QDialog
{
    Q_OBJECT
public:
    Tfrm_EDO(gismt::GisSession& session, CodeTable& table, QWidget* parent = nullptr);

    // An incoming document of the journal: its content fetched and shown.
    void showIncoming(const edo::IncomingDocument& document);
    // A UPD given as text or read from a file: no signing and no downloads.
    void showText(const QByteArray& bytes);
    void showText(const QString& text);

    const edo::ViewDocument& document() const { return m_doc; }

    void signDocument();  // "Подписать"
    void viewPrintable(); // "Просмотреть"
    void saveDocument();  // "Сохранить" with the chosen type
    void checkCodes();    // "Сверка кодов" with "Документ" / "Позиция"

    std::function<bool(Signatory& signer)> askSigner; // unset: TSignForm
    std::function<QString()> organisation;            // the main window's company name
    std::function<void(const QString& path)> openPdf; // unset: the system's viewer
    // Codes went into the code table: the main window refreshes, this window and the GIS MT
    // window close.
    std::function<void()> codesTransferred;

private:
    void build();
    void fill(const edo::ViewDocument& doc);
    void showWithoutId(const edo::ViewDocument& doc);
    void clearView();

    gismt::GisSession& m_session;
    CodeTable& m_table;
    edo::IncomingDocument m_incoming;
    edo::ViewDocument m_doc;
    QLabel* lbCaption = nullptr;
    QLabel* lbCurrency = nullptr;
    QLabel* lbSeller = nullptr;
    QLabel* lbSellerInn = nullptr;
    QLabel* lbSellerAddress = nullptr;
    QLabel* lbBuyer = nullptr;
    QLabel* lbBuyerInn = nullptr;
    QLabel* lbBuyerAddress = nullptr;
    QTableWidget* sgEDO = nullptr;
    QLabel* lbTotal = nullptr;
    QGroupBox* pSign = nullptr;
    QGroupBox* pSave = nullptr;
    QGroupBox* pCodes = nullptr;
    QComboBox* cbSaveType = nullptr;
    QRadioButton* rbDocument = nullptr;
    QRadioButton* rbLine = nullptr;
};
