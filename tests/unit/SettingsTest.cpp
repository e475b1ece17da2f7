#include "core/SessionSettings.h"
#include "core/ShellSettings.h"
#include "signature/CryptoSettings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kInn = QStringLiteral("7707083893");

// One key of a typed section: where it lives in the file, its default, and how the class
// reads and writes it (as text, so integers and flags share the table). A key that is only
// written has no reader.
struct KeyCase
{
    const char* name;
    QString section;
    QString key;
    QString def;
    QString value;
    std::function<QString(const IniFile&)> read;
    std::function<bool(IniFile&, const QString&)> write;
};

template <class S> auto reader(QString (S::*get)() const)
{
    return [get](const IniFile& ini) { return (S(ini).*get)(); };
}
template <class S> auto intReader(int (S::*get)() const)
{
    return [get](const IniFile& ini) { return QString::number((S(ini).*get)()); };
}
template <class S> auto intWriter(bool (S::*set)(int))
{
    return [set](IniFile& ini, const QString& v) {
        S s(ini);
        return (s.*set)(v.toInt());
    };
}
KeyCase folderCase(const char* name, const char* key, ApplicationSettings::Folder f)
{
    return KeyCase{name,
                   QStringLiteral("Application"),
                   key,
                   "",
                   QStringLiteral("C:\\Коды"),
                   [f](const IniFile& ini) { return ApplicationSettings(ini).folder(f); },
                   [f](IniFile& ini, const QString& v) { return ApplicationSettings(ini).setFolder(f, v); }};
}
template <class S> auto writer(bool (S::*set)(const QString&))
{
    return [set](IniFile& ini, const QString& v) {
        S s(ini);
        return (s.*set)(v);
    };
}
auto participantReader(QString (ParticipantSettings::*get)() const)
{
    return [get](const IniFile& ini) { return (ParticipantSettings(ini, kInn).*get)(); };
}
auto participantWriter(bool (ParticipantSettings::*set)(const QString&))
{
    return [set](IniFile& ini, const QString& v) {
        ParticipantSettings s(ini, kInn);
        return (s.*set)(v);
    };
}

