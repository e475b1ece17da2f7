#include "edo/UpdServices.h"

#include "catalogue/NkLink.h"
#include "gismt/GisSession.h"
#include "gismt/Suggestions.h"
#include "net/HttpTexts.h"
#include "net/SecretStore.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace edo {

namespace {

std::optional<net::XmlNode> suggestionRoot(const net::ApiResult& r)
{
    if (gismt::suggestionFailed(r))
        return std::nullopt;
    return net::parseXml(r.body);
}

} // namespace

QString edoIdPath(const QString& inn)
{
    return QStringLiteral("/api/v4/true-api/edo/inn/") + net::percentEncode(inn);
}

UpdServices servicesOf(gismt::GisSession& session)
{
    UpdServices s;
    gismt::GisSession* g = &session;
    auto client = [g] {
        return gismt::SuggestionClient(g->transport(), g->hosts().dadata,
                                       g->secrets().read(net::kDadataApiKey));
    };
    s.findParty = [client](const QString& inn) { return suggestionRoot(client().FindPartyByInn(inn)); };
    s.suggestAddress = [client](const QString& address) {
        return suggestionRoot(client().SuggestAddress(address));
    };
    s.edoId = [g](const QString& inn) {
        net::ApiCall call;
        call.method = QStringLiteral("GET");
        call.url = g->hosts().gismt + edoIdPath(inn);
        call.contentType = QStringLiteral("application/json; charset=UTF-8");
        const net::ApiResult r = g->transport().ApiRequest(call);
        EdoIdAnswer a;
        if (r.status == 0)
            return a;
        const QJsonObject o = QJsonDocument::fromJson(r.body.toUtf8()).object();
        if (r.status == 200) {
            a.text = o.value(QStringLiteral("id")).toString().trimmed();
            a.found = !a.text.isEmpty();
            return a;
        }
        a.text = o.value(QStringLiteral("error_message")).toString();
        return a;
    };
    s.productName = [g](const QString& gtin) {
        return catalogue::productName(catalogue::NkLink::of(*g), gtin);
    };
    return s;
}

} // namespace edo
