// EDO participant ids by INN (the GIS MT lookup the UPD asks before it names the parties), from
// a small register of test participants (/control/edo-ids adds or replaces entries), and EDO
// Lite's documents: outgoing ones (upload, stored content, signature checked against those
// bytes), incoming ones (content, acceptance events and their signatures), the journals of both,
// printable forms and exchange archives.
#include "CmsVerifier.h"
#include "Stand.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

namespace {

// One register answer per INN: either an id, or an empty id with the error message and HTTP status
// that the lookup refuses with; status defaults to 200.
struct EdoEntry
{
    std::string id;    // empty: the lookup is refused with `error`
    std::string error; // error_message of a refusal
    // HTTP code used only when id is empty; /control/edo-ids sets 404 when the posted object omits
    // it.
    int status = 200;
};

// Function-local static, built on first call with six entries and then changed only by
// /control/edo-ids; every shown caller holds stand.lock() while touching it. The last entry has an
// empty id, so the v4 lookup refuses it with 400 and its message.
std::map<std::string, EdoEntry>& registry()
{
    static std::map<std::string, EdoEntry> r = {
        {"7700000000", {"2LT-7700000000-770001001-202401010000000000001", "", 200}},
        {"7707083893", {"2LT-7707083893-770701001-202401010000000000002", "", 200}},
        {"7720123457", {"2LT-7720123457-772001001-202401010000000000003", "", 200}},
        {"500100732259", {"2LT-500100732259-202401010000000000004", "", 200}},
        {"5406123450", {"2BK-5406123450-540601001-202401010000000000005", "", 200}},
        {"7810001238", {"", "УОТ использует другого оператора ЭДО", 400}},
    };
    return r;
}

// One outgoing document. An upload fills inn, fileName, content and date; /control/edo/documents
// fills the journal fields instead. signature and status 1 are set only after a signature
// verifies.
struct Outgoing
{
    std::string inn;
    std::string fileName;
    std::string content; // as stored: EDO Lite keeps its own copy, not the uploaded bytes
    std::string signature;
    int status = 0; // 0 draft, 1 sent
    // What the journal lists.
    std::string number;
    qint64 date = 0;
    QJsonObject recipient;
    // Same default that /control/edo/documents applies through toInt(524) when a seeded item has
    // no type.
    int type = 524;
    qint64 totalPrice = 0;
    qint64 totalVat = 0;
};

// Keyed by document id: a fresh UUID for uploads, the caller's id for seeded documents. The map's
// id order is not the journal's order, which replyJournal re-sorts by date.
std::map<std::string, Outgoing>& outgoing()
{
    static std::map<std::string, Outgoing> docs;
    return docs;
}

// Error body shape {"errors":[{"error_message":...}]}, unlike the flat {"error_message":...} of
// the register lookups and the literal bodies sent through replyText.
void edoError(httplib::Response& res, int status, const QString& message)
{
    replyJson(res,
              QJsonObject{{QStringLiteral("errors"),
                           QJsonArray{QJsonObject{{QStringLiteral("error_message"), message}}}}},
              status);
}

// v4 register lookup, with no bearer check. Example: 7707083893 gives 200 {"id","inn"}; 7810001238
// gives 400 with its stored message; an INN not in the register gives 404.
void answer(Stand& stand, const std::string& inn, httplib::Response& res)
{
    EdoEntry e;
    {
        std::lock_guard<std::mutex> g(stand.lock());
        const auto it = registry().find(inn);
        // The entry is copied, not referenced, so the reply is built after the lock is released
        // and a concurrent /control/edo-ids cannot change it midway.
        e = it == registry().end() ? EdoEntry{"", "Организация не зарегистрирована", 404} : it->second;
    }
    // Refusal depends only on an empty id, so an entry posted as a bare "" string answers 200 with
    // an empty error_message.
    if (e.id.empty()) {
        replyJson(res, QJsonObject{{QStringLiteral("error_message"), QString::fromStdString(e.error)}},
                  e.status);
        return;
    }
    replyJson(res, QJsonObject{{QStringLiteral("id"), QString::fromStdString(e.id)},
                               {QStringLiteral("inn"), QString::fromStdString(inn)}});
}

// One buyer acceptance posted to an incoming document, identified by a fresh UUID.
struct Event
{
    std::string id;
    std::string body;    // the acceptance as it came
    std::string content; // the buyer's title to be signed
    // Set only after a signature over content verifies.
    bool signedOk = false;
};

// Seeded only by /control/edo/documents. item is the posted object without recipient_inn and
// content; the journal returns it as is, and status changes are written into it.
struct Incoming
{
    std::string recipientInn;
    QJsonObject item; // what the journal lists
    std::string content;
    std::vector<Event> events;
};

// Keyed by the id field of each seeded item.
std::map<std::string, Incoming>& incoming()
{
    static std::map<std::string, Incoming> docs;
    return docs;
}

// Printable forms and archives carry bytes that no text decoding survives.
std::string binaryTail(const std::string& id)
{
    // The length is explicit because the literal starts with a NUL; the const char* constructor
    // would stop there and give an empty prefix.
    std::string b("\x00\xff\xfe\xd0\x80\r\n", 7);
    b.append(id);
    // Explicit length again, so the leading NUL is kept.
    b.append(std::string("\x00\x01\x02\xc3\x28", 5));
    return b;
}

// The id is embedded between fixed head and tail bytes, so each document's form differs.
std::string printForm(const std::string& id)
{
    return "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n" + binaryTail(id) + "\n%%EOF\n";
}

// Fixed prefix and suffix bytes around binaryTail; the explicit lengths keep their embedded NULs.
std::string exchangeArchive(const std::string& id)
{
    return std::string("PK\x03\x04\x14\x00\x00\x00", 8) + binaryTail(id) + std::string("PK\x05\x06", 4);
}

// A missing parameter gives the fallback. A non-numeric one gives 0 from toLongLong, so limit=abc
// becomes 0 and is refused, and created_from=abc becomes 0.
qint64 param(const httplib::Request& req, const char* name, qint64 fallback)
{
    if (!req.has_param(name))
        return fallback;
    return QString::fromStdString(req.get_param_value(name)).toLongLong();
}

// limit/offset over the documents in the period (created_from/created_to, Unix seconds).
void replyJournal(const httplib::Request& req, httplib::Response& res, std::vector<QJsonObject> items,
                  const char* timeKey)
{
    // Both bounds are inclusive. The extreme defaults let an absent bound accept every time.
    const qint64 from = param(req, "created_from", LLONG_MIN);
    const qint64 to = param(req, "created_to", LLONG_MAX);
    std::vector<QJsonObject> period;
    for (const QJsonObject& o : items) {
        // JSON numbers come back as double. An item without the key reads as 0, which the default
        // period still accepts.
        const qint64 t = qint64(o.value(QLatin1String(timeKey)).toDouble());
        if (t >= from && t <= to)
            period.push_back(o);
    }
    // Newest first. std::sort is not stable, so items with equal times have no fixed order.
    std::sort(period.begin(), period.end(), [timeKey](const QJsonObject& a, const QJsonObject& b) {
        return a.value(QLatin1String(timeKey)).toDouble() > b.value(QLatin1String(timeKey)).toDouble();
    });
    const qint64 limit = param(req, "limit", 100);
    const qint64 offset = param(req, "offset", 0);
    // Checked after filtering but before the empty case. limit=0, limit=10001 or offset=-1 answer
    // 400 even for an empty journal.
    if (limit <= 0 || limit > 10000 || offset < 0) {
        edoError(res, 400, QStringLiteral("Неверные параметры запроса"));
        return;
    }
    if (period.empty()) {
        // EDO Lite's own spelling of an empty journal.
        replyText(res, R"({"items":[],"count":0})", "application/json", 200);
        return;
    }
    QJsonArray page;
    // Example: five documents in the period, offset 3, limit 100 gives indices 3 and 4 with count
    // 5. An offset past the end gives empty items but still the full count.
    for (qint64 i = offset; i < qint64(period.size()) && i < offset + limit; ++i)
        page.append(period[size_t(i)]);
    replyJson(res,
              QJsonObject{{QStringLiteral("items"), page}, {QStringLiteral("count"), qint64(period.size())}});
}

// An uploaded document has an empty number and recipient, type 524, zero totals and the upload
// time as date. Seeded ones carry the posted values.
QJsonObject outgoingItem(const std::string& id, const Outgoing& d)
{
    return QJsonObject{{QStringLiteral("id"), QString::fromStdString(id)},
                       {QStringLiteral("number"), QString::fromStdString(d.number)},
                       {QStringLiteral("date"), d.date},
                       {QStringLiteral("recipient"), d.recipient},
                       {QStringLiteral("type"), d.type},
                       {QStringLiteral("status"), d.status},
                       {QStringLiteral("total_price"), d.totalPrice},
                       {QStringLiteral("total_vat_amount"), d.totalVat}};
}

// The acceptance must say who signs and under what.
bool acceptanceReadable(const std::string& body)
{
    // Unparsable JSON yields an empty object, which then fails every test below.
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    const QJsonObject content = o.value(QStringLiteral("content")).toObject();
    // Requires status exactly 4, content.acceptance as an object and a non-empty
    // content.signer.surname. For example,
    // {"status":4,"content":{"acceptance":{},"signer":{"surname":"X"}}} passes.
    return o.value(QStringLiteral("status")).toInt() == 4 &&
           content.value(QStringLiteral("acceptance")).isObject() &&
           !content.value(QStringLiteral("signer"))
                .toObject()
                .value(QStringLiteral("surname"))
                .toString()
                .isEmpty();
}

// The incoming event flow runs in order: post an event, fetch that event's content, then post a
// signature over those bytes. Only a verified signature moves the document to status 4.
void registerEdoJournals(Stand& stand)
{
    auto& srv = stand.server();
    // {"documents": [{"recipient_inn", "id", "number", "type", "status", "date", "create_time_stamp",
    // "total_price", "sender": {"name", "inn"}, "content": Base64}]} replaces the incoming documents;
    // {"outgoing": [{"inn", "id", "number", "date", "type", "status", "total_price", "total_vat_amount",
    // "recipient": {...}, "content": Base64}]} adds outgoing ones.
    srv.Post("/control/edo/documents", [&stand](const httplib::Request& req, httplib::Response& res) {
        // A body that is not JSON leaves both maps untouched but still answers ok.
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        std::lock_guard<std::mutex> g(stand.lock());
        // Incoming documents are cleared whenever the key is present, even with an empty array.
        // Outgoing ones are never cleared; an entry with the same id is replaced.
        if (o.contains(QStringLiteral("documents")))
            incoming().clear();
        for (const QJsonValue& v : o.value(QStringLiteral("documents")).toArray()) {
            QJsonObject item = v.toObject();
            Incoming d;
            // take() removes these fields, so the journal item never exposes them.
            d.recipientInn = item.take(QStringLiteral("recipient_inn")).toString().toStdString();
            d.content = QByteArray::fromBase64(item.take(QStringLiteral("content")).toString().toLatin1())
                            .toStdString();
            d.item = item;
            // An item without id is stored under the empty key, and later items overwrite earlier
            // ones with the same id.
            incoming()[item.value(QStringLiteral("id")).toString().toStdString()] = d;
        }
        for (const QJsonValue& v : o.value(QStringLiteral("outgoing")).toArray()) {
            const QJsonObject item = v.toObject();
            Outgoing d;
            d.inn = item.value(QStringLiteral("inn")).toString().toStdString();
            d.content = QByteArray::fromBase64(item.value(QStringLiteral("content")).toString().toLatin1())
                            .toStdString();
            d.number = item.value(QStringLiteral("number")).toString().toStdString();
            d.date = qint64(item.value(QStringLiteral("date")).toDouble());
            d.recipient = item.value(QStringLiteral("recipient")).toObject();
            d.type = item.value(QStringLiteral("type")).toInt(524);
            d.status = item.value(QStringLiteral("status")).toInt();
            d.totalPrice = qint64(item.value(QStringLiteral("total_price")).toDouble());
            d.totalVat = qint64(item.value(QStringLiteral("total_vat_amount")).toDouble());
            outgoing()[item.value(QStringLiteral("id")).toString().toStdString()] = d;
        }
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    // The incoming documents with their status and acceptance events.
    srv.Get("/control/edo/incoming", [&stand](const httplib::Request&, httplib::Response& res) {
        QJsonArray docs;
        std::lock_guard<std::mutex> g(stand.lock());
        for (const auto& [id, d] : incoming()) {
            QJsonArray events;
            for (const Event& e : d.events)
                events.append(QJsonObject{{QStringLiteral("id"), QString::fromStdString(e.id)},
                                          {QStringLiteral("body"), QString::fromStdString(e.body)},
                                          {QStringLiteral("signed"), e.signedOk}});
            // A copy of the journal item with the events attached; each body is the raw request
            // text of the acceptance.
            QJsonObject o = d.item;
            o.insert(QStringLiteral("events"), events);
            docs.append(o);
        }
        replyJson(res, QJsonObject{{QStringLiteral("documents"), docs}});
    });

    // Lists only documents whose recipient_inn equals the bearer's INN. An empty INN ends the
    // handler with no further reply.
    srv.Get("/edo/api/v1/incoming-documents", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = stand.requireBearer(req, res);
        if (inn.empty())
            return;
        std::vector<QJsonObject> items;
        {
            std::lock_guard<std::mutex> g(stand.lock());
            for (const auto& [id, d] : incoming())
                if (d.recipientInn == inn)
                    items.push_back(d.item);
        }
        // Filters and sorts on create_time_stamp exactly as seeded.
        replyJournal(req, res, items, "create_time_stamp");
    });
    srv.Get("/edo/api/v1/outgoing-documents", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = stand.requireBearer(req, res);
        if (inn.empty())
            return;
        std::vector<QJsonObject> items;
        {
            std::lock_guard<std::mutex> g(stand.lock());
            for (const auto& [id, d] : outgoing())
                if (d.inn == inn)
                    items.push_back(outgoingItem(id, d));
        }
        // date is the upload time in seconds or the seeded value, in the same units as
        // created_from and created_to.
        replyJournal(req, res, items, "date");
    });

    // Printable form and the whole exchange of a document of either direction; false (answered)
    // when the participant has no such document.
    auto known = [&stand](const httplib::Request& req, httplib::Response& res) {
        // matches[1] is the direction and matches[2] the id. Both directions require the document
        // to belong to the bearer's INN.
        const std::string inn = stand.requireBearer(req, res);
        if (inn.empty())
            return false;
        const std::string id = req.matches[2].str();
        std::lock_guard<std::mutex> g(stand.lock());
        bool found = false;
        if (req.matches[1].str() == "incoming") {
            const auto it = incoming().find(id);
            found = it != incoming().end() && it->second.recipientInn == inn;
        } else {
            const auto it = outgoing().find(id);
            found = it != outgoing().end() && it->second.inn == inn;
        }
        if (!found)
            edoError(res, 404, QStringLiteral("Документ не найден"));
        return found;
    };
    srv.Get(R"(/edo/api/v1/(incoming|outgoing)-documents/([^/]+)/print)",
            [known](const httplib::Request& req, httplib::Response& res) {
                if (known(req, res))
                    res.set_content(printForm(req.matches[2].str()), "application/pdf");
            });
    srv.Get(R"(/edo/api/v1/(incoming|outgoing)-documents/([^/]+))",
            [known](const httplib::Request& req, httplib::Response& res) {
                if (!known(req, res))
                    return;
                if (req.get_header_value("Accept") != "application/zip")
                    edoError(res, 406, QStringLiteral("Поддерживается только application/zip"));
                else
                    res.set_content(exchangeArchive(req.matches[2].str()), "application/zip");
            });
    // Returns the seeded bytes, Base64-decoded when seeded, for the owner only.
    srv.Get(R"(/edo/api/v1/incoming-documents/([^/]+)/content)",
            [&stand](const httplib::Request& req, httplib::Response& res) {
                const std::string inn = stand.requireBearer(req, res);
                if (inn.empty())
                    return;
                std::lock_guard<std::mutex> g(stand.lock());
                const auto it = incoming().find(req.matches[1].str());
                if (it == incoming().end() || it->second.recipientInn != inn) {
                    edoError(res, 404, QStringLiteral("Документ не найден"));
                    return;
                }
                res.set_content(it->second.content, "application/xml");
            });

    srv.Post(R"(/edo/api/v1/incoming-documents/([^/]+)/events)",
             [&stand](const httplib::Request& req, httplib::Response& res) {
                 const std::string inn = stand.requireBearer(req, res);
                 if (inn.empty())
                     return;
                 std::lock_guard<std::mutex> g(stand.lock());
                 const auto it = incoming().find(req.matches[1].str());
                 if (it == incoming().end() || it->second.recipientInn != inn) {
                     edoError(res, 404, QStringLiteral("Документ не найден"));
                     return;
                 }
                 Incoming& d = it->second;
                 // Status 4 comes from a verified signature or from seeding. The reply is a
                 // literal flat body with 405, not the errors array.
                 if (d.item.value(QStringLiteral("status")).toInt() == 4) {
                     replyText(res, R"({"error_message":"Документ уже подписан"})", "application/json", 405);
                     return;
                 }
                 // Checked after the signed test, so a signed document answers 405 even to a
                 // malformed acceptance.
                 if (!acceptanceReadable(req.body)) {
                     edoError(res, 422, QStringLiteral("Неверное содержание титула покупателя"));
                     return;
                 }
                 Event e;
                 e.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
                 e.body = req.body;
                 // The event id sits inside the XML, so each event's title has distinct bytes. A
                 // signature must cover exactly these bytes, CRLFs included.
                 e.content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Файл ИдФайл=\"ON_NSCHFDOPPOK_" +
                             e.id + "\" ВерсФорм=\"5.03\"/>\r\n";
                 // While the document is unsigned, further events are appended rather than
                 // rejected.
                 d.events.push_back(e);
                 // Any event marks the document as seen.
                 const int status = d.item.value(QStringLiteral("status")).toInt();
                 // Status 2 becomes 12 and 3 becomes 13; any other value, including 12 or 13 after
                 // a first event, is left as is.
                 if (status == 2 || status == 3)
                     d.item.insert(QStringLiteral("status"), status + 10);
                 replyJson(res, QJsonObject{{QStringLiteral("id"), QString::fromStdString(e.id)}}, 201);
             });
    // Takes no lock itself; callers must hold stand.lock(). The returned pointer points into the
    // events vector and is used only while that lock is held.
    auto findEvent = [](const std::string& doc, const std::string& event) -> Event* {
        const auto it = incoming().find(doc);
        if (it == incoming().end())
            return nullptr;
        for (Event& e : it->second.events)
            if (e.id == event)
                return &e;
        return nullptr;
    };
    // The client fetches these bytes to sign them.
    srv.Get(R"(/edo/api/v1/incoming-documents/([^/]+)/events/([^/]+)/content)",
            [&stand, findEvent](const httplib::Request& req, httplib::Response& res) {
                if (stand.requireBearer(req, res).empty())
                    return;
                std::lock_guard<std::mutex> g(stand.lock());
                const Event* e = findEvent(req.matches[1].str(), req.matches[2].str());
                if (!e) {
                    edoError(res, 404, QStringLiteral("Событие не найдено"));
                    return;
                }
                res.set_content(e->content, "application/xml");
            });
    srv.Post(R"(/edo/api/v1/incoming-documents/([^/]+)/events/([^/]+)/signature)",
             [&stand, findEvent](const httplib::Request& req, httplib::Response& res) {
                 if (stand.requireBearer(req, res).empty())
                     return;
                 // The content is copied so that verification runs without the lock. The event is
                 // looked up again afterwards, because the documents may be reseeded in between.
                 std::string content;
                 {
                     std::lock_guard<std::mutex> g(stand.lock());
                     const Event* e = findEvent(req.matches[1].str(), req.matches[2].str());
                     if (!e) {
                         edoError(res, 404, QStringLiteral("Событие не найдено"));
                         return;
                     }
                     content = e->content;
                 }
                 // Checks the Base64 body as a signature against the copied event content.
                 const CmsResult check = stand.verifier().verifyBase64(req.body, &content);
                 if (!check.ok) {
                     edoError(res, 400,
                              QStringLiteral("Ошибка при проверке подписи: ") +
                                  QString::fromStdString(check.error));
                     return;
                 }
                 std::lock_guard<std::mutex> g(stand.lock());
                 // If the document or event vanished during verification, nothing is marked, but
                 // the reply is still 201.
                 if (Event* e = findEvent(req.matches[1].str(), req.matches[2].str())) {
                     e->signedOk = true;
                     // From now on, new events on this document are refused with 405.
                     incoming()[req.matches[1].str()].item.insert(QStringLiteral("status"), 4);
                 }
                 // 201 with an empty body.
                 res.status = 201;
             });
}

} // namespace

