// GIS MT code information: a register of codes (status, owner, parent, children, history),
// cises/info on both hosts, history, the own-code search with paging, aggregate contents and
// the aggregation document list, the export tasks with their archives, and the National
// Catalogue product cards. Tests fill the register through /control/codes and /control/products.
#include "Stand.h"

#include <QDateTime>
#include <QJsonDocument>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// One registered code: the stored answer plus its operation history.
struct Code
{
    QJsonObject info;       // cisInfo as answered
    bool bracketed = false; // answer the code with AI brackets
    QJsonArray history;     // oldest first; answered newest first
};

// An export task together with the INN that created it, so that results are shown only to that
// owner.
struct Task
{
    QJsonObject record;
    std::string inn;
};

// The whole register, shared by every handler and guarded by stand.lock(). Lookups go through the
// map, while listings that must keep insertion order walk "order".
struct CodeState
{
    std::map<std::string, Code> codes;
    std::vector<std::string> order;              // generation order, for the search
    std::map<std::string, QJsonObject> products; // gtin -> product card (or {"limited": seconds})
    std::map<std::string, Task> tasks;
    // Feeds both the serials of generated codes and the export task ids, so the two advance
    // together. Clearing the register does not reset it, so codes generated after a clear keep
    // counting.
    long serial = 0;
};

// A function-local static, created on first use and then kept for the life of the process.
CodeState& state()
{
    static CodeState s;
    return s;
}

// Returns the fallback for a missing member and also for a non-string one: an ownerInn given as a
// number reads as empty.
QString text(const QJsonObject& o, const char* key, const QString& fallback = {})
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : fallback;
}

