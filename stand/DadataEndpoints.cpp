// The company and address suggestion service: findById/party and suggest/address, answering
// XML in the shape the program reads, from a small register of test companies and addresses.
#include "Stand.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

// One entry of the address register. All fields are UTF-8 literals, and an empty string stands for
// a part the address lacks; that part is still written as an empty element.
struct Address
{
    const char* value; // as the service shows it
    const char* postalCode;
    const char* regionKladrId;
    const char* regionWithType;
    const char* area;
    const char* city;
    const char* settlement;
    const char* street;
    const char* house;
    const char* block;
    const char* flat;
    const char* fiasId;
    const char* geoLat;
    const char* geoLon;
};

// Companies refer to these entries by position, so reordering or removing one changes which
// address each company is answered with.
const Address kAddresses[] = {
    {"г Москва, ул Тверская, д 7", "125009", "7700000000000", "г Москва", "", "Москва", "", "ул Тверская",
     "7", "", "", "b502ae45-897e-4b6f-9776-6ff49740b537", "55.7578", "37.6127"},
    {"г Москва, ул Новый Арбат, д 21, стр 1, кв 12", "119019", "7700000000000", "г Москва", "", "Москва", "",
     "ул Новый Арбат", "21", "1", "12", "3a4b1f7e-9c2d-4e8b-a5f6-0d1c2b3a4e5f", "55.7527", "37.5869"},
    {"г Санкт-Петербург, Невский пр-кт, д 28", "191186", "7800000000000", "г Санкт-Петербург", "",
     "Санкт-Петербург", "", "Невский пр-кт", "28", "", "", "7c3e9a1b-5d2f-4c8a-b6e0-1f2a3b4c5d6e", "59.9357",
     "30.3259"},
    {"Московская обл, Одинцовский р-н, поселок Горки-10, д 5", "143087", "5000000000000", "Московская обл",
     "Одинцовский р-н", "", "поселок Горки-10", "", "5", "", "", "9e8d7c6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b",
     "55.7010", "37.0900"},
    {"г Новосибирск, Красный пр-кт, д 1", "630007", "5400000100000", "Новосибирская обл", "", "Новосибирск",
     "", "Красный пр-кт", "1", "", "", "2f1e0d9c-8b7a-4f6e-9d5c-4b3a2f1e0d9c", "55.0302", "82.9204"},
};

// One entry of the company register. Empty strings mark absent parts, and a non-empty surname
// turns the entry into an individual entrepreneur in the answer.
struct Company
{
    const char* inn;
    const char* kpp;
    const char* ogrn;
    const char* shortWithOpf; // empty: the service knows only the full name
    const char* fullWithOpf;
    const char* surname; // individual entrepreneurs only
    const char* firstName;
    const char* patronymic;
    const char* manager;
    const char* status;
    // Must lie within kAddresses, since writeParty uses it directly as an array index.
    int address; // index into kAddresses
};

// Looked up only by an exact INN match. Besides ordinary companies, the entries include one with
// only a full name, an individual entrepreneur with a twelve-digit INN and no KPP, and one with
// status LIQUIDATED.
const Company kCompanies[] = {
    {"7707083893", "770701001", "1027700132195", "ООО \"РОМАШКА\"",
     "ОБЩЕСТВО С ОГРАНИЧЕННОЙ ОТВЕТСТВЕННОСТЬЮ \"РОМАШКА\"", "", "", "", "Иванов Иван Иванович", "ACTIVE", 0},
    {"7720123457", "772001001", "1037700012345", "", "АКЦИОНЕРНОЕ ОБЩЕСТВО \"ТАБАЧНАЯ ФАБРИКА СЕВЕРНАЯ\"", "",
     "", "", "Смирнова Анна Сергеевна", "ACTIVE", 1},
    {"500100732259", "", "304500100012345", "ИП Петров Пётр Петрович",
     "Индивидуальный предприниматель Петров Пётр Петрович", "Петров", "Пётр", "Петрович", "", "ACTIVE", 3},
    {"7810001238", "781001001", "1027800012345", "ООО \"НЕВСКИЙ СКЛАД\"",
     "ОБЩЕСТВО С ОГРАНИЧЕННОЙ ОТВЕТСТВЕННОСТЬЮ \"НЕВСКИЙ СКЛАД\"", "", "", "", "Кузнецов Олег Викторович",
     "LIQUIDATED", 2},
    {"5406123450", "540601001", "1025400012345", "ООО \"СИБИРЬ-ДИСТРИБУЦИЯ\"",
     "ОБЩЕСТВО С ОГРАНИЧЕННОЙ ОТВЕТСТВЕННОСТЬЮ \"СИБИРЬ-ДИСТРИБУЦИЯ\"", "", "", "", "Попов Сергей Николаевич",
     "ACTIVE", 4},
};

