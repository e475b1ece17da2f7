// National Catalogue: feeds of product cards and their status, GTIN generation, the list of a
// participant's cards, moderation, the card being edited, and publication by signed documents.
// The product read by GTIN lives with the code endpoints. Tests set up the catalogue through
// /control/nk.
#include "CmsVerifier.h"
#include "Stand.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QUrlQuery>

#include <map>

namespace {

// One stored product card together with the participant it belongs to and the publication document
// it was last given.
struct NkCard
{
    // Handlers read and update the card's status fields in place, and goodOf hands this object out
    // without its feed field.
    QJsonObject card; // good_id, gtin, good_name, brand_name, tnved, good_status, ..., the feed's card
    // Owner INN, compared with the caller's INN so that list, moderation, product and publication
    // handlers only touch a participant's own cards.
    std::string inn;
    // Empty until feed-product-document issues a document; the signing handler accepts only base64
    // content that decodes to exactly these bytes, and publishing leaves it stored.
    QByteArray xml; // the publication document last handed out
};

// Whole catalogue state, shared by all handlers; it has no lock of its own, so every access
// happens under stand.lock().
struct NkState
{
    // Filled only through /control/nk; a key registered without an inn maps to an empty INN.
    std::map<std::string, std::string> apikeys; // key -> INN
    // std::map keeps cards in good_id order, which fixes the order of every list, the paging in
    // product-list and which card feed-product finds first.
    std::map<long long, NkCard> cards;          // good id -> card
    std::map<std::string, QJsonObject> feeds;   // feed id -> result of feed-status
    // Every GTIN from newGtin, including those given to cards made by /control/nk; generate-gtins
    // with exist=1 filters this by owner and by whether any card uses the GTIN.
    std::map<std::string, std::string> issued;  // generated GTIN -> INN
    // Cards created here or by an accepted feed take ids from this counter, so a missing good_id
    // read as 0 never matches an existing card.
    long long nextGoodId = 100001;
    // Serial for newGtin, zero-padded to nine digits after the fixed prefix.
    long long nextGtin = 1;
    // Feed ids are this counter as a decimal string; rejected feeds use up an id too.
    long long nextFeed = 1;
    int listLimit = 10000; // more cards than this in one list answer 413
};

// Function-local static, so one catalogue lives for the whole process and survives until
// /control/nk resets it.
NkState& nk()
{
    static NkState s;
    return s;
}

QJsonObject bodyObject(const httplib::Request& req)
{
    // Invalid JSON or a body that is not an object yields an empty object, so callers see every
    // field as missing.
    return QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
}

void nkError(httplib::Response& res, int status, const QString& message)
{
    replyJson(res, QJsonObject{{QStringLiteral("error"), message}}, status);
}

// The participant of a request: the producer's key when given (an unknown key is refused),
// else the access token.
std::string nkInn(Stand& stand, const httplib::Request& req, httplib::Response& res)
{
    if (req.has_param("apikey")) {
        std::lock_guard<std::mutex> g(stand.lock());
        const auto it = nk().apikeys.find(req.get_param_value("apikey"));
        if (it != nk().apikeys.end())
            return it->second;
        nkError(res, 401, QStringLiteral("Неверный apikey"));
        return {};
    }
    // The token path runs without the catalogue lock, since it reads no catalogue state.
    const std::string inn = stand.bearerInn(req);
    if (inn.empty())
        nkError(res, 401, QStringLiteral("Не указан apikey или токен"));
    return inn;
}

// Weights alternate 3,1,3,... from the first of the thirteen digits. For "0460000000001" the sum
// is 4*1 + 6*3 + 1*3 = 25, so the digit is (10 - 5) % 10 = 5.
int checkDigit(const QString& first13)
{
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        const int d = first13[i].digitValue();
        sum += d * ((i % 2) ? 1 : 3);
    }
    // The outer % 10 turns a sum that already ends in 0 into check digit 0 instead of 10.
    return (10 - sum % 10) % 10;
}