// replyJson is only ever called with objects here, so top-level JSON arrays are written by this
// helper instead.
void replyArray(httplib::Response& res, const QJsonArray& a, int status = 200)
{
    res.status = status;
    res.set_content(QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json; charset=utf-8");
}

// Refusals carry their text in "error_message", with status 400 unless another is given.
void refuse(httplib::Response& res, const QString& message, int status = 400)
{
    replyJson(res, QJsonObject{{QStringLiteral("error_message"), message}}, status);
}

// Builds one entry per step up to and including the code's status. A status "INTRODUCED" (index 2)
// gives EMITTED, APPLIED and INTRODUCED at t, t+1 day+1 h and t+2 days+2 h. An unknown or missing
// status gives EMITTED alone.
QJsonArray defaultHistory(const QJsonObject& info)
{
    static const QStringList road = {"EMITTED", "APPLIED", "INTRODUCED", "RETIRED"};
    const QString status = text(info, "status", QStringLiteral("EMITTED"));
    const int upTo = std::max<int>(0, int(road.indexOf(status)));
    QDateTime t = QDateTime::fromString(text(info, "emissionDate"), Qt::ISODate);
    // Used when the code has no emissionDate or one that does not parse as an ISO date.
    if (!t.isValid())
        t = QDateTime(QDate(2024, 1, 10), QTime(9, 0), Qt::UTC);
    QJsonArray h;
    for (int i = 0; i <= upTo; ++i) {
        h.append(QJsonObject{
            {QStringLiteral("operationDate"), t.addDays(i).addSecs(i * 3600).toString(Qt::ISODate)},
            {QStringLiteral("status"), road[i]},
            {QStringLiteral("docId"), QStringLiteral("doc-%1-%2").arg(text(info, "cis")).arg(i)}});
    }
    return h;
}

// Codes without a "cis" are dropped silently. Re-adding a known code replaces its answer and
// history but keeps its first place in "order".
void addCode(CodeState& s, QJsonObject info, bool bracketed, const QJsonArray& history)
{
    const std::string cis = text(info, "cis").toStdString();
    if (cis.empty())
        return;
    if (!s.codes.count(cis))
        s.order.push_back(cis);
    Code c;
    c.bracketed = bracketed;
    // An empty history given by the caller means the history is built from the status instead.
    c.history = history.isEmpty() ? defaultHistory(info) : history;
    c.info = std::move(info);
    s.codes[cis] = std::move(c);
}

// A generated code: 01 + GTIN + 21 + 7 characters of serial, 25 in all (a pack's code
// without its crypto tail, as the table holds it).
QJsonObject generated(const QJsonObject& req, long serial, int index)
{
    // A 14-digit GTIN and a 7-character serial ("S" followed by six zero-padded digits) give
    // 2+14+2+7 = 25 characters. A GTIN of another length changes that total. A "cis" in the
    // request overrides the generated value.
    const QString gtin = text(req, "gtin", QStringLiteral("04600000000017"));
    const QString cis = text(req, "cis",
                             QStringLiteral("01") + gtin + QStringLiteral("21") +
                                 QStringLiteral("S%1").arg(serial, 6, 10, QLatin1Char('0')));
    // The owner's INN and name also become the producer's.
    QJsonObject o{
        {QStringLiteral("cis"), cis},
        {QStringLiteral("requestedCis"), cis},
        {QStringLiteral("gtin"), gtin},
        {QStringLiteral("status"), text(req, "status", QStringLiteral("INTRODUCED"))},
        {QStringLiteral("statusEx"), QStringLiteral("EMPTY")},
        {QStringLiteral("productName"), text(req, "productName", QStringLiteral("Сигареты Тестовые"))},
        {QStringLiteral("brand"), QStringLiteral("Тест")},
        {QStringLiteral("emissionType"), QStringLiteral("LOCAL")},
        {QStringLiteral("turnoverType"), QStringLiteral("SELLING")},
        {QStringLiteral("packageType"), text(req, "packageType", QStringLiteral("UNIT"))},
        {QStringLiteral("generalPackageType"), text(req, "packageType", QStringLiteral("UNIT"))},
        {QStringLiteral("ownerInn"), text(req, "owner", QStringLiteral("7700000000"))},
        {QStringLiteral("ownerName"), text(req, "ownerName", QStringLiteral("ООО \"Тест\""))},
        {QStringLiteral("producerInn"), text(req, "owner", QStringLiteral("7700000000"))},
        {QStringLiteral("producerName"), text(req, "ownerName", QStringLiteral("ООО \"Тест\""))},
        {QStringLiteral("maxRetailPrice"), 18900},
        {QStringLiteral("tnVedEaes"), QStringLiteral("2402209000")},
        {QStringLiteral("tnVedEaesGroup"), QStringLiteral("2402")},
        {QStringLiteral("productGroup"), text(req, "productGroup", QStringLiteral("tobacco"))},
        {QStringLiteral("markWithdraw"), false},
        {QStringLiteral("emissionDate"),
         QDateTime(QDate(2024, 1, 10), QTime(9, 0), Qt::UTC).addSecs(-index).toString(Qt::ISODateWithMs)},
        {QStringLiteral("sgtin"), cis},
    };
    // parent, child and withdrawReason are copied only when the request names them, so codes
    // generated without them answer without these members.
    if (req.contains(QStringLiteral("parent")))
        o.insert(QStringLiteral("parent"), text(req, "parent"));
    // A set or pack already formed lists its children.
    if (req.contains(QStringLiteral("child")))
        o.insert(QStringLiteral("child"), req.value(QStringLiteral("child")).toArray());
    if (req.contains(QStringLiteral("withdrawReason")))
        o.insert(QStringLiteral("withdrawReason"), text(req, "withdrawReason"));
    return o;
}

// Works on a copy, so the stored answer keeps the plain code and the brackets appear only in
// replies.
QJsonObject answerFor(const Code& c)
{
    QJsonObject info = c.info;
    if (c.bracketed) {
        const QString cis = text(info, "cis");
        // "01" + GTIN (characters 2–15) + serial (from 18 on) becomes "(01)<GTIN>(21)<serial>".
        // The two characters at 16–17 are assumed to be "21" and are not checked.
        if (cis.size() > 18 && cis.startsWith(QLatin1String("01")))
            info.insert(QStringLiteral("cis"),
                        QStringLiteral("(01)") + cis.mid(2, 14) + QStringLiteral("(21)") + cis.mid(18));
    }
    return QJsonObject{{QStringLiteral("cisInfo"), info}};
}

// Answers every asked code in the order asked, known or not. Anything other than a JSON array, or
// more than 1000 codes, is refused before the lock is taken.
void cisesInfo(Stand& stand, const httplib::Request& req, httplib::Response& res)
{
    if (stand.requireBearer(req, res).empty())
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
    if (!doc.isArray()) {
        refuse(res, QStringLiteral("Неверный формат запроса"));
        return;
    }
    const QJsonArray asked = doc.array();
    if (asked.size() > 1000) {
        refuse(res, QStringLiteral("Превышено количество кодов в запросе (не более 1000)"));
        return;
    }
    QJsonArray out;
    std::lock_guard<std::mutex> g(stand.lock());
    for (const QJsonValue& v : asked) {
        // Non-string elements read as an empty code, which is answered as not found.
        const std::string cis = v.toString().toStdString();
        auto it = state().codes.find(cis);
        // A code asked with its crypto tail is known by the part before the first GS.
        if (it == state().codes.end() && cis.find('\x1D') != std::string::npos)
            it = state().codes.find(cis.substr(0, cis.find('\x1D')));
        if (it != state().codes.end())
            out.append(answerFor(it->second));
        else // GIS MT answers a code it does not know with the code alone and an error text
            out.append(QJsonObject{
                {QStringLiteral("cisInfo"), QJsonObject{{QStringLiteral("requestedCis"), v.toString()},
                                                        {QStringLiteral("cis"), v.toString()}}},
                {QStringLiteral("errorMessage"), QStringLiteral("КМ/КИ не найден")}});
    }
    replyArray(res, out);
}

// An unknown code is answered with an empty object and status 200, not with an error status.
void cisesHistory(Stand& stand, const httplib::Request& req, httplib::Response& res)
{
    if (stand.requireBearer(req, res).empty())
        return;
    const std::string cis = req.get_param_value("cis");
    std::lock_guard<std::mutex> g(stand.lock());
    const auto it = state().codes.find(cis);
    if (it == state().codes.end()) {
        replyJson(res, QJsonObject{});
        return;
    }
    QJsonArray newestFirst;
    const QJsonArray& h = it->second.history;
    // History is stored oldest first and returned newest first. Each entry also carries the code,
    // which the stored entries lack.
    for (qsizetype i = h.size() - 1; i >= 0; --i) {
        QJsonObject e = h[i].toObject();
        e.insert(QStringLiteral("cis"), QString::fromStdString(cis));
        newestFirst.append(e);
    }
    replyArray(res, newestFirst);
}

// The own-code search: codes owned by the caller, in generation order, a page of perPage after
// the element the client names (it names the first element of the page it has).
void cisesSearch(Stand& stand, const httplib::Request& req, httplib::Response& res)
{
    // The token's INN selects the codes. Only the first status of "states" and the first of
    // "gtins" are used as filters.
    const std::string inn = stand.requireBearer(req, res);
    if (inn.empty())
        return;
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
    const QJsonObject filter = body.value(QStringLiteral("filter")).toObject();
    const QJsonObject page = body.value(QStringLiteral("pagination")).toObject();
    if (!filter.contains(QStringLiteral("productGroups"))) {
        refuse(res, QStringLiteral("Не указана товарная группа"));
        return;
    }
    const QString wantStatus = filter.value(QStringLiteral("states"))
                                   .toArray()
                                   .first()
                                   .toObject()
                                   .value(QStringLiteral("status"))
                                   .toString();
    const QString wantGtin = filter.value(QStringLiteral("gtins")).toArray().first().toString();
    // A missing perPage means 1000, and any value is clamped to 1..1000.
    const int perPage = std::clamp(page.value(QStringLiteral("perPage")).toInt(1000), 1, 1000);
    const QString after = page.value(QStringLiteral("sgtin")).toString();
    std::lock_guard<std::mutex> g(stand.lock());
    std::vector<const Code*> mine;
    for (const std::string& cis : state().order) {
        const Code& c = state().codes[cis];
        if (text(c.info, "ownerInn").toStdString() != inn)
            continue;
        if (!wantStatus.isEmpty() && text(c.info, "status") != wantStatus)
            continue;
        if (!wantGtin.isEmpty() && text(c.info, "gtin") != wantGtin)
            continue;
        mine.push_back(&c);
    }
    size_t start = 0;
    // Empty or 28 zeros means the first page. Otherwise the client names the first code of the
    // page it already has, so the next page starts perPage later. With 2500 codes and perPage
    // 1000, naming code 0 returns 1000–1999; naming code 1000 returns the last 500 with isLastPage
    // true. A name that is not found restarts at 0.
    if (!after.isEmpty() && after != QString(28, QLatin1Char('0'))) {
        for (size_t i = 0; i < mine.size(); ++i)
            if (text(mine[i]->info, "sgtin") == after) {
                start = i + size_t(perPage);
                break;
            }
    }
    QJsonArray result;
    for (size_t i = start; i < mine.size() && i < start + size_t(perPage); ++i)
        result.append(mine[i]->info);
    replyJson(res, QJsonObject{{QStringLiteral("result"), result},
                               {QStringLiteral("isLastPage"), start + size_t(perPage) >= mine.size()}});
}

// codes.json of the data folder (the demo's register): an array of code descriptions as
// /control/codes takes them for generated codes, each with its own "cis".
void loadCodes(Stand& stand)
{
    // Read once, when the routes are registered. A missing file leaves the register empty.
    bool found = false;
    const QByteArray text = readDataFile(stand, "codes.json", &found);
    if (!found)
        return;
    CodeState& s = state();
    int index = 0;
    for (const QJsonValue& v : QJsonDocument::fromJson(text).array()) {
        const QJsonObject req = v.toObject();
        // Entries without their own "cis" are skipped. Serial 0 is passed because each kept entry
        // supplies its code.
        if (!req.value(QStringLiteral("cis")).toString().isEmpty())
            addCode(s, generated(req, 0, index++), false, {});
    }
}

} // namespace