std::vector<KeyCase> keyCases()
{
    const QString ovner = QStringLiteral("Ovner"), crpt = QStringLiteral("CRPT");
    const QString app = QStringLiteral("Application"), receipt = QStringLiteral("RECEIPT");
    using Folder = ApplicationSettings::Folder;
    return {
        {"Ovner/INN", ovner, "INN", "", kInn, reader(&OwnerSettings::inn), writer(&OwnerSettings::setInn)},
        {"Ovner/User", ovner, "User", "", QStringLiteral("ООО \"Ромашка\""), reader(&OwnerSettings::user),
         writer(&OwnerSettings::setUser)},
        {"Ovner/Person", ovner, "Person", "", QStringLiteral("Иванов Иван"), reader(&OwnerSettings::person),
         writer(&OwnerSettings::setPerson)},
        {"CRPT/TG", crpt, "TG", "0", "2",
         [](const IniFile& ini) { return QString::number(CrptSettings(ini).productGroup()); },
         [](IniFile& ini, const QString& v) { return CrptSettings(ini).setProductGroup(v.toInt()); }},
        {"CRPT/TokenDate", crpt, "TokenDate", "", "01.02.2026 10:20:00", reader(&CrptSettings::tokenDate),
         writer(&CrptSettings::setTokenDate)},
        {"CRPT/ThumbPrint", crpt, "ThumbPrint", "", "a1b2c3", reader(&CrptSettings::thumbprint),
         writer(&CrptSettings::setThumbprint)},
        {"CRPT/MCHdINN", crpt, "MCHdINN", "", "500100732259", reader(&CrptSettings::proxyInn),
         writer(&CrptSettings::setProxyInn)},
        {"CRPT/TokenCRPT", crpt, "TokenCRPT", "", "", nullptr, writer(&CrptSettings::setToken)},
        {"INN/short_name", kInn, "short_name", "", QStringLiteral("Ромашка"),
         participantReader(&ParticipantSettings::shortName),
         participantWriter(&ParticipantSettings::setShortName)},
        {"INN/Person", kInn, "Person", "", QStringLiteral("Петров"),
         participantReader(&ParticipantSettings::person), participantWriter(&ParticipantSettings::setPerson)},
        {"INN/Post", kInn, "Post", "", QStringLiteral("Директор"),
         participantReader(&ParticipantSettings::post), participantWriter(&ParticipantSettings::setPost)},
        {"INN/OMS_ID", kInn, "OMS_ID", "", "oms-1", participantReader(&ParticipantSettings::omsId), nullptr},
        {"INN/IdConnect", kInn, "IdConnect", "", "conn-1", participantReader(&ParticipantSettings::idConnect),
         nullptr},
        {"INN/EDO_ID", kInn, "EDO_ID", "", "2LT-1", participantReader(&ParticipantSettings::edoId), nullptr},
        {"INN/ogrn", kInn, "ogrn", "", "304500116000157", nullptr,
         participantWriter(&ParticipantSettings::setOgrn)},
        {"INN/TokDate", kInn, "TokDate", "", "01.02.2026 10:20:00", nullptr,
         participantWriter(&ParticipantSettings::setSuzTokenDate)},
        folderCase("Application/PathCIS", "PathCIS", Folder::CodeFiles),
        folderCase("Application/PathPDF", "PathPDF", Folder::Pdf),
        folderCase("Application/PathReadXls", "PathReadXls", Folder::Xlsx),
        folderCase("Application/PathTSD", "PathTSD", Folder::Terminal),
        folderCase("Application/PathCrpt", "PathCrpt", Folder::FiscalFile),
        {"Application/E-Mail", app, "E-Mail", "", "buh@example.ru", reader(&ApplicationSettings::email),
         writer(&ApplicationSettings::setEmail)},
        {"Entering/VidVvod", "Entering", "VidVvod", "0", "3", intReader(&EnteringSettings::kind),
         intWriter(&EnteringSettings::setKind)},
        {"Shipment/Recipient", "Shipment", "Recipient", "", QStringLiteral("ООО Покупатель"),
         reader(&ShipmentSettings::recipient), writer(&ShipmentSettings::setRecipient)},
        {"Shipment/Recipient_INN", "Shipment", "Recipient_INN", "", kInn,
         reader(&ShipmentSettings::recipientInn), writer(&ShipmentSettings::setRecipientInn)},
        {"Shipment/NumberDok", "Shipment", "NumberDok", "", "17", reader(&ShipmentSettings::documentNumber),
         writer(&ShipmentSettings::setDocumentNumber)},
        {"RECEIPT/VidReceipt", receipt, "VidReceipt", "0", "4", intReader(&ReceiptSettings::reason),
         intWriter(&ReceiptSettings::setReason)},
        {"RECEIPT/VidDok", receipt, "VidDok", "0", "2", intReader(&ReceiptSettings::documentKind),
         intWriter(&ReceiptSettings::setDocumentKind)},
        {"RECEIPT/Country", receipt, "Country", "0", "3", intReader(&ReceiptSettings::country),
         intWriter(&ReceiptSettings::setCountry)},
        {"RECEIPT/Price", receipt, "Price", QStringLiteral("0,00"), "12,50", reader(&ReceiptSettings::price),
         writer(&ReceiptSettings::setPrice)},
        {"RECEIPT/INN_Cross", receipt, "INN_Cross", "", "123456789", reader(&ReceiptSettings::exporterInn),
         writer(&ReceiptSettings::setExporterInn)},
        {"Crypto/CertDir", "Crypto", "CertDir", "", "keys/my", reader(&CryptoSettings::certDir),
         writer(&CryptoSettings::setCertDir)},
    };
}

} // namespace

// Every key reads its default from an empty file, and what the class writes lands under the
// section and key the file format names (case as written), and reads back through the class.
TEST(Settings, EachKeyDefaultsAndRoundTrips)
{
    for (const KeyCase& c : keyCases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("Tarvenkol.ini");
        IniFile ini(path);
        if (c.read) {
            EXPECT_EQ(c.read(ini), c.def);
        }
        if (c.write) {
            ASSERT_TRUE(c.write(ini, c.value));
            EXPECT_TRUE(ini.keys(c.section).contains(c.key));
            EXPECT_EQ(ini.readString(c.section, c.key, QStringLiteral("<absent>")), c.value);
        } else {
            ASSERT_TRUE(ini.writeString(c.section, c.key, c.value));
        }
        if (c.read) {
            EXPECT_EQ(c.read(ini), c.value);
        }
    }
}

// The token and its date go from the file on forgetting; the SUZ client token too.
TEST(Settings, RemovedKeysLeaveTheFile)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("Tarvenkol.ini"));
    ini.writeString("CRPT", "TokenCRPT", "secret");
    ini.writeString("CRPT", "TokenDate", "01.02.2026 10:20:00");
    ini.writeString(kInn, "Token", "secret");
    CrptSettings crpt(ini);
    EXPECT_TRUE(crpt.removeToken());
    EXPECT_TRUE(crpt.removeTokenDate());
    ParticipantSettings participant(ini, kInn);
    EXPECT_TRUE(participant.removeSuzToken());
    EXPECT_TRUE(ini.keys("CRPT").isEmpty());
    EXPECT_TRUE(ini.keys(kInn).isEmpty());
}
