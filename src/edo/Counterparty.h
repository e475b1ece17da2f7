#pragma once
// Seller and buyer requisites: their sections of Tarvenkol.ini, the company-data suggestion
// service, the address standardisation and the EDO participant id by INN.
#include "edo/Upd.h"
#include "net/XmlTree.h"

#include <functional>
#include <optional>

class Dialogs;
class IniFile;

namespace edo {

// The counterparty's section (named by its INN); `country` defaults to "РОССИЯ".
Party readParty(const IniFile& ini, const QString& inn);
// Every key of the table; ogrn only for the seller.
bool writeParty(IniFile& ini, const Party& p, bool seller);
bool storeEdoId(IniFile& ini, const QString& inn, const QString& edoId);

// A party answer of FindPartyByInn (root of the XML) into the party.
void applyPartyAnswer(Party& p, const net::XmlNode& root, bool seller);
// The first suggestion of SuggestAddress: the address parts are cleared, then filled.
void applyAddressAnswer(Party& p, const net::XmlNode& root);

// The EDO id lookup's answer: the id (found) or the service's error_message; empty text
// without an answer.
struct EdoIdAnswer
{
    bool found = false;
    QString text;
};

// The outside services the UPD asks; each empty answer means "nothing".
struct UpdServices
{
    // FindPartyByInn / SuggestAddress: the XML root, or nothing on a failed lookup.
    std::function<std::optional<net::XmlNode>(const QString& inn)> findParty;
    std::function<std::optional<net::XmlNode>(const QString& address)> suggestAddress;
    // The EDO id lookup: the id on 200, the service's error_message otherwise, empty without
    // an answer.
    std::function<EdoIdAnswer(const QString& inn)> edoId;
    // The catalogue's product name of a GTIN, empty when none.
    std::function<QString(const QString& gtin)> productName;
};

// Company lookup by INN ("Заполнить информацию по ИНН"): the suggestion answer, then the EDO id
// (stored under the INN). False when the suggestion lookup failed (nothing changed).
bool lookUpCompany(Party& p, bool seller, const UpdServices& services, IniFile& ini, Dialogs& dialogs);
// The EDO id lookup: on 200 the id is stored under the INN and returned. A refusal of the
// service is shown as an error and gives no id: its text must never pass for one.
QString lookUpEdoId(const QString& inn, const UpdServices& services, IniFile& ini, Dialogs& dialogs);

} // namespace edo