// Tries the exact code, then its first 25 characters, then its first 21, so a code with a crypto
// tail matches its registered identification part. It returns empty when nothing matches. It takes
// no lock itself; the cis_list handler calls it while holding stand.lock().
QString registeredCodeOf(const QString& reported)
{
    if (state().codes.count(reported.toStdString()))
        return reported;
    for (int length : {25, 21}) {
        const QString cis = reported.left(length);
        if (reported.size() >= length && state().codes.count(cis.toStdString()))
            return cis;
    }
    return {};
}

// Returns an empty string for an unknown code.
QString registeredStatus(const QString& cis)
{
    const auto it = state().codes.find(cis.toStdString());
    return it == state().codes.end() ? QString() : text(it->second.info, "status");
}

// Unknown codes are ignored. Any history given at registration is replaced by the default one
// built from the new status.
void setRegisteredStatus(const QString& cis, const QString& status)
{
    const auto it = state().codes.find(cis.toStdString());
    if (it == state().codes.end())
        return;
    it->second.info.insert(QStringLiteral("status"), status);
    it->second.history = defaultHistory(it->second.info);
}

void registerCodes(Stand& stand)
{
    auto& srv = stand.server();
    // The data folder is loaded before any route exists, so its codes come first in generation
    // order.
    loadCodes(stand);

    // {"generate": N, "gtin", "status", "owner", "ownerName", "productName", "packageType", "parent",
    //  "child", "withdrawReason", "bracketed"} -> {"codes": [...]}; or {"codes": [cisInfo...], "bracketed"}.
    srv.Post("/control/codes", [&stand](const httplib::Request& req, httplib::Response& res) {
        // Generated codes are added first and given codes after them. Both get the same
        // "bracketed" flag, and the reply lists their codes in that order.
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        const bool bracketed = o.value(QStringLiteral("bracketed")).toBool();
        QJsonArray made;
        std::lock_guard<std::mutex> g(stand.lock());
        CodeState& s = state();
        // A missing or negative count generates nothing, and the count is capped at 200000.
        const int n = std::clamp(o.value(QStringLiteral("generate")).toInt(), 0, 200000);
        for (int i = 0; i < n; ++i) {
            QJsonObject info = generated(o, ++s.serial, i);
            made.append(info.value(QStringLiteral("cis")));
            addCode(s, std::move(info), bracketed, {});
        }
        for (const QJsonValue& v : o.value(QStringLiteral("codes")).toArray()) {
            const QJsonObject info = v.toObject();
            made.append(info.value(QStringLiteral("cis")));
            // A given cisInfo keeps its own "history" when it has one; otherwise the history is
            // built from its status.
            addCode(s, info, bracketed, info.value(QStringLiteral("history")).toArray());
        }
        // Children named by a pack are registered under it.
        replyJson(res, QJsonObject{{QStringLiteral("codes"), made}});
    });
    // Empties codes, order, product cards and tasks, but not the serial.
    srv.Post("/control/codes/clear", [&stand](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> g(stand.lock());
        state().codes.clear();
        state().order.clear();
        state().products.clear();
        state().tasks.clear();
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    // {"04600000000017": {card...}} ; a card {"limited": 30} answers 429 with retry-after 30.
    srv.Post("/control/products", [&stand](const httplib::Request& req, httplib::Response& res) {
        // Each key is a GTIN that replaces any earlier card. A value that is not an object is
        // stored as an empty card.
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        std::lock_guard<std::mutex> g(stand.lock());
        for (auto it = o.begin(); it != o.end(); ++it)
            state().products[it.key().toStdString()] = it.value().toObject();
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });

    // cises/info and cises/history are served under both prefixes with the same handlers and the
    // same register.
    for (const char* host : {"/gismt", "/gismt-alt"}) {
        const std::string base = host;
        srv.Post(
            base + "/api/v3/true-api/cises/info",
            [&stand](const httplib::Request& req, httplib::Response& res) { cisesInfo(stand, req, res); });
        srv.Post(
            base + "/api/v3/true-api/cises/history",
            [&stand](const httplib::Request& req, httplib::Response& res) { cisesHistory(stand, req, res); });
    }
    srv.Post("/gismt/api/v4/true-api/cises/search",
             [&stand](const httplib::Request& req, httplib::Response& res) { cisesSearch(stand, req, res); });

    srv.Post("/gismt/api/v3/facade/cis/cis_list", [&stand](const httplib::Request& req,
                                                           httplib::Response& res) {
        if (stand.requireBearer(req, res).empty())
            return;
        // Unknown codes are left out of the reply. Each answer is keyed by the code exactly as
        // asked and carries its "child" list again as "children".
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        QJsonObject out;
        std::lock_guard<std::mutex> g(stand.lock());
        for (const QJsonValue& v : body.value(QStringLiteral("cises")).toArray()) {
            // A code asked with its tail is known by its identification part.
            const auto it = state().codes.find(registeredCodeOf(v.toString()).toStdString());
            if (it == state().codes.end())
                continue;
            QJsonObject rec = it->second.info;
            rec.insert(QStringLiteral("children"), it->second.info.value(QStringLiteral("child")).toArray());
            out.insert(v.toString(), rec);
        }
        replyJson(res, out);
    });

    // Aggregation documents: one checked document per ATK pack the caller owns.
    srv.Get("/gismt/api/v3/facade/doc/listV2", [&stand](const httplib::Request& req, httplib::Response& res) {
        // Only ATK packs owned by the caller are listed, in generation order. documentDataDto is
        // JSON text inside a string, not a nested object.
        const std::string inn = stand.requireBearer(req, res);
        if (inn.empty())
            return;
        QJsonArray results;
        std::lock_guard<std::mutex> g(stand.lock());
        for (const std::string& cis : state().order) {
            const QJsonObject& info = state().codes[cis].info;
            if (text(info, "packageType") != QLatin1String("ATK") ||
                text(info, "ownerInn").toStdString() != inn)
                continue;
            const QJsonObject data{{QStringLiteral("atkList"), QJsonArray{QString::fromStdString(cis)}}};
            results.append(
                QJsonObject{{QStringLiteral("status"), QStringLiteral("CHECKED_OK")},
                            {QStringLiteral("type"), QStringLiteral("AGGREGATION_DOCUMENT")},
                            {QStringLiteral("documentDataDto"),
                             QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))}});
        }
        // Always appended, so the list holds this refused document even when the caller owns no
        // packs.
        results.append(
            QJsonObject{{QStringLiteral("status"), QStringLiteral("CHECKED_NOT_OK")},
                        {QStringLiteral("documentDataDto"), QStringLiteral("{\"atkList\":[\"REFUSED\"]}")}});
        replyJson(res, QJsonObject{{QStringLiteral("results"), results}});
    });

    srv.Post("/gismt/api/v3/true-api/dispenser/tasks", [&stand](const httplib::Request& req,
                                                                httplib::Response& res) {
        const std::string inn = stand.requireBearer(req, res);
        if (inn.empty())
            return;
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        // "params" arrives as a JSON string and is parsed a second time. Unparseable text gives an
        // empty object and a refusal.
        const QJsonObject params =
            QJsonDocument::fromJson(body.value(QStringLiteral("params")).toString().toUtf8()).object();
        if (text(body, "name") != QLatin1String("FILTERED_CIS_REPORT") || params.isEmpty() ||
            params.value(QStringLiteral("packageType")).toArray().isEmpty()) {
            refuse(res, QStringLiteral("Неверные параметры задания"));
            return;
        }
        std::lock_guard<std::mutex> g(stand.lock());
        // Ids come from the shared serial, so task numbers skip the values already used by
        // generated codes.
        const QString id = QStringLiteral("task-%1").arg(++state().serial);
        QJsonObject rec{{QStringLiteral("id"), id},
                        {QStringLiteral("name"), text(body, "name")},
                        {QStringLiteral("createDate"), QStringLiteral("2024-05-06T07:08:09.000Z")},
                        {QStringLiteral("currentStatus"), QStringLiteral("PREPARATION")},
                        {QStringLiteral("orgInn"), QString::fromStdString(inn)},
                        {QStringLiteral("periodicity"), text(body, "periodicity")},
                        {QStringLiteral("productGroupCode"), text(body, "productGroupCode")},
                        {QStringLiteral("timeoutSecs"), 86400}};
        state().tasks[id.toStdString()] = Task{rec, inn};
        replyJson(res, rec);
    });
    srv.Get("/gismt/api/v3/true-api/dispenser/results", [&stand](const httplib::Request& req,
                                                                 httplib::Response& res) {
        // Lists only the caller's tasks, each reported as ready at once, plus one failed entry
        // that is always present.
        const std::string inn = stand.requireBearer(req, res);
        if (inn.empty())
            return;
        QJsonArray list;
        std::lock_guard<std::mutex> g(stand.lock());
        for (const auto& [id, t] : state().tasks) {
            if (t.inn != inn)
                continue;
            list.append(
                QJsonObject{{QStringLiteral("id"), QString::fromStdString(id)},
                            {QStringLiteral("available"), QStringLiteral("AVAILABLE")},
                            {QStringLiteral("archiveSize"), 120},
                            {QStringLiteral("taskId"), QString::fromStdString(id)},
                            {QStringLiteral("generationStartDate"), QStringLiteral("2024-05-06T07:08:09Z")},
                            {QStringLiteral("fileDeleteDate"), QStringLiteral("2024-05-09T07:08:09Z")}});
        }
        list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("failed-1")},
                                {QStringLiteral("available"), QStringLiteral("FAILED")},
                                {QStringLiteral("errorMessage"), QStringLiteral("Ошибка формирования")}});
        replyJson(res, QJsonObject{{QStringLiteral("list"), list}});
    });
    // Served only under the alternative prefix. The task id is captured from the path. Any valid
    // token may fetch any existing task.
    srv.Get(R"(/gismt-alt/api/v3/true-api/dispenser/results/([^/]+)/file)",
            [&stand](const httplib::Request& req, httplib::Response& res) {
                if (stand.requireBearer(req, res).empty())
                    return;
                const std::string id = req.matches[1];
                std::lock_guard<std::mutex> g(stand.lock());
                if (!state().tasks.count(id)) {
                    refuse(res, QStringLiteral("Задание не найдено"), 404);
                    return;
                }
                // An empty archive whose comment holds bytes that are not UTF-8: the client
                // must save them as they came.
                replyText(res,
                          QByteArray("PK\x05\x06", 4) + QByteArray(16, '\0') +
                              QByteArray("\x04\x00\xff\xfe\x80\x81", 6),
                          "application/zip");
            });

    // Published cards of the participant: the GTINs page by page, then their descriptions.
    // A card may name its owner ("inn") and product group ("productGroup"); cards without
    // them belong to everyone. Rate-limited catalogue cards are not published cards.
    auto publishedFor = [](const std::string& inn, const std::string& group) {
        // Runs while the caller holds stand.lock(). Cards come back sorted by GTIN because the map
        // keeps them in key order. An empty owner or group on either side matches everything.
        std::vector<std::pair<std::string, QJsonObject>> out;
        for (const auto& [gtin, card] : state().products) {
            if (card.contains(QStringLiteral("limited")))
                continue;
            const std::string owner = text(card, "inn").toStdString();
            const std::string pg = text(card, "productGroup").toStdString();
            if ((owner.empty() || owner == inn) && (group.empty() || pg.empty() || pg == group))
                out.emplace_back(gtin, card);
        }
        return out;
    };
    srv.Get("/gismt/api/v4/true-api/product/gtin", [&stand, publishedFor](const httplib::Request& req,
                                                                          httplib::Response& res) {
        const std::string inn = stand.requireBearer(req, res);
        if (inn.empty())
            return;
        // Non-numeric or negative values read as 0, and a limit of 0 returns no GTINs. With limit
        // 2 and page 1, indices 2 and 3 are returned, while "total" always counts every published
        // card.
        const int limit = std::max(0, std::atoi(req.get_param_value("limit").c_str()));
        const int page = std::max(0, std::atoi(req.get_param_value("page").c_str()));
        std::lock_guard<std::mutex> g(stand.lock());
        const auto cards = publishedFor(inn, req.get_param_value("pg"));
        QJsonArray results;
        for (qint64 i = qint64(page) * limit; i < qint64(page + 1) * limit && i < qint64(cards.size()); ++i)
            results.append(
                QJsonObject{{QStringLiteral("gtin"), QString::fromStdString(cards[size_t(i)].first)}});
        replyJson(res, QJsonObject{{QStringLiteral("total"), int(cards.size())},
                                   {QStringLiteral("results"), results}});
    });
    srv.Post("/gismt/api/v4/true-api/product/info", [&stand, publishedFor](const httplib::Request& req,
                                                                           httplib::Response& res) {
        const std::string inn = stand.requireBearer(req, res);
        if (inn.empty())
            return;
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        if (!body.value(QStringLiteral("gtins")).isArray()) {
            refuse(res, QStringLiteral("Поле gtins должно быть массивом"), 400);
            return;
        }
        std::lock_guard<std::mutex> g(stand.lock());
        const auto cards = publishedFor(inn, {});
        QJsonArray results;
        // GTINs that are not published are skipped without error. A GTIN asked twice is answered
        // twice.
        for (const QJsonValue& v : body.value(QStringLiteral("gtins")).toArray())
            for (const auto& [gtin, card] : cards)
                if (v.toString().toStdString() == gtin) {
                    QJsonObject o = card;
                    o.insert(QStringLiteral("gtin"), QString::fromStdString(gtin));
                    results.append(o);
                }
        replyJson(res, QJsonObject{{QStringLiteral("results"), results}});
    });

    // National Catalogue product cards.
    srv.Get("/nk/v3/product", [&stand](const httplib::Request& req, httplib::Response& res) {
        if (stand.requireBearer(req, res).empty())
            return;
        const std::string gtin = req.get_param_value("gtin");
        std::lock_guard<std::mutex> g(stand.lock());
        const auto it = state().products.find(gtin);
        // An unknown GTIN gets an empty object with status 200.
        if (it == state().products.end()) {
            replyJson(res, QJsonObject{});
            return;
        }
        // Rate-limited cards always answer 429 with the stored seconds in retry-after; they never
        // answer with the card itself.
        if (it->second.contains(QStringLiteral("limited"))) {
            res.set_header("retry-after",
                           std::to_string(it->second.value(QStringLiteral("limited")).toInt()));
            refuse(res, QStringLiteral("Too many requests"), 429);
            return;
        }
        replyJson(res, QJsonObject{{QStringLiteral("result"), QJsonArray{it->second}}});
    });
}
