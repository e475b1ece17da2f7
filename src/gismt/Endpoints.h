#pragma once
// Every request path the GIS MT exchanges use, relative to an endpoint base of Hosts (the caller
// picks gismt or gismtAlt and adds the query). Identifiers that come from answers or entries
// are encoded here, so each stays one path segment.
#include "net/HttpTexts.h"

#include <QString>

namespace gismt::endpoint {

// ---- Sign-in
// The challenge and the exchange of the silent sign-in (and of the SUZ client token).
inline const QString kAuthKey = QStringLiteral("/api/v3/true-api/auth/key");
inline const QString kSimpleSignIn = QStringLiteral("/api/v3/true-api/auth/simpleSignIn");
// The challenge and the exchange of the interactive setup.
inline const QString kCertKey = QStringLiteral("/api/v3/auth/cert/key");
inline const QString kCertSignIn = QStringLiteral("/api/v3/auth/cert/");
// The SUZ client token of a connection id.
inline QString suzSignIn(const QString& connectionId)
{
    return kSimpleSignIn + QLatin1Char('/') + net::percentEncode(connectionId);
}

// ---- Codes
inline const QString kCisesInfo = QStringLiteral("/api/v3/true-api/cises/info");
// The history of a code; the code goes in as the caller has prepared it for the query.
inline QString cisesHistory(const QString& cisQuery)
{
    return QStringLiteral("/api/v3/true-api/cises/history?cis=") + cisQuery;
}
inline const QString kCisesSearch = QStringLiteral("/api/v4/true-api/cises/search");
inline const QString kCisList = QStringLiteral("/api/v3/facade/cis/cis_list");

// ---- Documents and receipts
inline QString docInfo(const QString& id)
{
    return QStringLiteral("/api/v4/true-api/doc/") + net::percentEncode(id) + QStringLiteral("/info");
}
inline QString receiptInfo(const QString& id)
{
    return QStringLiteral("/api/v4/true-api/receipt/") + net::percentEncode(id) + QStringLiteral("/info");
}
inline const QString kDocList = QStringLiteral("/api/v4/true-api/doc/list");
inline const QString kFacadeDocList = QStringLiteral("/api/v3/facade/doc/listV2");
inline const QString kDocumentCreate = QStringLiteral("/api/v3/true-api/lk/documents/create");
inline const QString kReceiptSearch = QStringLiteral("/api/v3/true-api/receipt/search");

// ---- Balance
inline const QString kBalance = QStringLiteral("/api/v3/true-api/elk/product-groups/balance");
inline const QString kTopUp = QStringLiteral("/api/v3/true-api/elk/crm-api/prequests");

// ---- Export tasks
inline const QString kDispenserTasks = QStringLiteral("/api/v3/true-api/dispenser/tasks");
inline const QString kDispenserResults = QStringLiteral("/api/v3/true-api/dispenser/results");
inline QString dispenserFile(const QString& id)
{
    return kDispenserResults + QLatin1Char('/') + net::percentEncode(id) + QStringLiteral("/file");
}

// ---- Outside services the GIS MT window asks
// GS1 RUS product card (on the NK host).
inline const QString kNkProduct = QStringLiteral("/v3/product");
// DaData party by INN and address suggestions.
inline const QString kPartyById = QStringLiteral("/suggestions/api/4_1/rs/findById/party");
inline const QString kSuggestAddress = QStringLiteral("/suggestions/api/4_1/rs/suggest/address");

} // namespace gismt::endpoint
