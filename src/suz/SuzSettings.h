#pragma once
#include "core/IniSection.h"

namespace suz {

// Section Application: where downloaded code files go and the order-line file folders.
class SuzFileSettings : public IniSection
{
public:
    static inline const QString kSection = QStringLiteral("Application");
    explicit SuzFileSettings(IniFile ini) : IniSection(std::move(ini), kSection) {}

    bool askFolder() const { return flag(QStringLiteral("Suz_myDir")); }     // save dialog for the folder
    bool ownFolder() const { return flag(QStringLiteral("Suz_myFolder")); }  // a sub-folder per download
    bool folderName() const { return flag(QStringLiteral("Suz_fileName")); } // participant name in it
    bool folderInn() const { return flag(QStringLiteral("Suz_fileInn")); }   // INN in it
    bool folderDate() const { return flag(QStringLiteral("Suz_fileDate")); } // today in it
    bool orderDialogs() const { return flag(QStringLiteral("Suz_dialog")); } // order creation questions
    bool datePrefix() const
    {
        return flag(QStringLiteral("File_DateTime"));
    } // file names start with the time
    QString initialDir() const { return text(QStringLiteral("Suz_initialDir")); }
    QString textOrderDir() const { return text(QStringLiteral("PathZakaz")); }
    QString sheetOrderDir() const { return text(QStringLiteral("PathSuz")); }

    bool setAskFolder(bool v) { return setFlag(QStringLiteral("Suz_myDir"), v); }
    bool setOwnFolder(bool v) { return setFlag(QStringLiteral("Suz_myFolder"), v); }
    bool setFolderName(bool v) { return setFlag(QStringLiteral("Suz_fileName"), v); }
    bool setFolderInn(bool v) { return setFlag(QStringLiteral("Suz_fileInn"), v); }
    bool setFolderDate(bool v) { return setFlag(QStringLiteral("Suz_fileDate"), v); }
    bool setOrderDialogs(bool v) { return setFlag(QStringLiteral("Suz_dialog"), v); }
    bool setDatePrefix(bool v) { return setFlag(QStringLiteral("File_DateTime"), v); }
    bool setInitialDir(const QString& v) { return setText(QStringLiteral("Suz_initialDir"), v); }
    bool setTextOrderDir(const QString& v) { return setText(QStringLiteral("PathZakaz"), v); }
    bool setSheetOrderDir(const QString& v) { return setText(QStringLiteral("PathSuz"), v); }
};

// Section SUZ: the renaming of downloaded orders. Kept, not used.
class SuzRenameSettings : public IniSection
{
public:
    static inline const QString kSection = QStringLiteral("SUZ");
    explicit SuzRenameSettings(IniFile ini) : IniSection(std::move(ini), kSection) {}

    bool rename() const { return flag(QStringLiteral("NewNameFile")); }
    bool name() const { return flag(QStringLiteral("Name_File")); }
    bool pack() const { return flag(QStringLiteral("P_one")); }
    bool weight() const { return flag(QStringLiteral("P_two")); }
    bool fat() const { return flag(QStringLiteral("P_tree")); }
    bool setAll(bool rename, bool name, bool pack, bool weight, bool fat);
    bool erase();
};

// The participant's section: the SUZ connection (the client token itself lives in the secret
// store) and the defaults of the order requisites.
class SuzParticipantSettings : public IniSection
{
public:
    SuzParticipantSettings(IniFile ini, const QString& inn) : IniSection(std::move(ini), inn) {}

    QString omsId() const { return text(QStringLiteral("OMS_ID")); }
    QString idConnect() const { return text(QStringLiteral("IdConnect")); }
    bool setOmsId(const QString& v) { return setText(QStringLiteral("OMS_ID"), v); }
    bool setIdConnect(const QString& v) { return setText(QStringLiteral("IdConnect"), v); }
    bool setTokDate(const QString& v) { return setText(QStringLiteral("TokDate"), v); }

    QString factoryId() const { return text(QStringLiteral("Id_Adres"), QStringLiteral("TK-33")); }
    QString country() const { return text(QStringLiteral("Country"), QStringLiteral("Россия")); }
    QString productCode() const { return text(QStringLiteral("MyKod"), QStringLiteral("1")); }
    QString description() const { return text(QStringLiteral("MyOpisan")); }
    int paymentType() const { return integer(QStringLiteral("PaymentType")); }
    QString mrp() const { return text(QStringLiteral("Mrp")); }
    bool setFactoryId(const QString& v) { return setText(QStringLiteral("Id_Adres"), v); }
    bool setCountry(const QString& v) { return setText(QStringLiteral("Country"), v); }
    bool setProductCode(const QString& v) { return setText(QStringLiteral("MyKod"), v); }
    bool setDescription(const QString& v) { return setText(QStringLiteral("MyOpisan"), v); }
    bool setPaymentType(int v) { return setInteger(QStringLiteral("PaymentType"), v); }
    bool setMrp(const QString& v) { return setText(QStringLiteral("Mrp"), v); }
};

} // namespace suz
