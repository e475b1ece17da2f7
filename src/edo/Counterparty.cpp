#include "edo/Counterparty.h"

#include "core/IniFile.h"
#include "platform/Dialogs.h"

namespace edo {

namespace {

bool digitsOnly(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

void clearAddressParts(Party& p)
{
    p.index.clear();
    p.regionCode.clear();
    p.region.clear();
    p.district.clear();
    p.city.clear();
    p.settlement.clear();
    p.street.clear();
    p.house.clear();
    p.block.clear();
    p.flat.clear();
    p.geo.clear();
}

void fillAddressParts(Party& p, const net::XmlNode& data)
{
    p.index = data.textAt(QStringLiteral("postal_code"));
    p.regionCode = data.textAt(QStringLiteral("region_kladr_id")).left(2);
    p.region = data.textAt(QStringLiteral("region_with_type"));
    p.district = data.textAt(QStringLiteral("area"));
    p.city = data.textAt(QStringLiteral("city"));
    p.settlement = data.textAt(QStringLiteral("settlement"));
    p.street = data.textAt(QStringLiteral("street"));
    p.house = data.textAt(QStringLiteral("house"));
    p.block = data.textAt(QStringLiteral("block"));
    p.flat = data.textAt(QStringLiteral("flat"));
    const QString lat = data.textAt(QStringLiteral("geo_lat"));
    if (!lat.isEmpty())
        p.geo = lat + QLatin1Char(',') + data.textAt(QStringLiteral("geo_lon"));
}

} // namespace

Party readParty(const IniFile& ini, const QString& innText)
{
    Party p;
    const QString inn = innText.trimmed();
    p.inn = inn;
    // The INN names the section: only digits may do so.
    if (!digitsOnly(inn))
        return p;
    auto v = [&](const char* key, const QString& def = {}) {
        return ini.readString(inn, QLatin1String(key), def);
    };
    p.name = v("full_name");
    p.addressLine = v("full_adress");
    p.addressAsLine = ini.readBool(inn, QStringLiteral("my_adress"), false);
    p.kpp = v("kpp");
    p.ogrn = v("ogrn");
    p.edoId = v("EDO_ID");
    p.country = v("country", QStringLiteral("РОССИЯ"));
    p.index = v("postal_code");
    p.regionCode = v("region_code");
    p.region = v("region");
    p.district = v("area");
    p.city = v("city");
    p.settlement = v("settlement");
    p.street = v("street");
    p.house = v("house");
    p.block = v("block");
    p.flat = v("flat");
    p.geo = v("geo");
    p.status = v("Status");
    p.surname = v("Surname");
    p.firstName = v("Name");
    p.patronymic = v("Patronymic");
    return p;
}

bool writeParty(IniFile& ini, const Party& p, bool seller)
{
    const QString inn = p.inn.trimmed();
    if (!digitsOnly(inn))
        return false;
    const QList<std::pair<const char*, QString>> values = {{"full_name", p.name},
                                                           {"full_adress", p.addressLine},
                                                           {"kpp", p.kpp},
                                                           {"EDO_ID", p.edoId},
                                                           {"country", p.country},
                                                           {"postal_code", p.index},
                                                           {"region_code", p.regionCode},
                                                           {"region", p.region},
                                                           {"area", p.district},
                                                           {"city", p.city},
                                                           {"settlement", p.settlement},
                                                           {"street", p.street},
                                                           {"house", p.house},
                                                           {"block", p.block},
                                                           {"flat", p.flat},
                                                           {"geo", p.geo},
                                                           {"Status", p.status},
                                                           {"Surname", p.surname},
                                                           {"Name", p.firstName},
                                                           {"Patronymic", p.patronymic}};
    bool ok = ini.writeBool(inn, QStringLiteral("my_adress"), p.addressAsLine);
    for (const auto& [key, value] : values)
        ok = ini.writeString(inn, QLatin1String(key), value) && ok;
    if (seller)
        ok = ini.writeString(inn, QStringLiteral("ogrn"), p.ogrn) && ok;
    return ok;
}

bool storeEdoId(IniFile& ini, const QString& inn, const QString& edoId)
{
    if (!digitsOnly(inn.trimmed()))
        return false;
    return ini.writeString(inn.trimmed(), QStringLiteral("EDO_ID"), edoId);
}

void applyPartyAnswer(Party& p, const net::XmlNode& root, bool seller)
{
    const net::XmlNode* data = root.find(QStringLiteral("suggestions/data"));
    if (!data)
        return;
    p.name = data->textAt(QStringLiteral("name/full_with_opf"));
    if (seller)
        p.ogrn = data->textAt(QStringLiteral("ogrn"));
    p.kpp = data->textAt(QStringLiteral("kpp"));
    if (p.inn.trimmed().size() == 12) {
        p.surname = data->textAt(QStringLiteral("fio/surname"));
        p.firstName = data->textAt(QStringLiteral("fio/name"));
        p.patronymic = data->textAt(QStringLiteral("fio/patronymic"));
    } else if (seller) {
        const QStringList words =
            data->textAt(QStringLiteral("management/name")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        p.surname = words.value(0);
        p.firstName = words.value(1);
        p.patronymic = words.mid(2).join(QLatin1Char(' '));
    }
    p.addressLine = data->textAt(QStringLiteral("address/unrestricted_value"));
    if (const net::XmlNode* a = data->find(QStringLiteral("address/data"))) {
        const QString country = a->textAt(QStringLiteral("country"));
        if (!country.isEmpty())
            p.country = country;
        clearAddressParts(p);
        fillAddressParts(p, *a);
    }
    p.status = data->textAt(QStringLiteral("state/status"));
}

void applyAddressAnswer(Party& p, const net::XmlNode& root)
{
    const net::XmlNode* data = root.find(QStringLiteral("suggestions/data"));
    if (!data)
        return;
    clearAddressParts(p);
    fillAddressParts(p, *data);
}

QString lookUpEdoId(const QString& inn, const UpdServices& services, IniFile& ini, Dialogs& dialogs)
{
    if (!services.edoId)
        return {};
    const EdoIdAnswer a = services.edoId(inn.trimmed());
    if (a.found) {
        storeEdoId(ini, inn, a.text);
        return a.text;
    }
    if (!a.text.isEmpty())
        dialogs.error(a.text);
    return {};
}

bool lookUpCompany(Party& p, bool seller, const UpdServices& services, IniFile& ini, Dialogs& dialogs)
{
    if (!seller) {
        p.surname.clear();
        p.firstName.clear();
        p.patronymic.clear();
    }
    if (!services.findParty)
        return false;
    const std::optional<net::XmlNode> root = services.findParty(p.inn.trimmed());
    if (!root)
        return false;
    applyPartyAnswer(p, *root, seller);
    const QString id = lookUpEdoId(p.inn, services, ini, dialogs);
    if (!id.isEmpty())
        p.edoId = id;
    return true;
}

} // namespace edo
