#include "catalogue/NkLink.h"

#include "catalogue/CardLists.h"

#include "core/IniFile.h"
#include "gismt/GisSession.h"
#include "net/HttpTexts.h"
#include "net/SecretStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace catalogue {

QString nkBase(const QString& nkHost)
{
    QString host = nkHost.trimmed();
    if (host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        host = host.mid(8);
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    const qsizetype cut = host.indexOf(QRegularExpression(QStringLiteral("[:/]")));
    const QString name = cut < 0 ? host : host.left(cut);
    const QString rest = cut < 0 ? QString() : host.mid(cut);
    QStringList labels = name.split(QLatin1Char('.'));
    for (QString& label : labels) {
        bool ascii = true;
        for (const QChar c : label)
            ascii &= c.unicode() < 0x80;
        if (!ascii)
            label = QString::fromLatin1(QUrl::toAce(label.toLower()));
    }
    return QStringLiteral("https://") + labels.join(QLatin1Char('.')) + rest;
}

QString apiKeySecret(const QString& inn)
{
    return inn + QStringLiteral("/apikeyGS");
}

QString storedApiKey(net::SecretStore& secrets, const QString& inn)
{
    return inn.trimmed().isEmpty() ? QString() : secrets.read(apiKeySecret(inn.trimmed())).trimmed();
}

// ---------------------------------------------------------------------------------------------

CatalogueSettings::CatalogueSettings(const IniFile& ini, QString inn)
    : m_path(ini.path()), m_inn(std::move(inn))
{
}

QDate CatalogueSettings::dateStart() const
{
    return IniFile(m_path).readDate(m_inn, QStringLiteral("dateStartGS"), QDate(2020, 1, 1));
}

QDate CatalogueSettings::dateStop(const QDate& today) const
{
    return IniFile(m_path).readDate(m_inn, QStringLiteral("dateStopGS"), today);
}

bool CatalogueSettings::setDateStart(const QDate& d)
{
    return IniFile(m_path).writeString(m_inn, QStringLiteral("dateStartGS"),
                                       d.toString(QStringLiteral("dd.MM.yyyy")));
}

bool CatalogueSettings::setDateStop(const QDate& d)
{
    return IniFile(m_path).writeString(m_inn, QStringLiteral("dateStopGS"),
                                       d.toString(QStringLiteral("dd.MM.yyyy")));
}

bool CatalogueSettings::reset()
{
    IniFile ini(m_path);
    return ini.writeString(m_inn, QStringLiteral("dateStartGS"), {}) &&
           ini.writeString(m_inn, QStringLiteral("dateStopGS"), {}) &&
           ini.writeString(m_inn, QStringLiteral("apikeyGS"), {});
}

// ---------------------------------------------------------------------------------------------

NkLink NkLink::of(gismt::GisSession& session)
{
    NkLink l;
    l.transport = &session.transport();
    l.session = &session;
    l.base = nkBase(session.hosts().nk);
    l.apiKey = storedApiKey(session.secrets(), session.participantInn());
    return l;
}

ApiResult NkLink::request(const QString& method, const QString& pathQuery, const QByteArray& body,
                          bool withBearer, const QStringList& extraHeaders) const
{
    net::ApiCall c;
    c.method = method;
    c.url = base + pathQuery;
    c.headers = extraHeaders;
    c.body = body;
    if (withBearer && session)
        return session->authorizedRequest(c);
    if (withBearer && !bearer.isEmpty())
        c.headers.prepend(bearer);
    return transport->ApiRequest(c);
}

QString NkLink::keyed(const QString& query) const
{
    return apiKey.isEmpty() ? query : query + QStringLiteral("&apikey=") + net::percentEncode(apiKey);
}

ApiResult NkLink::postFeed(const QByteArray& body, bool batch) const
{
    // A batch goes with the producer's key when there is one; a single card with the token only.
    const QString path = QStringLiteral("/v3/feed");
    if (batch && !apiKey.isEmpty())
        return request(QStringLiteral("POST"), path + QStringLiteral("?apikey=") + net::percentEncode(apiKey),
                       body);
    return request(QStringLiteral("POST"), path, body);
}

ApiResult NkLink::feedStatus(const QString& feedId) const
{
    return request(QStringLiteral("GET"),
                   keyed(QStringLiteral("/v3/feed-status?&feed_id=") + net::percentEncode(feedId.trimmed()) +
                         QStringLiteral("&verbose=true")));
}

ApiResult NkLink::generateGtins(int quantity) const
{
    return request(QStringLiteral("POST"),
                   keyed(QStringLiteral("/v3/generate-gtins?quantity=") + QString::number(quantity)));
}

ApiResult NkLink::freeGtins() const
{
    return request(QStringLiteral("POST"), keyed(QStringLiteral("/v3/generate-gtins?exist=1")));
}

ApiResult NkLink::productList(int offset, int limit, const QDate& from, const QDate& to,
                              const QString& goodStatus) const
{
    QString q = QStringLiteral("/v4/product-list?limit=") + QString::number(limit) +
                QStringLiteral("&offset=") + QString::number(offset) + QStringLiteral("&from_date=") +
                from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("%2000:00:00&to_date=") +
                to.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("%2023:59:59");
    if (!goodStatus.isEmpty())
        q += QStringLiteral("&good_status=") + goodStatus;
    // With the producer's key the list goes without the access token.
    return request(QStringLiteral("GET"), keyed(q), {}, apiKey.isEmpty());
}

ApiResult NkLink::moderate(const QString& goodId) const
{
    return request(QStringLiteral("GET"),
                   QStringLiteral("/v3/feed-moderation?good_id=") + net::percentEncode(goodId.trimmed()));
}

ApiResult NkLink::feedProduct(const QString& gtin) const
{
    return request(QStringLiteral("GET"),
                   QStringLiteral("/v3/feed-product?gtin=") + net::percentEncode(gtin.trimmed()));
}

ApiResult NkLink::product(const QString& gtin) const
{
    return request(QStringLiteral("GET"),
                   QStringLiteral("/v3/product?gtin=") + net::percentEncode(gtin.trimmed()));
}

ApiResult NkLink::productDocuments(const QStringList& gtins) const
{
    QJsonArray a;
    for (const QString& g : gtins)
        a.append(g);
    const QJsonObject o{{QStringLiteral("gtins"), a}, {QStringLiteral("publicationAgreement"), true}};
    return request(QStringLiteral("POST"), QStringLiteral("/v3/feed-product-document"),
                   QJsonDocument(o).toJson(QJsonDocument::Compact));
}

ApiResult NkLink::signDocuments(const QByteArray& body) const
{
    return request(QStringLiteral("POST"), QStringLiteral("/v3/feed-product-sign-pkcs"), body, true,
                   {QStringLiteral("Content-encoding:base64")});
}

// ---------------------------------------------------------------------------------------------

ProductRecord readProduct(const NkLink& link, const QString& gtin)
{
    const ApiResult r = link.product(gtin);
    ProductRecord p;
    p.status = r.status;
    p.body = r.body;
    p.raw = r.bytes();
    p.headers = r.headers;
    if (r.status == 0) {
        p.message =
            net::noAnswerText(r, QStringLiteral("Ошибка отправки запроса. Проверьте доступность интернета"));
    } else if (r.status == 429) {
        p.retryAfter = retryAfterSeconds(r.headers);
        p.message =
            QStringLiteral("Информация по GTIN, не принадлежащих производителю, ограничена со стороны GS1\r\n"
                           "Следующую карточку получится создать через ") +
            QString::number(p.retryAfter) + QStringLiteral(" сек.");
    } else if (r.status != 200) {
        p.message = QStringLiteral("Ошибка (") + QString::number(r.status) + QStringLiteral("). ") +
                    productHttpStatusText(r.status);
    } else if (r.body.trimmed().isEmpty() || r.body.trimmed() == QLatin1String("{}")) {
        p.message = QStringLiteral("GTIN ") + gtin.trimmed() +
                    QStringLiteral(" не найден в системе. Попробуйте повторить запрос позже");
    }
    return p;
}

QString productNameOf(const ProductRecord& record)
{
    if (!record.found())
        return {};
    QString name;
    const QJsonArray result =
        QJsonDocument::fromJson(record.body.toUtf8()).object().value(QStringLiteral("result")).toArray();
    for (const QJsonValue& v : result) {
        const QString n = v.toObject().value(QStringLiteral("good_name")).toString();
        if (v.toObject().contains(QStringLiteral("good_name")))
            name = n;
    }
    return name;
}

QString productName(const NkLink& link, const QString& gtin)
{
    return productNameOf(readProduct(link, gtin));
}

} // namespace catalogue
