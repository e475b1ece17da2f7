#pragma once
#include "net/Transport.h"

namespace gismt {

using namespace net;

// Company requisites by INN and standardised addresses from the suggestion service at
// DADATA_HOST; answers come back as XML text for the callers to read.
class SuggestionClient
{
public:
    SuggestionClient(Transport& transport, QString host, QString apiKey);

    ApiResult FindPartyByInn(const QString& inn);
    ApiResult SuggestAddress(const QString& address);

    // The call either operation makes (for tests and the log).
    ApiCall call(const QString& path, const QString& query) const;

private:
    Transport& m_transport;
    QString m_host;
    QString m_apiKey;
};

inline const QString kNothingFound = QStringLiteral("<SuggestResponse/>");

// A lookup failed: another status than 200, nothing found, or no readable XML.
bool suggestionFailed(const ApiResult& r);

} // namespace gismt
