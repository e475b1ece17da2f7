#pragma once
// How the program reaches the National Catalogue: the endpoint base (an internationalised host
// sent in Punycode), the GIS MT access token and, when the participant has one, the producer's
// API key.
#include "net/Hosts.h"
#include "net/HttpTexts.h"
#include "net/Transport.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace gismt {
class GisSession;
}
namespace net {
class SecretStore;
}
class IniFile;

namespace catalogue {

using net::ApiResult;

// "https://" + the host with every non-ASCII label as "xn--" + Punycode; a port or path after
// the host stays as it is.
QString nkBase(const QString& nkHost);

// The producer's API key lives in the secret store, never in Tarvenkol.ini.
QString apiKeySecret(const QString& inn);
QString storedApiKey(net::SecretStore& secrets, const QString& inn);

// The participant's catalogue settings (section = participant INN).
class CatalogueSettings
{
public:
    CatalogueSettings(const IniFile& ini, QString inn);
    QDate dateStart() const;                  // dateStartGS, default 01.01.2020
    QDate dateStop(const QDate& today) const; // dateStopGS, default today
    bool setDateStart(const QDate& d);
    bool setDateStop(const QDate& d);
    // "Стандартные настройки": the keys written empty.
    bool reset();

private:
    QString m_path;
    QString m_inn;
};

struct NkLink
{
    net::Transport* transport = nullptr;
    gismt::GisSession* session = nullptr; // the bearer, renewed once on 401; else bearer below
    QString bearer;                       // "Authorization: Bearer ..." without a session
    QString base;                         // nkBase(NK_HOST)
    QString apiKey;                       // empty: the key is not in use

    // The session's host, token and the participant's stored key.
    static NkLink of(gismt::GisSession& session);

    // One exchange with the path and query under the base. withBearer adds the access token.
    ApiResult request(const QString& method, const QString& pathQuery, const QByteArray& body = {},
                      bool withBearer = true, const QStringList& extraHeaders = {}) const;
    // query + "&apikey=" + key when the key is in use.
    QString keyed(const QString& query) const;

    // The catalogue's operations, each as the program sends it.
    ApiResult postFeed(const QByteArray& body, bool batch) const;
    ApiResult feedStatus(const QString& feedId) const;
    ApiResult generateGtins(int quantity) const;
    ApiResult freeGtins() const;
    ApiResult productList(int offset, int limit, const QDate& from, const QDate& to,
                          const QString& goodStatus) const;
    ApiResult moderate(const QString& goodId) const;
    ApiResult feedProduct(const QString& gtin) const;
    ApiResult product(const QString& gtin) const;
    ApiResult productDocuments(const QStringList& gtins) const;
    ApiResult signDocuments(const QByteArray& body) const;
};

// ---- Reads for the rest of the program (UPD lines, set checks, order lines)

// The published product record by GTIN (GET /v3/product). found() when the catalogue answered
// 200 with a body other than "{}"; otherwise message says why in the window's words.
struct ProductRecord
{
    int status = 0;
    QString body;       // the answer decoded
    QByteArray raw;     // the answer byte for byte
    QString headers;    // the answer's header lines
    QString message;    // empty when found
    int retryAfter = 0; // seconds, from a 429
    bool found() const { return message.isEmpty(); }
};
ProductRecord readProduct(const NkLink& link, const QString& gtin);
// The product name by GTIN: good_name of the record's result elements (the last one wins);
// empty when there is none.
QString productName(const NkLink& link, const QString& gtin);
// The same from a record already read.
QString productNameOf(const ProductRecord& record);
using net::retryAfterSeconds;

} // namespace catalogue
