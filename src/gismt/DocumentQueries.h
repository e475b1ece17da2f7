#pragma once
#include "net/Transport.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace gismt {

using namespace net;

class GisSession;

// The registry kinds of the list cbTipDoc: 0 every document, 1/28/29 cash receipts (all,
// sale, return), 2..27 one document type each.
constexpr int kRegistryKindCount = 30;
QStringList registryKindCaptions();
bool isReceiptKind(int kind);
// The documentType filters of a kind: the base code, then its _XML and _CSV forms.
QStringList kindDocumentTypes(int kind);

// "dd.mm.yyyy  hh:mm" in local time of an ISO 8601 moment (or epoch milliseconds),
// "Не известно" when it cannot be read.
QString registryDateTime(const QString& value);

// One page of the document registry.
QString docListUrl(const QString& gismtBase, const QDate& from, const QDate& to, const QString& group,
                   int kind);
// The end of the receipt period: the end of that day, or now (UTC) when it is today.
QString receiptPeriodEnd(const QDate& to, const QDateTime& now);
QByteArray receiptSearchBody(const QDate& from, const QDate& to, const QDateTime& now, const QString& group,
                             int kind, const QString& pageToken);

QStringList documentCaptions();
QStringList receiptCaptions();

// What one answer of the registry gave: rows for the table or the messages to show.
struct RegistryPage
{
    enum class Result { NoAnswer, Failed, Unreadable, Empty, Rows };
    Result result = Result::NoAnswer;
    QList<QStringList> rows;
    QString nextPageToken;
    QStringList messages; // in the order they are shown; a second one only when it differs
};
// firstNumber: the running number of the first row.
RegistryPage readDocumentList(const ApiResult& answer, const QDate& from, const QDate& to);
RegistryPage readReceiptPage(const ApiResult& answer, int firstNumber, const QDate& from, const QDate& to);

ApiResult requestDocumentList(GisSession& session, const QDate& from, const QDate& to, int kind);
ApiResult requestReceiptPage(GisSession& session, const QDate& from, const QDate& to, int kind,
                             const QString& pageToken);

// The balance of the participant's personal account.
int numericProductGroup(const QString& code); // tobacco 3, otp 12, ncp 16
struct Balance
{
    enum class Result { NoAnswer, Failed, Read };
    Result result = Result::NoAnswer;
    QString contractId;
    QString text;          // "Баланс: 123.45 руб." or "Баланс: 0,00 руб."
    bool positive = false; // green when true, red otherwise
    QString error;         // for lbErr
};
// Kopecks as text -> roubles with a point before the last two digits.
QString kopecksToRoubles(const QString& kopecks);
Balance readBalance(const ApiResult& answer);
ApiResult requestBalance(GisSession& session);

// The invoice for topping up the account: members contractId, sendto, amount, as typed.
QByteArray topUpBody(const QString& contractId, const QString& sendTo, const QString& amount);
ApiResult requestTopUp(GisSession& session, const QByteArray& body);

} // namespace gismt
