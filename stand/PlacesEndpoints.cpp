// GIS MT places of activity (mods/list, mods/add) and the register of permit documents
// (rd/list), each behind the access token.
//
// Control:
//   POST /control/mods {"inn", "mods": [{"fiasId", "address", "kpp", "productGroups": [...]}]}
//   POST /control/permits {"documents": [{"type", "number", "dateFrom", ...any member}]}
//   DELETE /control/mods   forget places and permits
#include "Stand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <vector>

namespace {

// A place of activity held for one participant. inn is compared with the INN of the request's
// access token, and data is the JSON object that mods/list returns once productGroups is removed
// from it.
struct Place
{
    QString inn;
    QJsonObject data; // fiasId, address, kpp, productGroups
};

// Holds places in the order they were added, whether by the control endpoint or by mods/add, and
// permit documents stored exactly as posted to /control/permits. DELETE /control/mods replaces the
// whole value with an empty one.
struct PlacesState
{
    std::vector<Place> places;
    QJsonArray permits;
};

// A function-local static, so the state lives for the whole process and is shared by every handler
// of this file; handlers touch it only while holding stand.lock().
PlacesState& state()
{
    static PlacesState s;
    return s;
}

// Answers in the error shape of these endpoints, with the HTTP status repeated as the "code"
// member of the body.
void refuse(httplib::Response& res, int status, const QString& text)
{
    replyJson(res, QJsonObject{{QStringLiteral("code"), status}, {QStringLiteral("error_message"), text}},
              status);
}

// ok is true only when the body parses and its top level is an object. On failure the returned
// object is empty, so member lookups on it yield undefined values and the callers' emptiness
// checks still hold.
QJsonObject body(const httplib::Request& req, bool* ok)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &e);
    *ok = e.error == QJsonParseError::NoError && d.isObject();
    return d.object();
}

// A place without a productGroups array, or whose array lacks this exact string, is not in the
// group.
bool inGroup(const QJsonObject& place, const QString& group)
{
    return place.value(QStringLiteral("productGroups")).toArray().contains(group);
}

void listPlaces(Stand& stand, const httplib::Request& req, httplib::Response& res)
{
    // On an unknown token requireBearer has already written the 401 answer, so returning is all
    // that is left to do.
    const std::string inn = stand.requireBearer(req, res);
    if (inn.empty())
        return;
    // One group is matched per call. The parameter is compared as a whole string with each array
    // element, so "a,b" only matches an element of that literal text.
    const QString group = QString::fromStdString(req.get_param_value("productGroups"));
    if (group.isEmpty()) {
        refuse(res, 400, QStringLiteral("Не указана товарная группа"));
        return;
    }
    QJsonArray result;
    std::lock_guard<std::mutex> g(stand.lock());
    // Only the token's own places are listed, in insertion order. An unknown group gives an empty
    // result with status 200, not an error.
    for (const Place& p : state().places)
        if (p.inn == QString::fromStdString(inn) && inGroup(p.data, group)) {
            QJsonObject o = p.data;
            // productGroups is used only for filtering and is not part of the returned place.
            o.remove(QStringLiteral("productGroups"));
            result.append(o);
        }
    replyJson(res, QJsonObject{{QStringLiteral("result"), result}});
}

// GIS MT answers each place with a code: 201 when added, 200 when it was there already.
void addPlaces(Stand& stand, const httplib::Request& req, httplib::Response& res)
{
    const std::string innStd = stand.requireBearer(req, res);
    if (innStd.empty())
        return;
    const QString inn = QString::fromStdString(innStd);
    bool ok = false;
    // value() on the empty object of a failed parse yields an empty array, so the isEmpty test
    // covers a bad body as well as a missing or empty mods.
    const QJsonArray mods = body(req, &ok).value(QStringLiteral("mods")).toArray();
    if (!ok || mods.isEmpty()) {
        refuse(res, 400, QStringLiteral("Неверный формат запроса"));
        return;
    }
    static const QRegularExpression kpp(QStringLiteral("^\\d{9}$"));
    QJsonArray results;
    std::lock_guard<std::mutex> g(stand.lock());
    for (const QJsonValue& v : mods) {
        const QJsonObject m = v.toObject();
        const QString fias = m.value(QStringLiteral("fiasId")).toString();
        // Groups are read from the request member productGroup but kept under productGroups, the
        // member that mods/list filters on.
        const QJsonArray groups = m.value(QStringLiteral("productGroup")).toArray();
        // A ten-character INN requires every place to carry a nine-digit kpp; for other INN
        // lengths kpp is optional.
        const bool legal = inn.size() == 10;
        // A place is refused when it has no groups, or when its fiasId is not 36 characters long
        // and it has no kpp. One bad place answers 400 for the whole request, even though earlier
        // places of the same request are already stored.
        if (groups.isEmpty() || (fias.size() != 36 && !m.contains(QStringLiteral("kpp"))) ||
            (legal && !kpp.match(m.value(QStringLiteral("kpp")).toString()).hasMatch())) {
            refuse(res, 400, QStringLiteral("Неверные данные места осуществления деятельности"));
            return;
        }
        bool known = false;
        // A place counts as known when inn, fiasId and the kpp value all match. Two places with
        // the same fiasId but different kpp, or one with and one without kpp, are stored
        // separately.
        for (const Place& p : state().places)
            known = known || (p.inn == inn && p.data.value(QStringLiteral("fiasId")).toString() == fias &&
                              p.data.value(QStringLiteral("kpp")) == m.value(QStringLiteral("kpp")));
        if (known) {
            results.append(QJsonObject{
                {QStringLiteral("code"), 200},
                {QStringLiteral("groupDescription"), QStringLiteral("МОД уже зарегистрировано")}});
            continue;
        }
        // The address is made up from the fiasId rather than taken from the request.
        QJsonObject data{{QStringLiteral("fiasId"), fias},
                         {QStringLiteral("address"), QStringLiteral("Адрес по ФИАС ") + fias},
                         {QStringLiteral("productGroups"), groups}};
        if (m.contains(QStringLiteral("kpp")))
            data.insert(QStringLiteral("kpp"), m.value(QStringLiteral("kpp")));
        state().places.push_back({inn, data});
        results.append(QJsonObject{{QStringLiteral("code"), 201}, {QStringLiteral("count"), 1}});
    }
    // results follows the order of mods, with one entry per place.
    replyJson(res, QJsonObject{{QStringLiteral("results"), results}});
}