// The answer to a well-formed query that matches nothing: an empty root element, sent with status
// 200.
const QByteArray kNothingFound = "<SuggestResponse/>";

QString text(const char* s)
{
    // The register's literals are UTF-8, so fromUtf8 keeps the Cyrillic text intact.
    return QString::fromUtf8(s);
}

// Writes the <data> block of an address. Every element is written even when empty, and country is
// always the same fixed value. Both the party answer and the address answer use this block.
void writeAddressData(QXmlStreamWriter& w, const Address& a)
{
    w.writeStartElement(QStringLiteral("data"));
    w.writeTextElement(QStringLiteral("postal_code"), text(a.postalCode));
    w.writeTextElement(QStringLiteral("country"), QStringLiteral("Россия"));
    w.writeTextElement(QStringLiteral("region_kladr_id"), text(a.regionKladrId));
    w.writeTextElement(QStringLiteral("region_with_type"), text(a.regionWithType));
    w.writeTextElement(QStringLiteral("area"), text(a.area));
    w.writeTextElement(QStringLiteral("city"), text(a.city));
    w.writeTextElement(QStringLiteral("settlement"), text(a.settlement));
    w.writeTextElement(QStringLiteral("street"), text(a.street));
    w.writeTextElement(QStringLiteral("house"), text(a.house));
    w.writeTextElement(QStringLiteral("block"), text(a.block));
    w.writeTextElement(QStringLiteral("flat"), text(a.flat));
    w.writeTextElement(QStringLiteral("fias_id"), text(a.fiasId));
    w.writeTextElement(QStringLiteral("geo_lat"), text(a.geoLat));
    w.writeTextElement(QStringLiteral("geo_lon"), text(a.geoLon));
    w.writeEndElement();
}

QString fullAddress(const Address& a)
{
    // Puts the postal code before the shown value, for example "125009, г Москва, ул Тверская, д
    // 7". The result serves as unrestricted_value and as the text the address search matches
    // against, so a query may contain the postal code.
    return text(a.postalCode) + QStringLiteral(", ") + text(a.value);
}

void writeParty(QXmlStreamWriter& w, const Company& c)
{
    const Address& a = kAddresses[c.address];
    // A company without a short name shows its full name in value and unrestricted_value, while
    // short_with_opf is still written, empty.
    const QString shown = *c.shortWithOpf ? text(c.shortWithOpf) : text(c.fullWithOpf);
    w.writeStartElement(QStringLiteral("suggestions"));
    w.writeTextElement(QStringLiteral("value"), shown);
    w.writeTextElement(QStringLiteral("unrestricted_value"), shown);
    w.writeStartElement(QStringLiteral("data"));
    w.writeTextElement(QStringLiteral("kpp"), text(c.kpp));
    // management is written only when there is a manager, and fio only when there is a surname.
    // For the individual entrepreneur this means fio and no management.
    if (*c.manager) {
        w.writeStartElement(QStringLiteral("management"));
        w.writeTextElement(QStringLiteral("name"), text(c.manager));
        w.writeTextElement(QStringLiteral("post"), QStringLiteral("ГЕНЕРАЛЬНЫЙ ДИРЕКТОР"));
        w.writeEndElement();
    }
    if (*c.surname) {
        w.writeStartElement(QStringLiteral("fio"));
        w.writeTextElement(QStringLiteral("surname"), text(c.surname));
        w.writeTextElement(QStringLiteral("name"), text(c.firstName));
        w.writeTextElement(QStringLiteral("patronymic"), text(c.patronymic));
        w.writeEndElement();
    }
    w.writeStartElement(QStringLiteral("name"));
    w.writeTextElement(QStringLiteral("full_with_opf"), text(c.fullWithOpf));
    w.writeTextElement(QStringLiteral("short_with_opf"), text(c.shortWithOpf));
    w.writeEndElement();
    w.writeTextElement(QStringLiteral("inn"), text(c.inn));
    w.writeTextElement(QStringLiteral("ogrn"), text(c.ogrn));
    // The type follows the surname alone: INDIVIDUAL when a surname is present, LEGAL otherwise.
    w.writeTextElement(QStringLiteral("type"), QString::fromLatin1(*c.surname ? "INDIVIDUAL" : "LEGAL"));
    w.writeStartElement(QStringLiteral("state"));
    w.writeTextElement(QStringLiteral("status"), text(c.status));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("address"));
    w.writeTextElement(QStringLiteral("value"), text(a.value));
    w.writeTextElement(QStringLiteral("unrestricted_value"), fullAddress(a));
    writeAddressData(w, a);
    w.writeEndElement(); // address
    w.writeEndElement(); // data
    w.writeEndElement(); // suggestions
}

