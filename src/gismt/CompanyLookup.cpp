/*
 * Finds a company's name by its INN, first in the INN's section of the settings file and only then
 * through the suggestion service, whose XML answer gives the short name with its legal form or,
 * when that is blank, the full one. The name read from the service is stored in the section, so a
 * later call that finds it there sends no request. The secret-store overload reads the API key
 * only when that cache misses.
 */
#include "gismt/CompanyLookup.h"

#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "gismt/Suggestions.h"
#include "net/Hosts.h"
#include "net/SecretStore.h"
#include "net/XmlTree.h"

#include <algorithm>

namespace gismt {

QString SearchNameFromINN(const QString& innText, IniFile& ini, Transport& transport, const QString& apiKey)
{
    const QString inn = innText.trimmed();
    // The INN names a section of the settings file: digits only, nothing that could forge one.
    if (inn.isEmpty() || !std::all_of(inn.begin(), inn.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return {};
    ParticipantSettings participant(ini, inn);
    const QString cached = participant.shortName();
    if (!cached.trimmed().isEmpty())
        return cached;

    SuggestionClient client(transport, Hosts::read(ini).dadata, apiKey);
    const ApiResult r = client.FindPartyByInn(inn);
    // A non-200 status or the service's nothing-found body ends the lookup with an empty name and
    // nothing written to the section.
    if (r.status != 200 || r.body == kNothingFound)
        return {};
    const std::optional<XmlNode> root = parseXml(r.body);
    if (!root)
        return {};
    QString name = root->textAt(QStringLiteral("suggestions/data/name/short_with_opf"));
    if (name.trimmed().isEmpty())
        name = root->textAt(QStringLiteral("suggestions/data/name/full_with_opf"));
    participant.setShortName(name);
    return name;
}

QString SearchNameFromINN(const QString& inn, IniFile& ini, Transport& transport, SecretStore& secrets)
{
    const QString cached =
        inn.trimmed().isEmpty() ? QString() : ParticipantSettings(ini, inn.trimmed()).shortName();
    if (!cached.trimmed().isEmpty())
        return cached; // no need to open the keyring
    return SearchNameFromINN(inn, ini, transport, secrets.read(kDadataApiKey));
}

} // namespace gismt