void listPermits(Stand& stand, const httplib::Request& req, httplib::Response& res)
{
    if (stand.requireBearer(req, res).empty())
        return;
    bool ok = false;
    const QJsonArray asked = body(req, &ok).value(QStringLiteral("documents")).toArray();
    // Exactly one document is looked up per request; an empty list or several documents are
    // refused.
    if (!ok || asked.size() != 1) {
        refuse(res, 400, QStringLiteral("Неверный формат запроса"));
        return;
    }
    const QJsonObject q = asked.first().toObject();
    QJsonArray found;
    {
        std::lock_guard<std::mutex> g(stand.lock());
        for (const QJsonValue& v : state().permits) {
            const QJsonObject d = v.toObject();
            // A stored document matches when its type and number equal the query's JSON values. A
            // number sent as a string therefore does not match one stored as a number, and every
            // match is returned, duplicates included.
            if (d.value(QStringLiteral("type")) == q.value(QStringLiteral("type")) &&
                d.value(QStringLiteral("number")) == q.value(QStringLiteral("number")))
                found.append(d);
        }
    }
    // A miss is still answered with status 200, with the error under result.errors.
    if (found.isEmpty()) {
        replyJson(res, QJsonObject{
                           {QStringLiteral("result"),
                            QJsonObject{{QStringLiteral("errors"),
                                         QJsonArray{QJsonObject{{QStringLiteral("message"),
                                                                 QStringLiteral("Документ не найден")}}}}}}});
        return;
    }
    replyJson(res,
              QJsonObject{{QStringLiteral("result"), QJsonObject{{QStringLiteral("documents"), found}}}});
}

} // namespace

void registerPlaces(Stand& stand)
{
    auto& srv = stand.server();
    // Test control: each element of mods is stored as given under the body's inn, with no
    // validation. A body that fails to parse stores nothing and still answers ok.
    srv.Post("/control/mods", [&stand](const httplib::Request& req, httplib::Response& res) {
        bool ok = false;
        const QJsonObject o = body(req, &ok);
        std::lock_guard<std::mutex> g(stand.lock());
        for (const QJsonValue& v : o.value(QStringLiteral("mods")).toArray())
            state().places.push_back({o.value(QStringLiteral("inn")).toString(), v.toObject()});
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    // Documents are appended as given, so earlier ones are kept and the same document posted twice
    // is listed twice by rd/list.
    srv.Post("/control/permits", [&stand](const httplib::Request& req, httplib::Response& res) {
        bool ok = false;
        const QJsonObject o = body(req, &ok);
        std::lock_guard<std::mutex> g(stand.lock());
        for (const QJsonValue& v : o.value(QStringLiteral("documents")).toArray())
            state().permits.append(v);
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    // Clears places and permits in one step.
    srv.Delete("/control/mods", [&stand](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> g(stand.lock());
        state() = PlacesState();
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    // mods/list and mods/add sit under API v3, while the permit register is under v4.
    srv.Get("/gismt/api/v3/true-api/mods/list",
            [&stand](const httplib::Request& req, httplib::Response& res) { listPlaces(stand, req, res); });
    srv.Post("/gismt/api/v3/true-api/mods/add",
             [&stand](const httplib::Request& req, httplib::Response& res) { addPlaces(stand, req, res); });
    srv.Post("/gismt/api/v4/true-api/rd/list",
             [&stand](const httplib::Request& req, httplib::Response& res) { listPermits(stand, req, res); });
}