// Needs exactly fourteen digits whose last one equals checkDigit of the first thirteen. For
// example "04600000000015" passes and "04600000000016" fails.
bool validGtin(const QString& g)
{
    if (g.size() != 14)
        return false;
    for (const QChar c : g)
        if (!c.isDigit())
            return false;
    return checkDigit(g.left(13)) == g[13].digitValue();
}

QString newGtin(const std::string& inn)
{
    // With nextGtin 1 this yields "0460" + "000000001" = "0460000000001", and the check digit 5
    // completes "04600000000015".
    const QString first =
        QStringLiteral("0460") + QStringLiteral("%1").arg(nk().nextGtin++, 9, 10, QLatin1Char('0'));
    const QString g = first + QString::number(checkDigit(first));
    // Records the owner so generate-gtins can list this participant's GTINs that no card uses yet.
    nk().issued[g.toStdString()] = inn;
    return g;
}

// Returns the value of the first attribute whose attr_id matches, or an empty string when there is
// none. Because a missing attr_id reads as 0, an id of 0 would also match attributes that lack it.
QString attrValue(const QJsonObject& card, int id)
{
    for (const QJsonValue& a : card.value(QStringLiteral("good_attrs")).toArray())
        if (a.toObject().value(QStringLiteral("attr_id")).toInt() == id)
            return a.toObject().value(QStringLiteral("attr_value")).toString();
    return {};
}

// Why the catalogue refuses one card of a feed, empty when it takes it.
QStringList cardErrors(const QJsonObject& c)
{
    QStringList e;
    const bool tech = c.value(QStringLiteral("is_tech_gtin")).toInt() == 1;
    const bool set = c.value(QStringLiteral("is_set")).toInt() == 1;
    // A card that carries good_id is a change to an existing card, so it skips the tnved, GTIN and
    // category checks that apply only to new cards.
    const bool change = c.contains(QStringLiteral("good_id"));
    if (!c.value(QStringLiteral("moderation")).isDouble())
        e << QStringLiteral("moderation должен быть числом");
    if (change) {
        if (!c.value(QStringLiteral("good_id")).isDouble())
            e << QStringLiteral("good_id должен быть числом");
    } else {
        const QString tnved = c.value(QStringLiteral("tnved")).toString();
        if (tnved.size() != 10)
            e << QStringLiteral("Неверный код ТН ВЭД");
        if (tech && (c.contains(QStringLiteral("gtin")) || c.contains(QStringLiteral("categories"))))
            e << QStringLiteral("Техническая карточка не содержит gtin и categories");
        if (!tech && !validGtin(c.value(QStringLiteral("gtin")).toString()))
            e << QStringLiteral("Неверный GTIN");
        // An empty or missing categories array gives an undefined first element, which is not a
        // number and so reports the missing category.
        if (!tech && !set && !c.value(QStringLiteral("categories")).toArray().at(0).isDouble())
            e << QStringLiteral("Не указана категория");
    }
    if (c.value(QStringLiteral("good_name")).toString().trimmed().isEmpty())
        e << QStringLiteral("Не указано наименование");
    // Sets are checked on their components' quantities and must not carry good_attrs; other cards
    // need string attribute values and attribute 12 filled.
    if (set) {
        if (c.contains(QStringLiteral("good_attrs")))
            e << QStringLiteral("Набор не содержит good_attrs");
        for (const QJsonValue& s : c.value(QStringLiteral("set_gtins")).toArray())
            if (!s.toObject().value(QStringLiteral("quantity")).isDouble())
                e << QStringLiteral("Количество в составе набора должно быть числом");
    } else {
        for (const QJsonValue& a : c.value(QStringLiteral("good_attrs")).toArray())
            if (!a.toObject().value(QStringLiteral("attr_value")).isString())
                e << QStringLiteral("attr_value должен быть строкой");
        if (attrValue(c, 12).isEmpty())
            e << QStringLiteral("Не указан вид товара");
    }
    return e;
}

