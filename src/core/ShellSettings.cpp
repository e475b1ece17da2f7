#include "core/ShellSettings.h"

#include <QLocale>

namespace {

const QString kEmail = QStringLiteral("E-Mail");
const QString kKind = QStringLiteral("VidVvod");
const QString kRecipient = QStringLiteral("Recipient");
const QString kRecipientInn = QStringLiteral("Recipient_INN");
const QString kNumber = QStringLiteral("NumberDok");
const QString kReason = QStringLiteral("VidReceipt");
const QString kDocumentKind = QStringLiteral("VidDok");
const QString kCountry = QStringLiteral("Country");
const QString kPrice = QStringLiteral("Price");
const QString kExporterInn = QStringLiteral("INN_Cross");

QString folderKey(ApplicationSettings::Folder f)
{
    switch (f) {
    case ApplicationSettings::Folder::CodeFiles:
        return QStringLiteral("PathCIS");
    case ApplicationSettings::Folder::Pdf:
        return QStringLiteral("PathPDF");
    case ApplicationSettings::Folder::Xlsx:
        return QStringLiteral("PathReadXls");
    case ApplicationSettings::Folder::Terminal:
        return QStringLiteral("PathTSD");
    case ApplicationSettings::Folder::FiscalFile:
        return QStringLiteral("PathCrpt");
    case ApplicationSettings::Folder::EdoFiles:
        return QStringLiteral("PathEDO");
    case ApplicationSettings::Folder::Upd:
        return QStringLiteral("PathUPD");
    case ApplicationSettings::Folder::SetCodes:
        return QStringLiteral("PathSet");
    case ApplicationSettings::Folder::PackCodes:
        return QStringLiteral("PathUpak");
    case ApplicationSettings::Folder::PackTables:
        return QStringLiteral("PathSSCC");
    case ApplicationSettings::Folder::PackBooks:
        return QStringLiteral("PathAgr");
    }
    return {};
}

} // namespace

QString ApplicationSettings::folder(Folder f) const
{
    return text(folderKey(f));
}
bool ApplicationSettings::setFolder(Folder f, const QString& dir)
{
    return setText(folderKey(f), dir);
}
int ApplicationSettings::maxPdfPages(int defaultPages) const
{
    const int n = integer(QStringLiteral("MaxPdfPages"), defaultPages);
    return n > 0 ? n : defaultPages;
}

QString ApplicationSettings::email() const
{
    return text(kEmail);
}
bool ApplicationSettings::setEmail(const QString& v)
{
    return setText(kEmail, v);
}

int EnteringSettings::kind() const
{
    return integer(kKind, 0);
}
bool EnteringSettings::setKind(int index)
{
    return setInteger(kKind, index);
}

QString ShipmentSettings::recipient() const
{
    return text(kRecipient);
}
QString ShipmentSettings::recipientInn() const
{
    return text(kRecipientInn);
}
QString ShipmentSettings::documentNumber() const
{
    return text(kNumber);
}
bool ShipmentSettings::setRecipient(const QString& v)
{
    return setText(kRecipient, v);
}
bool ShipmentSettings::setRecipientInn(const QString& v)
{
    return setText(kRecipientInn, v);
}
bool ShipmentSettings::setDocumentNumber(const QString& v)
{
    return setText(kNumber, v);
}

QString ReceiptSettings::zeroPrice()
{
    return QLatin1String("0") + QLocale(QLocale::Russian).decimalPoint() + QLatin1String("00");
}

int ReceiptSettings::reason() const
{
    return integer(kReason, 0);
}
int ReceiptSettings::documentKind() const
{
    return integer(kDocumentKind, 0);
}
int ReceiptSettings::country() const
{
    return integer(kCountry, 0);
}
QString ReceiptSettings::price() const
{
    return text(kPrice, zeroPrice());
}
QString ReceiptSettings::exporterInn() const
{
    return text(kExporterInn);
}
bool ReceiptSettings::setReason(int index)
{
    return setInteger(kReason, index);
}
bool ReceiptSettings::setDocumentKind(int index)
{
    return setInteger(kDocumentKind, index);
}
bool ReceiptSettings::setCountry(int index)
{
    return setInteger(kCountry, index);
}
bool ReceiptSettings::setPrice(const QString& v)
{
    return setText(kPrice, v);
}
bool ReceiptSettings::setExporterInn(const QString& v)
{
    return setText(kExporterInn, v);
}