// The text of <query> in "<req><query>...</query></req>"; false when the body is not that.
bool readQuery(const std::string& body, QString* query)
{
    QXmlStreamReader r(QByteArray::fromStdString(body));
    bool found = false;
    // Reads the whole body to its end so that broken XML after the query still sets hasError. A
    // query element at any depth counts, not only under req, and when several appear the last one
    // wins.
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("query")) {
            *query = r.readElementText().trimmed();
            found = true;
        }
    }
    // For example, "<req><query> 7707083893 </query></req>" gives true with the trimmed
    // "7707083893". A body with no query element, or malformed XML, gives false.
    return found && !r.hasError();
}

// The service wants "Authorization: Token <key>".
bool authorised(const Stand& stand, const httplib::Request& req, httplib::Response& res)
{
    const std::string auth = req.get_header_value("Authorization");
    // "Token " followed by at least one character passes. The key itself is never compared with
    // anything.
    if (auth.rfind("Token ", 0) == 0 && auth.size() > 6)
        return true;
    // With allowEmptyKeys, any header starting with "Token" passes, including a bare "Token".
    if (stand.options().allowEmptyKeys && auth.rfind("Token", 0) == 0)
        return true;
    // Otherwise the function answers 401 with an XML message and returns false, so the caller must
    // return at once without writing its own answer.
    replyText(res, "<SuggestResponse><message>Unauthorized</message></SuggestResponse>", "application/xml",
              401);
    return false;
}

template <typename Write> QByteArray answer(Write write)
{
    // Opens the SuggestResponse root, lets write add the suggestions inside it, closes the root
    // and returns the bytes.
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartElement(QStringLiteral("SuggestResponse"));
    write(w);
    w.writeEndElement();
    return out;
}

} // namespace

void registerDadata(Stand& stand)
{
    auto& srv = stand.server();
    srv.Post("/dadata/suggestions/api/4_1/rs/findById/party",
             [&stand](const httplib::Request& req, httplib::Response& res) {
                 // Authorisation is checked before the body, so an unauthorised request with a bad
                 // body gets 401, not 400.
                 if (!authorised(stand, req, res))
                     return;
                 QString inn;
                 if (!readQuery(req.body, &inn)) {
                     replyText(res, "<SuggestResponse><message>Bad request</message></SuggestResponse>",
                               "application/xml", 400);
                     return;
                 }
                 // The trimmed query is compared with each INN exactly and case-sensitively. Only
                 // the first match is answered, as a single suggestion.
                 for (const Company& c : kCompanies) {
                     if (inn == text(c.inn)) {
                         replyText(res, answer([&c](QXmlStreamWriter& w) { writeParty(w, c); }),
                                   "application/xml;charset=UTF-8");
                         return;
                     }
                 }
                 // An unknown INN is answered with status 200 and the empty response, not 404.
                 replyText(res, kNothingFound, "application/xml;charset=UTF-8");
             });

    srv.Post("/dadata/suggestions/api/4_1/rs/suggest/address", [&stand](const httplib::Request& req,
                                                                        httplib::Response& res) {
        if (!authorised(stand, req, res))
            return;
        QString query;
        if (!readQuery(req.body, &query)) {
            replyText(res, "<SuggestResponse><message>Bad request</message></SuggestResponse>",
                      "application/xml", 400);
            return;
        }
        // Every word of the query must appear in the address, in any case.
        const QStringList words =
            query.toLower().split(QRegularExpression(QStringLiteral("[\\s,.]+")), Qt::SkipEmptyParts);
        QList<const Address*> found;
        for (const Address& a : kAddresses) {
            const QString hay = fullAddress(a).toLower();
            // An empty query, or one made only of separators, matches nothing; all_of over an
            // empty list would otherwise accept every address.
            if (!words.isEmpty() &&
                std::all_of(words.begin(), words.end(), [&hay](const QString& w) { return hay.contains(w); }))
                found << &a;
        }
        if (found.isEmpty()) {
            replyText(res, kNothingFound, "application/xml;charset=UTF-8");
            return;
        }
        // Matches are written in register order, each with the same address fields a party answer
        // carries.
        replyText(res, answer([&found](QXmlStreamWriter& w) {
                      for (const Address* a : found) {
                          w.writeStartElement(QStringLiteral("suggestions"));
                          w.writeTextElement(QStringLiteral("value"), text(a->value));
                          w.writeTextElement(QStringLiteral("unrestricted_value"), fullAddress(*a));
                          writeAddressData(w, *a);
                          w.writeEndElement();
                      }
                  }),
                  "application/xml;charset=UTF-8");
    });
}
