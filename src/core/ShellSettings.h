#pragma once
#include "core/IniSection.h"

// Sections the main window reads at start-up and the document tabs write back. Each getter
// reads the file afresh; absent keys give the defaults noted beside each getter.

// Section Application: the last folder of each open dialog, and the account e-mail.
class ApplicationSettings : public IniSection
{
public:
    static inline const QString kSection = QStringLiteral("Application");
    explicit ApplicationSettings(IniFile ini) : IniSection(std::move(ini), kSection) {}

    enum class Folder {
        CodeFiles,  // PathCIS
        Pdf,        // PathPDF
        Xlsx,       // PathReadXls
        Terminal,   // PathTSD
        FiscalFile, // PathCrpt
        EdoFiles,   // PathEDO
        Upd,        // PathUPD
        SetCodes,   // PathSet
        PackCodes,  // PathUpak
        PackTables, // PathSSCC (the packing tab's own aggregation tables)
        PackBooks,  // PathAgr (bulk aggregation workbooks)
    };
    QString folder(Folder f) const; // "" when none is remembered
    bool setFolder(Folder f, const QString& dir);
    QString email() const; // E-Mail, ""
    bool setEmail(const QString& v);
    // MaxPdfPages: PDF files with more pages are refused; 0 or less takes the default.
    int maxPdfPages(int defaultPages) const;
};

// Section Entering: the introduction tab.
class EnteringSettings : public IniSection
{
public:
    static inline const QString kSection = QStringLiteral("Entering");
    explicit EnteringSettings(IniFile ini) : IniSection(std::move(ini), kSection) {}

    int kind() const; // VidVvod, 0
    bool setKind(int index);
};

// Section Shipment: the shipment tab's last recipient and document number.
class ShipmentSettings : public IniSection
{
public:
    static inline const QString kSection = QStringLiteral("Shipment");
    explicit ShipmentSettings(IniFile ini) : IniSection(std::move(ini), kSection) {}

    QString recipient() const;      // Recipient, ""
    QString recipientInn() const;   // Recipient_INN, ""
    QString documentNumber() const; // NumberDok, "" (text as stored: it may not be a number)
    bool setRecipient(const QString& v);
    bool setRecipientInn(const QString& v);
    bool setDocumentNumber(const QString& v);
};

// Section RECEIPT: the withdrawal tab's last choices.
class ReceiptSettings : public IniSection
{
public:
    static inline const QString kSection = QStringLiteral("RECEIPT");
    explicit ReceiptSettings(IniFile ini) : IniSection(std::move(ini), kSection) {}

    // "0,00": zero with the Russian decimal separator.
    static QString zeroPrice();

    int reason() const;          // VidReceipt, 0
    int documentKind() const;    // VidDok, 0
    int country() const;         // Country, 0
    QString price() const;       // Price, zeroPrice()
    QString exporterInn() const; // INN_Cross, ""
    bool setReason(int index);
    bool setDocumentKind(int index);
    bool setCountry(int index);
    bool setPrice(const QString& v);
    bool setExporterInn(const QString& v);
};
