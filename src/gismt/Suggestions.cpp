#include "gismt/Suggestions.h"

#include "gismt/Endpoints.h"
#include "net/HttpTexts.h"
#include "net/XmlTree.h"

namespace gismt {

SuggestionClient::SuggestionClient(Transport& transport, QString host, QString apiKey)
    : m_transport(transport), m_host(std::move(host)), m_apiKey(std::move(apiKey))
{
}

ApiCall SuggestionClient::call(const QString& path, const QString& query) const
{
    ApiCall c;
    c.method = QStringLiteral("POST");
    c.url = m_host + path;
    c.contentType = QStringLiteral("application/xml");
    c.headers = {QStringLiteral("Accept: application/xml"),
                 QStringLiteral("Authorization: Token ") + m_apiKey};
    // The query is text inside XML: an "&" or "<" of an address must not break the request.
    c.body = (QStringLiteral("<req><query>") + xmlEscape(query.trimmed()) + QStringLiteral("</query></req>"))
                 .toUtf8();
    return c;
}

ApiResult SuggestionClient::FindPartyByInn(const QString& inn)
{
    return m_transport.ApiRequest(call(endpoint::kPartyById, inn));
}

ApiResult SuggestionClient::SuggestAddress(const QString& address)
{
    return m_transport.ApiRequest(call(endpoint::kSuggestAddress, address));
}

bool suggestionFailed(const ApiResult& r)
{
    return r.status != 200 || r.body == kNothingFound || !parseXml(r.body);
}

} // namespace gismt