// The outgoing flow runs in order: upload, fetch the stored content, then post a signature over
// it. registerEdoJournals is registered last and shares the same lock and maps.
void registerEdo(Stand& stand)
{
    auto& srv = stand.server();
    // {"INN": "id"} or {"INN": {"error": "...", "status": 404}}
    srv.Post("/control/edo-ids", [&stand](const httplib::Request& req, httplib::Response& res) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        std::lock_guard<std::mutex> g(stand.lock());
        // Each key replaces its whole entry. A string sets the id; anything else is read as an
        // object, so a number gives an empty error and status 404.
        for (auto it = o.begin(); it != o.end(); ++it) {
            EdoEntry e;
            if (it.value().isString()) {
                e.id = it.value().toString().toStdString();
            } else {
                const QJsonObject v = it.value().toObject();
                e.error = v.value(QStringLiteral("error")).toString().toStdString();
                e.status = v.value(QStringLiteral("status")).toInt(404);
            }
            registry()[it.key().toStdString()] = e;
        }
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    // The participant's own id: with the access token, answered as plain text.
    srv.Get(R"(/gismt/api/v3/true-api/edo/inn/(\d+))",
            [&stand](const httplib::Request& req, httplib::Response& res) {
                // Unlike v4, this needs a bearer and answers with the bare id as text.
                if (stand.requireBearer(req, res).empty())
                    return;
                std::lock_guard<std::mutex> g(stand.lock());
                const auto it = registry().find(req.matches[1].str());
                // Unknown and refused INNs both get the same fixed message with 404, ignoring the
                // entry's own error and status.
                if (it == registry().end() || it->second.id.empty()) {
                    replyJson(res,
                              QJsonObject{{QStringLiteral("error_message"),
                                           QStringLiteral("Организация не зарегистрирована")}},
                              404);
                    return;
                }
                res.set_content(it->second.id, "text/plain");
            });
    srv.Get(R"(/gismt/api/v4/true-api/edo/inn/(\d+))",
            [&stand](const httplib::Request& req, httplib::Response& res) {
                answer(stand, req.matches[1].str(), res);
            });

    srv.Post("/edo/api/v1/outgoing-documents", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = stand.requireBearer(req, res);
        if (inn.empty())
            return;
        if (!req.has_file("content")) {
            // A literal array body, shaped differently from edoError.
            replyText(res, R"([{"err_message":"Не передан файл документа"}])", "application/json", 400);
            return;
        }
        const httplib::MultipartFormData file = req.get_file_value("content");
        // rfind at position 0 is a prefix test, so a leading BOM or whitespace is refused with
        // 422.
        if (file.content.rfind("<?xml", 0) != 0) {
            edoError(res, 422, QStringLiteral("Файл не является документом XML"));
            return;
        }
        Outgoing doc;
        doc.inn = inn;
        doc.fileName = file.filename;
        // Stored with a line end of its own, as the operator re-saves what it receives.
        doc.content = file.content + "\r\n";
        // Unix seconds, the unit the journal's period filter uses.
        doc.date = QDateTime::currentSecsSinceEpoch();
        const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        {
            std::lock_guard<std::mutex> g(stand.lock());
            // Stored as a draft with status 0 until a signature verifies.
            outgoing()[id] = doc;
        }
        replyJson(res, QJsonObject{{QStringLiteral("id"), QString::fromStdString(id)}}, 201);
    });
    srv.Get(R"(/edo/api/v1/outgoing-documents/([^/]+)/content)",
            [&stand](const httplib::Request& req, httplib::Response& res) {
                if (stand.requireBearer(req, res).empty())
                    return;
                std::lock_guard<std::mutex> g(stand.lock());
                const auto it = outgoing().find(req.matches[1].str());
                if (it == outgoing().end()) {
                    edoError(res, 404, QStringLiteral("Документ не найден"));
                    return;
                }
                // The bytes a client must sign, including the appended CRLF.
                res.set_content(it->second.content, "application/xml");
            });
    srv.Post(R"(/edo/api/v1/outgoing-documents/([^/]+)/signature)", [&stand](const httplib::Request& req,
                                                                             httplib::Response& res) {
        if (stand.requireBearer(req, res).empty())
            return;
        std::string content;
        {
            std::lock_guard<std::mutex> g(stand.lock());
            const auto it = outgoing().find(req.matches[1].str());
            if (it == outgoing().end()) {
                edoError(res, 404, QStringLiteral("Документ не найден"));
                return;
            }
            content = it->second.content;
        }
        // Verified against the stored copy taken under the lock, not against anything the client
        // sent.
        const CmsResult check = stand.verifier().verifyBase64(req.body, &content);
        if (!check.ok) {
            edoError(res, 400,
                     QStringLiteral("Ошибка при проверке подписи: ") + QString::fromStdString(check.error));
            return;
        }
        std::lock_guard<std::mutex> g(stand.lock());
        // operator[] looks the id up again; the Base64 body is kept as received.
        Outgoing& doc = outgoing()[req.matches[1].str()];
        doc.signature = req.body;
        doc.status = 1;
        res.status = 201;
    });
    // What the stand keeps: [{"id", "fileName", "status", "signature", "content"}].
    srv.Get("/control/edo/outgoing", [&stand](const httplib::Request&, httplib::Response& res) {
        QJsonArray docs;
        std::lock_guard<std::mutex> g(stand.lock());
        for (const auto& [id, d] : outgoing())
            docs.append(QJsonObject{{QStringLiteral("id"), QString::fromStdString(id)},
                                    {QStringLiteral("fileName"), QString::fromStdString(d.fileName)},
                                    {QStringLiteral("status"), d.status},
                                    {QStringLiteral("signature"), QString::fromStdString(d.signature)},
                                    {QStringLiteral("content"),
                                     QString::fromLatin1(QByteArray::fromStdString(d.content).toBase64())}});
        replyJson(res, QJsonObject{{QStringLiteral("documents"), docs}});
    });
    // Registered after the register and outgoing routes, on the same server.
    registerEdoJournals(stand);
}
