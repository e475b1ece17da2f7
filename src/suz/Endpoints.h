/*
 * Builds each request path of the order station as a small inline function that returns the path
 * with its query already assembled; the caller puts the station host in front. Nothing is cached
 * or shared, so every call builds a fresh string. The argument order is not uniform: most
 * functions take the oms id last, while blocks and retry take it first, so each call must follow
 * its own signature.
 */
#pragma once
// Request paths of the order station, relative to Hosts::suz. Identifiers go in percent-encoded,
// so a value from an answer or an entry stays one query value.
#include "net/HttpTexts.h"

#include <QString>

namespace suz::endpoint {

using net::percentEncode;

// The profile path carries no oms id, so it can be asked while no oms id is known yet.
inline QString profile()
{
    return QStringLiteral("/api/v3/integration/profile");
}
inline QString ping(const QString& oms)
{
    return QStringLiteral("/api/v3/ping?omsId=") + percentEncode(oms);
}
inline QString orderList(const QString& oms)
{
    return QStringLiteral("/api/v3/order/list?omsId=") + percentEncode(oms);
}
inline QString orderStatus(const QString& order, const QString& gtin, const QString& oms)
{
    return QStringLiteral("/api/v3/order/status?orderId=") + percentEncode(order) + QStringLiteral("&gtin=") +
           percentEncode(gtin) + QStringLiteral("&omsId=") + percentEncode(oms);
}
inline QString createOrder(const QString& oms)
{
    return QStringLiteral("/api/v3/order?omsId=") + percentEncode(oms);
}
inline QString closeOrder(const QString& oms)
{
    return QStringLiteral("/api/v3/order/close?omsId=") + percentEncode(oms);
}
// The quantity is the only parameter that is not percent-encoded, since it is an int rendered by
// QString::number; lastBlockId is always 0. Example: quantity 500 gives
// "&quantity=500&lastBlockId=0&omsId=...".
inline QString codes(const QString& order, const QString& gtin, int quantity, const QString& oms)
{
    return QStringLiteral("/api/v3/codes?orderId=") + percentEncode(order) + QStringLiteral("&gtin=") +
           percentEncode(gtin) + QStringLiteral("&quantity=") + QString::number(quantity) +
           QStringLiteral("&lastBlockId=0&omsId=") + percentEncode(oms);
}
inline QString blocks(const QString& oms, const QString& order, const QString& gtin)
{
    return QStringLiteral("/api/v3/order/codes/blocks?omsId=") + percentEncode(oms) +
           QStringLiteral("&orderId=") + percentEncode(order) + QStringLiteral("&gtin=") +
           percentEncode(gtin);
}
// Like blocks, this takes the oms id first; the block id is passed and encoded as text, not as a
// number.
inline QString retry(const QString& oms, const QString& order, const QString& gtin, const QString& block)
{
    return QStringLiteral("/api/v3/order/codes/retry?omsId=") + percentEncode(oms) +
           QStringLiteral("&orderId=") + percentEncode(order) + QStringLiteral("&gtin=") +
           percentEncode(gtin) + QStringLiteral("&blockId=") + percentEncode(block);
}
inline QString utilisation(const QString& oms)
{
    return QStringLiteral("/api/v3/utilisation?omsId=") + percentEncode(oms);
}
inline QString dropout(const QString& oms)
{
    return QStringLiteral("/api/v3/dropout?omsId=") + percentEncode(oms);
}
inline QString reportInfo(const QString& report, const QString& oms)
{
    return QStringLiteral("/api/v3/report/info?reportId=") + percentEncode(report) +
           QStringLiteral("&omsId=") + percentEncode(oms);
}
// The report id is sent as resultDocId; receiptDocument below adds the docId of one document of
// that receipt.
inline QString receipt(const QString& report, const QString& oms)
{
    return QStringLiteral("/api/v3/receipts/receipt?resultDocId=") + percentEncode(report) +
           QStringLiteral("&omsId=") + percentEncode(oms);
}
inline QString receiptDocument(const QString& report, const QString& doc, const QString& oms)
{
    return QStringLiteral("/api/v3/receipts/document?resultDocId=") + percentEncode(report) +
           QStringLiteral("&docId=") + percentEncode(doc) + QStringLiteral("&omsId=") + percentEncode(oms);
}

} // namespace suz::endpoint