QJsonObject goodOf(const NkCard& c)
{
    // Copy with the feed field removed; the stored card keeps it.
    QJsonObject o = c.card;
    o.remove(QStringLiteral("feed"));
    return o;
}

QString xmlEscape(QString s)
{
    // The ampersand is replaced first; otherwise the ampersands inserted for < and > would be
    // escaped a second time.
    return s.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

} // namespace

// Handlers capture stand by reference, so stand must outlive the server they are registered on.
void registerNationalCatalogue(Stand& stand)
{
    auto& srv = stand.server();

    // POST {"apikey": "K", "inn": "I"} | {"inn": "I", "generate": N, "status": "published",
    //       "detailed": "notsigned"} | {"cards": [...], "inn": "I"} | {"listLimit": N} | {"reset": true}
    srv.Post("/control/nk", [&stand](const httplib::Request& req, httplib::Response& res) {
        // A body that does not parse acts like an empty object, and the handler still answers ok
        // with no good_ids.
        const QJsonObject o = bodyObject(req);
        std::lock_guard<std::mutex> g(stand.lock());
        // Reset runs before everything else, so the remaining fields of the same body apply to a
        // fresh catalogue.
        if (o.value(QStringLiteral("reset")).toBool())
            nk() = NkState{};
        const std::string inn = o.value(QStringLiteral("inn")).toString().toStdString();
        if (o.contains(QStringLiteral("apikey")))
            nk().apikeys[o.value(QStringLiteral("apikey")).toString().toStdString()] = inn;
        if (o.contains(QStringLiteral("listLimit")))
            nk().listLimit = o.value(QStringLiteral("listLimit")).toInt();
        const int n = o.value(QStringLiteral("generate")).toInt();
        const QString status = o.value(QStringLiteral("status")).toString(QStringLiteral("published"));
        // The detailed status defaults to the main status, so {"generate": 2} makes two published
        // cards with detailed status published.
        const QString detailed = o.value(QStringLiteral("detailed")).toString(status);
        const QString tnved = o.value(QStringLiteral("tnved")).toString(QStringLiteral("2404120000"));
        for (int i = 0; i < n; ++i) {
            const long long id = nk().nextGoodId++;
            // Generated GTINs go into issued as well, so these cards' GTINs never show up in
            // generate-gtins with exist=1.
            nk().cards[id] =
                NkCard{QJsonObject{{QStringLiteral("good_id"), id},
                                   {QStringLiteral("gtin"), newGtin(inn)},
                                   {QStringLiteral("good_name"), QStringLiteral("Жидкость №%1").arg(i + 1)},
                                   {QStringLiteral("brand_name"), QStringLiteral("Марка")},
                                   {QStringLiteral("tnved"), tnved},
                                   {QStringLiteral("good_status"), status},
                                   {QStringLiteral("good_detailed_status"), QJsonArray{detailed}},
                                   {QStringLiteral("updated_date"), QStringLiteral("2024-03-01T10:20:30")}},
                       inn,
                       {}};
        }
        QJsonArray ids;
        // Given cards are stored as sent except that good_id is overwritten with a new id; the new
        // ids come back in good_ids in the same order.
        for (const QJsonValue& v : o.value(QStringLiteral("cards")).toArray()) {
            QJsonObject c = v.toObject();
            const long long id = nk().nextGoodId++;
            c.insert(QStringLiteral("good_id"), id);
            nk().cards[id] = NkCard{c, inn, {}};
            ids.append(id);
        }
        // {"feed_id": "F", "status": "Rejected", "error_details": {...}}
        if (o.contains(QStringLiteral("feed_id"))) {
            // operator[] creates the feed when it is unknown, and an existing feed keeps any
            // fields not overwritten here. The status comes from the feed_status field.
            QJsonObject& f = nk().feeds[o.value(QStringLiteral("feed_id")).toString().toStdString()];
            f.insert(QStringLiteral("status"), o.value(QStringLiteral("feed_status")).toString());
            if (o.contains(QStringLiteral("error_details")))
                f.insert(QStringLiteral("error_details"), o.value(QStringLiteral("error_details")));
        }
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("good_ids"), ids}});
    });
    srv.Get("/control/nk", [&stand](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> g(stand.lock());
        QJsonArray cards;
        for (const auto& [id, c] : nk().cards)
            cards.append(goodOf(c));
        replyJson(res, QJsonObject{{QStringLiteral("cards"), cards}});
    });

    // The feed is checked as a whole: if any card fails cardErrors, none is stored. Either way a
    // feed id is taken and its status is kept for feed-status.
    srv.Post("/nk/v3/feed", [&stand](const httplib::Request& req, httplib::Response& res) {
        // The feed goes with the access token; the producer's key may come beside it.
        const std::string inn = nkInn(stand, req, res);
        if (inn.empty())
            return;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
        if (!doc.isArray() || doc.array().isEmpty()) {
            nkError(res, 400, QStringLiteral("Тело запроса должно быть массивом карточек"));
            return;
        }
        std::lock_guard<std::mutex> g(stand.lock());
        QJsonArray items;
        // Only failing cards are reported, keyed by their gtin, which is an empty string for
        // technical cards that carry none.
        for (const QJsonValue& v : doc.array()) {
            const QJsonObject c = v.toObject();
            const QStringList errors = cardErrors(c);
            if (errors.isEmpty())
                continue;
            QJsonArray e;
            for (const QString& t : errors)
                e.append(QJsonObject{{QStringLiteral("text"), t}});
            items.append(QJsonObject{{QStringLiteral("gtin"), c.value(QStringLiteral("gtin")).toString()},
                                     {QStringLiteral("errors"), e}});
        }
        const std::string feedId = std::to_string(nk().nextFeed++);
        QJsonObject status{{QStringLiteral("feed_id"), QString::fromStdString(feedId)}};
        if (!items.isEmpty()) {
            status.insert(QStringLiteral("status"), QStringLiteral("Rejected"));
            status.insert(
                QStringLiteral("error_details"),
                QJsonObject{{QStringLiteral("commonError"), QStringLiteral("Карточки не прошли проверку")},
                            {QStringLiteral("items"), items}});
        } else {
            status.insert(QStringLiteral("status"), QStringLiteral("Received"));
            for (const QJsonValue& v : doc.array()) {
                const QJsonObject c = v.toObject();
                const bool moderation = c.value(QStringLiteral("moderation")).toInt() == 1;
                const QString s = moderation ? QStringLiteral("moderation") : QStringLiteral("draft");
                // A missing good_id reads as 0, and an id not in the catalogue gets a fresh one. A
                // known id replaces the stored card under that id.
                long long id = c.value(QStringLiteral("good_id")).toInteger(0);
                if (!nk().cards.count(id))
                    id = nk().nextGoodId++;
                QJsonObject good = c;
                good.insert(QStringLiteral("good_id"), id);
                // Copies brand into brand_name; when brand is missing the inserted value is
                // undefined, which QJsonObject treats as removing the key.
                good.insert(QStringLiteral("brand_name"), c.value(QStringLiteral("brand")));
                good.insert(QStringLiteral("good_status"), s);
                good.insert(QStringLiteral("good_detailed_status"), QJsonArray{s});
                // UTC in the same T-separated form that product-list parses for its date filter.
                good.insert(QStringLiteral("updated_date"),
                            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")));
                if (c.contains(QStringLiteral("gtin")))
                    good.insert(
                        QStringLiteral("identified_by"),
                        QJsonArray{QJsonObject{{QStringLiteral("value"), c.value(QStringLiteral("gtin"))},
                                               {QStringLiteral("type"), QStringLiteral("gtin")}}});
                nk().cards[id] = NkCard{good, inn, {}};
            }
        }
        nk().feeds[feedId] = status;
        replyJson(res,
                  QJsonObject{{QStringLiteral("result"),
                               QJsonObject{{QStringLiteral("feed_id"), QString::fromStdString(feedId)}}}});
    });

    srv.Get("/nk/v3/feed-status", [&stand](const httplib::Request& req, httplib::Response& res) {
        if (nkInn(stand, req, res).empty())
            return;
        std::lock_guard<std::mutex> g(stand.lock());
        const auto it = nk().feeds.find(req.get_param_value("feed_id"));
        // A known feed is still answered 404 unless verbose=true is passed.
        if (it == nk().feeds.end() || req.get_param_value("verbose") != "true") {
            nkError(res, 404, QStringLiteral("Фид не найден"));
            return;
        }
        replyJson(res, QJsonObject{{QStringLiteral("result"), it->second}});
    });

    srv.Post("/nk/v3/generate-gtins", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = nkInn(stand, req, res);
        if (inn.empty())
            return;
        std::lock_guard<std::mutex> g(stand.lock());
        QJsonArray drafts;
        // With exist=1 no GTINs are created. The answer lists this participant's issued GTINs, in
        // string order, that no card of any participant carries.
        if (req.get_param_value("exist") == "1") {
            for (const auto& [gtin, owner] : nk().issued) {
                bool used = false;
                for (const auto& [id, c] : nk().cards)
                    used |= c.card.value(QStringLiteral("gtin")).toString().toStdString() == gtin;
                if (owner == inn && !used)
                    drafts.append(QJsonObject{{QStringLiteral("gtin"), QString::fromStdString(gtin)}});
            }
        } else {
            // A missing or non-numeric quantity reads as 0 and gets the range error. That error
            // goes out as an empty result with an error field, with no status code passed.
            const int n = QString::fromStdString(req.get_param_value("quantity")).toInt();
            if (n < 1 || n > 100) {
                replyJson(res, QJsonObject{{QStringLiteral("result"), QJsonObject{}},
                                           {QStringLiteral("error"),
                                            QStringLiteral("Количество GTIN должно быть от 1 до 100")}});
                return;
            }
            for (int i = 0; i < n; ++i)
                drafts.append(QJsonObject{{QStringLiteral("gtin"), newGtin(inn)}});
        }
        replyJson(res,
                  QJsonObject{{QStringLiteral("result"), QJsonObject{{QStringLiteral("drafts"), drafts}}}});
    });

    srv.Get("/nk/v4/product-list", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = nkInn(stand, req, res);
        if (inn.empty())
            return;
        const int limit = QString::fromStdString(req.get_param_value("limit")).toInt();
        const int offset = QString::fromStdString(req.get_param_value("offset")).toInt();
        // Both bounds must use a space between date and time, unlike the T-separated updated_date
        // of stored cards; an unparsable bound is refused with 400.
        const QDateTime from = QDateTime::fromString(QString::fromStdString(req.get_param_value("from_date")),
                                                     QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        const QDateTime to = QDateTime::fromString(QString::fromStdString(req.get_param_value("to_date")),
                                                   QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (limit < 1 || limit > 1000 || offset < 0 || !from.isValid() || !to.isValid()) {
            nkError(res, 400, QStringLiteral("Неверные параметры запроса"));
            return;
        }
        const QString status = QString::fromStdString(req.get_param_value("good_status"));
        std::lock_guard<std::mutex> g(stand.lock());
        QJsonArray all;
        for (const auto& [id, c] : nk().cards) {
            if (c.inn != inn)
                continue;
            if (!status.isEmpty() && c.card.value(QStringLiteral("good_status")).toString() != status)
                continue;
            const QDateTime t = QDateTime::fromString(c.card.value(QStringLiteral("updated_date")).toString(),
                                                      QStringLiteral("yyyy-MM-ddThh:mm:ss"));
            // Bounds are inclusive. A card whose updated_date is missing or unparsable is never
            // dropped by the date filter.
            if (t.isValid() && (t < from || t > to))
                continue;
            all.append(goodOf(c));
        }
        // The limit applies to the whole filtered set before paging, so a small page still fails
        // with 413 when more than listLimit cards match. In that case total reports the full
        // count.
        if (all.size() > nk().listLimit) {
            replyJson(res,
                      QJsonObject{{QStringLiteral("result"), QStringLiteral("Слишком много карточек")},
                                  {QStringLiteral("total"), int(all.size())},
                                  {QStringLiteral("errors"),
                                   QJsonArray{QJsonObject{{QStringLiteral("message"),
                                                           QStringLiteral("Превышен лимит выдачи")}}}}},
                      413);
            return;
        }
        QJsonArray goods;
        // Pages the filtered cards in good_id order. For example, with four matches, offset 2 and
        // limit 3 the answer holds the third and fourth cards, and total is 4.
        for (int i = offset; i < all.size() && i < offset + limit; ++i)
            goods.append(all[i]);
        replyJson(res, QJsonObject{
                           {QStringLiteral("result"), QJsonObject{{QStringLiteral("total"), int(all.size())},
                                                                  {QStringLiteral("goods"), goods}}}});
    });

    srv.Get("/nk/v3/feed-moderation", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = nkInn(stand, req, res);
        if (inn.empty())
            return;
        std::lock_guard<std::mutex> g(stand.lock());
        // A missing or non-numeric good_id reads as 0, which matches no card.
        const long long id = QString::fromStdString(req.get_param_value("good_id")).toLongLong();
        const auto it = nk().cards.find(id);
        // Someone else's card gets the same answer as an unknown one: only an error field, with no
        // status code passed.
        if (it == nk().cards.end() || it->second.inn != inn) {
            replyJson(res, QJsonObject{{QStringLiteral("error"), QStringLiteral("Карточка не найдена")}});
            return;
        }
        // Moderation is set directly, whatever the card's previous status was.
        it->second.card.insert(QStringLiteral("good_status"), QStringLiteral("moderation"));
        it->second.card.insert(QStringLiteral("good_detailed_status"),
                               QJsonArray{QStringLiteral("moderation")});
        replyJson(res, QJsonObject{{QStringLiteral("result"), QJsonObject{{QStringLiteral("good_id"), id}}}});
    });

    srv.Get("/nk/v3/feed-product", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = nkInn(stand, req, res);
        if (inn.empty())
            return;
        const QString gtin = QString::fromStdString(req.get_param_value("gtin"));
        std::lock_guard<std::mutex> g(stand.lock());
        // Returns the first owned card in good_id order with that GTIN; when there is none, the
        // body is the literal empty object.
        for (const auto& [id, c] : nk().cards)
            if (c.inn == inn && c.card.value(QStringLiteral("gtin")).toString() == gtin) {
                replyJson(res, QJsonObject{{QStringLiteral("result"), QJsonArray{goodOf(c)}}});
                return;
            }
        replyText(res, "{}", "application/json; charset=utf-8");
    });

    srv.Post("/nk/v3/feed-product-document", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = nkInn(stand, req, res);
        if (inn.empty())
            return;
        const QJsonObject o = bodyObject(req);
        const QJsonArray gtins = o.value(QStringLiteral("gtins")).toArray();
        // The agreement must be the boolean true; a string or 1 is refused.
        if (o.value(QStringLiteral("publicationAgreement")) != QJsonValue(true) || gtins.isEmpty() ||
            gtins.size() > 10) {
            nkError(res, 400, QStringLiteral("Нужны от 1 до 10 GTIN и согласие на публикацию"));
            return;
        }
        std::lock_guard<std::mutex> g(stand.lock());
        QJsonArray xmls;
        // Every owned card carrying a requested GTIN gets a fresh document that replaces its
        // previous one. An unknown GTIN adds nothing, and a GTIN repeated in the request yields
        // repeated entries.
        for (const QJsonValue& v : gtins)
            for (auto& [id, c] : nk().cards) {
                if (c.inn != inn || c.card.value(QStringLiteral("gtin")).toString() != v.toString())
                    continue;
                // Line breaks of both kinds inside: the signature must cover them as they are.
                c.xml =
                    (QStringLiteral(
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<card>\n  <goodId>%1</goodId>\n"
                         "  <gtin>%2</gtin>\n  <name>%3</name>\n</card>\n")
                         .arg(id)
                         .arg(v.toString(), xmlEscape(c.card.value(QStringLiteral("good_name")).toString())))
                        .toUtf8();
                xmls.append(QJsonObject{{QStringLiteral("goodId"), id},
                                        {QStringLiteral("xml"), QString::fromUtf8(c.xml)}});
            }
        replyJson(res, QJsonObject{{QStringLiteral("result"), QJsonObject{{QStringLiteral("xmls"), xmls}}}});
    });

    srv.Post("/nk/v3/feed-product-sign-pkcs", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = nkInn(stand, req, res);
        if (inn.empty())
            return;
        // The header value must be exactly base64.
        if (req.get_header_value("Content-encoding") != "base64") {
            nkError(res, 400, QStringLiteral("Ожидается Content-encoding: base64"));
            return;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
        if (!doc.isArray()) {
            nkError(res, 400, QStringLiteral("Тело запроса должно быть массивом"));
            return;
        }
        std::lock_guard<std::mutex> g(stand.lock());
        QJsonArray signedIds, errors;
        for (const QJsonValue& v : doc.array()) {
            const QJsonObject e = v.toObject();
            // A missing goodId reads as -1, which matches no card and gets the not-issued error.
            const long long id = e.value(QStringLiteral("goodId")).toInteger(-1);
            const auto it = nk().cards.find(id);
            // Each entry is judged on its own; a failure is recorded against its goodId and the
            // loop goes on with the next entry.
            const auto fail = [&](const QString& why) {
                errors.append(QJsonObject{{QStringLiteral("goodId"), id}, {QStringLiteral("message"), why}});
            };
            if (it == nk().cards.end() || it->second.inn != inn || it->second.xml.isEmpty()) {
                fail(QStringLiteral("Документ карточки не выдавался"));
                continue;
            }
            const QString b64 = e.value(QStringLiteral("base64Xml")).toString();
            // Line breaks inside the base64 are refused outright, before it is decoded.
            if (b64.contains(QLatin1Char('\n')) || b64.contains(QLatin1Char('\r'))) {
                fail(QStringLiteral("base64Xml содержит переводы строк"));
                continue;
            }
            const QByteArray xml = QByteArray::fromBase64(b64.toLatin1());
            // Byte-for-byte comparison with the last issued document, including its mixed \r\n and
            // \n line endings.
            if (xml != it->second.xml) {
                fail(QStringLiteral("base64Xml не совпадает с выданным документом"));
                continue;
            }
            const std::string content = xml.toStdString();
            // The signature is checked against the decoded document bytes, which are passed as the
            // signed content.
            const CmsResult check = stand.verifier().verifyBase64(
                e.value(QStringLiteral("signature")).toString().toStdString(), &content);
            if (!check.ok) {
                fail(QStringLiteral("Подпись не прошла проверку: ") + QString::fromStdString(check.error));
                continue;
            }
            // The issued document stays stored after publishing, so the same entry can be signed
            // and published again.
            it->second.card.insert(QStringLiteral("good_status"), QStringLiteral("published"));
            it->second.card.insert(QStringLiteral("good_detailed_status"),
                                   QJsonArray{QStringLiteral("published")});
            signedIds.append(id);
        }
        replyJson(res,
                  QJsonObject{{QStringLiteral("result"), QJsonObject{{QStringLiteral("signed"), signedIds},
                                                                     {QStringLiteral("errors"), errors}}}});
    });
}
