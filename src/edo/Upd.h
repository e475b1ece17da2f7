#pragma once
// The outgoing UPD as the window "УПД на отгрузку по ЭДО" gathers it: header, seller and buyer
// requisites, goods lines with their marking codes, the signer.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

namespace edo {

// Seller or buyer; the same keys of the counterparty's section of Tarvenkol.ini.
struct Party
{
    QString inn;
    QString kpp;
    QString name;
    QString ogrn; // seller only
    QString edoId;
    QString addressLine;
    bool addressAsLine = false;
    QString index, regionCode, region, district, city, settlement, street, house, block, flat;
    QString country = QStringLiteral("РОССИЯ");
    QString surname, firstName, patronymic;
    QString status; // company state from the suggestion service ("LIQUIDATED", ...)
    QString geo;    // "lat,lon"

    bool entrepreneur() const { return inn.trimmed().size() == 12; }
    // Street and house both empty: the address is not complete enough for its parts.
    bool partsMissing() const { return street.trimmed().isEmpty() && house.trimmed().isEmpty(); }
};

struct Signer
{
    QString post;
    QString surname;
    QString name;
    QString patronymic;
};

// One goods line (a row of sgEDO).
struct UpdLine
{
    QString key; // GTIN, or the SSCC of a transport-pack code
    QString name;
    qint64 quantity = 0; // thousandths; 0 with quantityEmpty for "no quantity"
    bool quantityEmpty = false;
    QString unit = QStringLiteral("шт");
    qint64 price = 0; // kopecks, without VAT
    qint64 cost = 0;  // price × quantity
    QString rate = QStringLiteral("без НДС");
    qint64 vat = 0;
    qint64 total = 0;
    QString codeCount = QStringLiteral("1"); // hidden column 10
    QString packType;                        // hidden column 11: "UNIT" or "GROUP"
    QStringList codes;                       // the line's marking codes, in code-table order
};

inline const QStringList kRates = {QStringLiteral("без НДС"), QStringLiteral("0%"),  QStringLiteral("5%"),
                                   QStringLiteral("7%"),      QStringLiteral("10%"), QStringLiteral("22%")};
// The percentage of a rate text; 0 for "без НДС", "0%" and anything unknown.
int ratePercent(const QString& rate);

// Line recalculation: cost := price × quantity, VAT by the rate, amount with VAT := cost + VAT.
void recalc(UpdLine& line);

enum class DocKind { InvoiceAndPrimary = 0, Primary = 1 }; // "СЧФДОП", "ДОП"
inline const QStringList kKindCaptions = {QStringLiteral("Счет-фактура и первичный документ"),
                                          QStringLiteral("Первичный документ")};
inline const QStringList kWithdrawalCaptions = {
    QStringLiteral(" "), QStringLiteral("1 - Использование для собственных нужд"),
    QStringLiteral("2 - Безвозмездная передача"),
    QStringLiteral("3 - Использование для производственных целей"),
    QStringLiteral("4 - Продажа по государственному контракту")};
// The turnover list of a format ("5.03" or "5.01").
QStringList turnoverList(const QString& format);

struct UpdHeader
{
    QString number;
    QDate date;
    DocKind kind = DocKind::InvoiceAndPrimary;
    QString turnover; // text of the chosen entry, empty for none
    QString format = QStringLiteral("5.03");
    QString basisName = QStringLiteral("Договор");
    QString basisNumber;
    QDate basisDate;
    int withdrawal = 0; // 0 none, 1..4
};

struct UpdDocument
{
    UpdHeader header;
    Party seller;
    Party buyer;
    Signer signer;
    QVector<UpdLine> lines;
    QString edoId; // empty for a new document
    QString edoStatus = QStringLiteral("Черновик");

    qint64 totalCost() const;
    qint64 totalVat() const;
    qint64 totalWithVat() const;
    int codeCount() const; // the marking codes listed under the lines
};

// The buyer INN of the marketplace whose EDO id is fixed.
inline const QString kMarketplaceInn = QStringLiteral("7704217370");
inline const QString kMarketplaceEdoId = QStringLiteral("2BM-7704217370-774301001-201407110916237240124");

// Unit of measure: code (both formats) and name (5.03) by the unit text.
struct UnitCode
{
    QString code;
    QString name;
};
UnitCode unitCode(const QString& unitText);
// The unit text of a line read back from its code ("шт" for any code outside the table).
QString unitText(const QString& code);

// NaimRegion of format 5.03 by the numeric region code; empty outside the table.
QString regionName(int code);

} // namespace edo
