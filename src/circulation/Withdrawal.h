#pragma once
#include "core/IniFile.h"
#include "net/Transport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace gismt {
class GisSession;
}

// The withdrawal from circulation (LK_RECEIPT): reasons with their document kinds, checks,
// body, and the participant's places of activity in GIS MT (mods/list, mods/add).
namespace circulation {

QStringList withdrawalReasons(); // the 12 captions of cbPrichina
QString withdrawalAction(int reason);
QStringList withdrawalKinds(int reason);
bool withdrawalKindFixed(int reason);
QString withdrawalDocumentType(int reason, int kind); // RECEIPT, ..., OTHER; empty when none
bool kindIsOther(int reason, int kind);               // the kind "Прочее"
bool reasonNeedsPlace(int reason);                    // all but the two state contract reasons
bool reasonNeedsNumber(int reason);                   // all but 7, 8 and 9
QStringList withdrawalCountries(); // "Беларусь", "Киргизия", "Казахстан", "Армения"

// The price field: what leaving it shows (two decimals with the Russian separator, "0,00" when
// unreadable) and the kopecks sent ("12,5" -> "1250").
QString priceShown(const QString& typed);
QString priceKopecks(const QString& text);

struct WithdrawalItem
{
    QString code;
    QString columnPrice; // the row's "МРЦ" cell, empty when none
};

struct WithdrawalFields
{
    QString inn;
    int reason = 0;
    int kind = 0;
    QString docNumber;
    QString docDate; // dd.mm.yyyy
    QString docName;
    QString actionDate;  // dd.mm.yyyy
    QString description; // "ID контракта" or "Описание причин"
    int country = 0;
    QString exporterInn;
    QString buyerInn;
    QString price;
    bool priceFromColumn = false;
    QString fias;
    QString kpp;
    QString address;
};

// Checks 2-6 of the send, as the message; focus names the field.
QString withdrawalProblem(const WithdrawalFields& f, QString* focus = nullptr);
// The place-of-activity question, empty when the place is complete (or not needed).
QString placeQuestion(const WithdrawalFields& f);

QByteArray receiptBody(const WithdrawalFields& f, const QList<WithdrawalItem>& items);

// The places of activity registered in GIS MT (mods/list).
struct GisPlaces
{
    QStringList fias, addresses, kpp;
    bool empty() const { return fias.isEmpty(); }
};
struct GisPlacesAnswer
{
    enum class Result { NoAnswer, Failed, Empty, Read } result = Result::NoAnswer;
    GisPlaces places;
    QString message; // for NoAnswer and Failed
};
GisPlacesAnswer readGisPlaces(const net::ApiResult& answer);
net::ApiResult requestGisPlaces(gismt::GisSession& session);
inline const QString kGisPlacesTitle = QStringLiteral("Запрос мест осуществления деятельности (МОД)");
inline const QString kNoGisPlacesQuestion =
    QStringLiteral("ОШИБКА!   Места осуществления деятельности не найдены\r\nДобавьте их в профиле личного "
                   "кабинете честного знака\r\n\r\nДобавить МОД из программы?");

// Registration of a place (mods/add).
QByteArray addPlaceBody(const QString& group, const QString& kpp, bool withKpp, const QString& fias);
struct AddedPlace
{
    bool added = false;
    QString message; // the error to show when not added
};
AddedPlace readAddedPlace(const net::ApiResult& answer);
net::ApiResult requestAddPlace(gismt::GisSession& session, const QByteArray& body);
// The checks of "Добавить МОД"; empty when they pass.
QString addPlaceProblem(const QString& fias, const QString& kpp, bool withKpp);

// The FIAS identifier of an address from the suggestion service (answer as XML); the message
// of a failed lookup in *error.
QString fiasOfAddressAnswer(const net::ApiResult& answer, QString* error);

// "Отправить в ГИС МТ" of the withdrawal tab. askPlaces runs the places request of the tab and
// returns the places now listed and the field's value after it.
struct WithdrawalSent
{
    QString refusal;
    QString focus;
    bool cancelled = false;
    bool handedOver = false; // the remembered values are written from here on
    bool created = false;
    QString id;
    QString docStatus;
};
// After the hand-over: RECEIPT/VidReceipt, VidDok, Price, for reason 9 INN_Cross and Country,
// and the non-empty place values under the participant INN for the product group code.
void rememberWithdrawal(IniFile ini, const WithdrawalFields& f, const QString& groupCode);

WithdrawalSent sendWithdrawal(gismt::GisSession& session, const WithdrawalFields& f,
                              const QList<WithdrawalItem>& items,
                              const std::function<GisPlaces(QString* fieldAfter)>& askPlaces);

} // namespace circulation
