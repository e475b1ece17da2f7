// The order station (SUZ, OMS API v3) under /suz: profile and ping, signed orders with
// fieldErrors refusals, the order list and buffer status, codes in blocks and their retry,
// closing, application and dropout reports with receipts. Every request but the profile needs a
// client token of the sign-in with a connection id; orders, closing and reports need a detached
// X-Signature of the body by the token's participant.
//
// Control:
//   POST /control/suz/order   {"inn", "orderId"?, "productGroup", "orderStatus", "createdTimestamp",
//                              "buffers": [{"gtin", "bufferStatus", "totalCodes", "totalPassed",
//                              "availableCodes", "rejectionReason", "codes": [...]}]}
//   POST /control/suz/buffer  {"orderId", "gtin", "bufferStatus"?, "availableCodes"?}
//   POST /control/suz/stale   {"inn"}: the participant's client tokens are forgotten
//   POST /control/suz/error   {"path", "kind": "balance" | "fieldErrors" | "globalErrors",
//                              "text", "status"?, "times"?}: the next request under path is refused
//   POST /control/suz/places  {"inn", "places": [{"fiasId", "address", "kpp", "groupId"}]}: the
//                             participant's places of activity (default: two tobacco places and
//                             one of alternative tobacco)
//   POST /control/suz/reports {"finish": bool}: whether reports posted from now on get processed
//   DELETE /control/suz       forget orders, reports and places
#include "Stand.h"

#include "CmsVerifier.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

#include <map>
#include <vector>

namespace {

// One answer of the codes endpoint, kept so that order/codes/blocks can list it and
// order/codes/retry can return the same codes again under its id.
struct Block
{
    std::string id;
    QJsonArray codes;
};

// The per-GTIN part of an order. Codes already handed out count as passed. unavailableCodes is
// derived as total minus passed minus available: total 10, passed 4 and available 3 give 3.
struct Buffer
{
    QString gtin;
    // Buffers of orders made through the order endpoint start PENDING and become ACTIVE at the
    // first order/status query; buffers made by control default to ACTIVE.
    QString status = QStringLiteral("PENDING");
    qint64 total = 0, passed = 0, available = 0;
    QString rejectionReason;
    // Chooses the shape of generated codes in newCode: exactly "UNIT" gives the short form, and
    // any other value gives the form with prefixes and a group separator.
    QString cisType = QStringLiteral("UNIT");
    QJsonArray seeded; // codes given by a test, handed out first
    std::vector<Block> blocks;
};

// Keyed in SuzState by id. inn ties the order to its participant, so every lookup with another
// participant's token answers as if the order did not exist.
struct Order
{
    std::string inn;
    QString id, group, status = QStringLiteral("CREATED");
    qint64 created = 0;
    std::vector<Buffer> buffers;
};

// A report is SENT when posted and PROCESSED at the second status question (unless told to
// hang); processing moves known codes to APPLIED (utilisation) or WRITTEN_OFF (dropout).
struct Report
{
    // After processing the status is PROCESSED, PARTIALLY or FAILED. Only a SENT report is
    // processed, so processing happens at most once.
    QString status = QStringLiteral("SENT");
    bool dropout = false;
    // Copied from SuzState::reportsFinish when the report is posted, so changing that switch later
    // does not affect reports already stored.
    bool finishes = true;
    // Counts report/info queries; processing happens once this reaches 2.
    int asked = 0;
    QStringList codes;
    QJsonArray results; // cisList of the receipt document, made when processed
};

struct SuzState
{
    std::map<std::string, Order> orders;      // orderId -> order
    std::vector<std::string> sequence;        // creation order
    std::map<std::string, Report> reports;    // reportId -> report
    bool reportsFinish = true;                // false: new reports stay SENT for ever
    std::map<std::string, QJsonArray> places; // inn -> manufactureInfo
    // The counter behind every generated code. It is shared by all orders and participants and
    // reset only by DELETE /control/suz.
    long serial = 0;
};

// One process-wide state for the station endpoints; handlers read or change it only under
// stand.lock().
SuzState& state()
{
    static SuzState s;
    return s;
}

// Any parse failure or non-object body gives an empty object, which callers treat as missing
// members.
QJsonObject bodyObject(const httplib::Request& req)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
}

// A missing query parameter yields an empty string.
QString param(const httplib::Request& req, const char* name)
{
    return QString::fromStdString(req.get_param_value(name));
}

// The station id of a participant: fixed for its INN.
QString omsIdOf(const std::string& inn)
{
    // A version 5 UUID of "oms-" plus the INN in the null namespace. The same INN always gives the
    // same id, across restarts too, and client() compares the sent omsId with it.
    return QUuid::createUuidV5(QUuid(), QString::fromStdString("oms-" + inn)).toString(QUuid::WithoutBraces);
}

// error may be a plain string or an object. It becomes the only element of globalErrors, and
// status defaults to 400.
void globalError(httplib::Response& res, const QJsonValue& error, int status = 400)
{
    replyJson(
        res,
        QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("globalErrors"), QJsonArray{error}}},
        status);
}

void fieldError(httplib::Response& res, const QString& field, const QString& error)
{
    replyJson(res,
              QJsonObject{{QStringLiteral("success"), false},
                          {QStringLiteral("fieldErrors"),
                           QJsonArray{QJsonObject{{QStringLiteral("fieldName"), field},
                                                  {QStringLiteral("fieldError"), error}}}}},
              400);
}

// The participant of the request's client token and station id; answers the refusal otherwise.
std::string client(Stand& stand, const httplib::Request& req, httplib::Response& res)
{
    // The client token comes from the clientToken header and must have been issued under kind
    // "suz", so GIS MT access tokens do not pass.
    const std::string inn = stand.tokenInn(req.get_header_value("clientToken"), "suz");
    if (inn.empty()) {
        globalError(res, QStringLiteral("Клиентский токен недействителен или устарел"), 401);
        return {};
    }
    // The omsId query parameter must equal the id derived from the token's INN, so a token used
    // with another participant's station id gets a field error.
    if (param(req, "omsId") != omsIdOf(inn)) {
        fieldError(res, QStringLiteral("omsId"), QStringLiteral("Неизвестный идентификатор СУЗ"));
        return {};
    }
    return inn;
}

// The detached X-Signature of the body must verify and be made by the token's participant.
bool signedBy(Stand& stand, const httplib::Request& req, httplib::Response& res, const std::string& inn)
{
    const std::string signature = req.get_header_value("X-Signature");
    if (signature.empty()) {
        globalError(res, QStringLiteral("Отсутствует подпись запроса (X-Signature)"));
        return false;
    }
    // The header carries the base64 detached signature and req.body is the signed content, so any
    // change to the body after signing fails here.
    const CmsResult r = stand.verifier().verifyBase64(signature, &req.body);
    if (!r.ok) {
        globalError(res,
                    QStringLiteral("Подпись запроса не прошла проверку: ") + QString::fromStdString(r.error));
        return false;
    }
    // A valid signature by anyone other than the token holder is still refused.
    if (r.signerInn != inn) {
        globalError(res, QStringLiteral("Запрос подписан не участником, получившим токен"));
        return false;
    }
    return true;
}

QJsonObject bufferJson(const Order& o, const Buffer& b)
{
    return QJsonObject{
        {QStringLiteral("orderId"), o.id},
        {QStringLiteral("gtin"), b.gtin},
        {QStringLiteral("bufferStatus"), b.status},
        {QStringLiteral("totalCodes"), b.total},
        {QStringLiteral("totalPassed"), b.passed},
        {QStringLiteral("availableCodes"), b.available},
        {QStringLiteral("unavailableCodes"), b.total - b.passed - b.available},
        {QStringLiteral("rejectionReason"), b.rejectionReason},
        {QStringLiteral("omsId"), omsIdOf(o.inn)},
    };
}

// Returns null when either the order or the GTIN is unknown. order is set whenever the order
// exists, even if the GTIN is not found, and callers check the order's inn themselves.
Buffer* findBuffer(const QString& orderId, const QString& gtin, Order** order = nullptr)
{
    auto it = state().orders.find(orderId.toStdString());
    if (it == state().orders.end())
        return nullptr;
    if (order)
        *order = &it->second;
    for (Buffer& b : it->second.buffers)
        if (b.gtin == gtin)
            return &b;
    return nullptr;
}

QString newCode(const Buffer& b)
{
    // The serial is written in base 36, padded to 7 digits and upper-cased: serial 1 gives
    // "0000001", and serial 36 gives "0000010".
    const QString serial = QStringLiteral("%1").arg(++state().serial, 7, 36, QLatin1Char('0')).toUpper();
    // The modulus is 36 to the fourth power, so the value always fits four base-36 digits. For
    // serial 1, 7919 gives "063z".
    const QString crypto =
        QStringLiteral("%1").arg((state().serial * 7919) % 1679616, 4, 36, QLatin1Char('0'));
    // For serial 1 a UNIT code is the GTIN, then "0000001", "AB", "06" and "063z". left(2) and
    // right(4) overlap, since crypto has only four characters.
    if (b.cisType == QLatin1String("UNIT"))
        return b.gtin + serial + QStringLiteral("AB") + crypto.left(2) + crypto.right(4);
    // Other types put "01" before the GTIN and "21" before the serial, then the group separator
    // character 0x1D, then "93" before the four crypto digits.
    return QStringLiteral("01") + b.gtin + QStringLiteral("21") + serial + QChar(0x1D) +
           QStringLiteral("93") + crypto;
}

// Checks an order body as the station does; empty field name when it is good.
QPair<QString, QString> orderFault(const QJsonObject& o)
{
    // Only the first problem found is reported. The checks run in this order: products count,
    // productGroup, each product in turn, then the order attributes.
    static const QRegularExpression gtin(QStringLiteral("^[0-9]{14}$"));
    const QJsonArray products = o.value(QStringLiteral("products")).toArray();
    if (products.isEmpty() || products.size() > 10)
        return {QStringLiteral("products"),
                QStringLiteral("Количество позиций в заказе должно быть от 1 до 10")};
    const QString group = o.value(QStringLiteral("productGroup")).toString();
    if (group != QLatin1String("tobacco") && group != QLatin1String("otp") && group != QLatin1String("ncp"))
        return {QStringLiteral("productGroup"), QStringLiteral("Неизвестная товарная группа")};
    for (int i = 0; i < products.size(); ++i) {
        const QJsonObject p = products[i].toObject();
        const QString at = QStringLiteral("products[%1].").arg(i);
        if (!gtin.match(p.value(QStringLiteral("gtin")).toString()).hasMatch())
            return {at + QStringLiteral("gtin"), QStringLiteral("GTIN должен состоять из 14 цифр")};
        const QJsonValue q = p.value(QStringLiteral("quantity"));
        // quantity must be a JSON number, so the string "5" fails. A fraction such as 2.5 passes
        // here and is truncated when the buffer is made.
        if (!q.isDouble() || q.toDouble() < 1 || q.toDouble() > 150000)
            return {at + QStringLiteral("quantity"),
                    QStringLiteral("Количество должно быть числом от 1 до 150000")};
        // A missing cisType is also reported under the templateId field name.
        if (!p.value(QStringLiteral("templateId")).isDouble() ||
            !p.value(QStringLiteral("cisType")).isString())
            return {at + QStringLiteral("templateId"), QStringLiteral("Не указан шаблон кода")};
        if (group == QLatin1String("tobacco") &&
            !p.value(QStringLiteral("attributes")).toObject().value(QStringLiteral("mrp")).isString())
            return {at + QStringLiteral("attributes.mrp"), QStringLiteral("Не указана МРЦ")};
    }
    const QJsonObject attributes = o.value(QStringLiteral("attributes")).toObject();
    if (!attributes.value(QStringLiteral("releaseMethodType")).isString())
        return {QStringLiteral("attributes.releaseMethodType"), QStringLiteral("Не указан способ выпуска")};
    return {};
}

// Processing of a report in the code register: each code's result for the receipt.
void process(Report& r)
{
    // Dropout moves codes to WRITTEN_OFF whatever their current status, while utilisation requires
    // a code that is still EMITTED.
    const QString moved = r.dropout ? QStringLiteral("WRITTEN_OFF") : QStringLiteral("APPLIED");
    int good = 0;
    for (const QString& code : r.codes) {
        // Runs with stand.lock() held by report/info, as the register functions require.
        const QString cis = registeredCodeOf(code);
        QString description;
        if (cis.isEmpty()) {
            description = QStringLiteral("Not exists KM");
        } else if (!r.dropout && registeredStatus(cis) != QLatin1String("EMITTED")) {
            description = QStringLiteral("Code has already been utilised");
        } else {
            setRegisteredStatus(cis, moved);
            description = QStringLiteral("Обработка кода завершена успешно");
            ++good;
        }
        r.results.append(
            QJsonObject{{QStringLiteral("cis"), cis.isEmpty() ? code.left(code.size() > 30 ? 25 : 21) : cis},
                        {QStringLiteral("description"), description}});
    }
    // Example: three codes with two good give PARTIALLY, and none good gives FAILED. An empty list
    // cannot reach here, because posting a report rejects it.
    r.status = good == r.codes.size() ? QStringLiteral("PROCESSED")
               : good == 0            ? QStringLiteral("FAILED")
                                      : QStringLiteral("PARTIALLY");
}

// Places of activity of a participant no test has described.
QJsonArray defaultPlaces()
{
    // Builds one manufactureInfo entry, with groupId stored as a JSON number.
    auto place = [](const char* fias, const char* address, const char* kpp, int group) {
        return QJsonObject{{QStringLiteral("fiasId"), QString::fromLatin1(fias)},
                           {QStringLiteral("address"), QString::fromUtf8(address)},
                           {QStringLiteral("kpp"), QString::fromLatin1(kpp)},
                           {QStringLiteral("groupId"), group}};
    };
    // Returned for any participant without places from /control/suz/places: two places with
    // groupId 3 and one with groupId 12.
    return QJsonArray{
        place("0c5b2444-70a0-4932-980c-b4dc0d3f02b5", "г. Москва, ул. Тверская, д. 1", "770101001", 3),
        place("c2deb16a-0330-4f05-821f-1d09c93331e6", "г. Санкт-Петербург, Невский пр-кт, д. 2", "780201001",
              3),
        place("29251dcf-00a1-4e34-98d4-5c47484a36d4", "г. Казань, ул. Баумана, д. 3", "165501001", 12),
    };
}

} // namespace

void registerSuz(Stand& stand)
{
    auto& srv = stand.server();

    // The profile is the one station endpoint that takes the GIS MT bearer token instead of a
    // client token; it tells the client its omsId.
    srv.Get("/suz/api/v3/integration/profile", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = stand.requireBearer(req, res);
        if (!inn.empty())
            replyJson(res, QJsonObject{{QStringLiteral("omsId"), omsIdOf(inn)},
                                       {QStringLiteral("inn"), QString::fromStdString(inn)}});
    });

    srv.Get("/suz/api/v3/ping", [&stand](const httplib::Request& req, httplib::Response& res) {
        // Answers fixed version strings once the client token and omsId pass.
        const std::string inn = client(stand, req, res);
        if (!inn.empty())
            replyJson(res, QJsonObject{{QStringLiteral("omsId"), omsIdOf(inn)},
                                       {QStringLiteral("apiVersion"), QStringLiteral("2.0.0.54")},
                                       {QStringLiteral("omsVersion"), QStringLiteral("3.1.8.0")}});
    });

    srv.Post("/suz/api/v3/order", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = client(stand, req, res);
        // Token and omsId are checked before the signature, so an unknown token answers 401 even
        // when the signature is missing.
        if (inn.empty() || !signedBy(stand, req, res, inn))
            return;
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &pe);
        if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
            globalError(res, QStringLiteral("Тело запроса не является JSON: ") + pe.errorString());
            return;
        }
        // Validation happens before anything is stored, so a refused order leaves no trace.
        const auto [field, error] = orderFault(doc.object());
        if (!field.isEmpty()) {
            fieldError(res, field, error);
            return;
        }
        Order o;
        o.inn = inn;
        // New orders start CREATED with PENDING buffers and become READY at the first status query
        // of a buffer.
        o.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        o.group = doc.object().value(QStringLiteral("productGroup")).toString();
        o.created = QDateTime::currentMSecsSinceEpoch();
        for (const QJsonValue& v : doc.object().value(QStringLiteral("products")).toArray()) {
            Buffer b;
            b.gtin = v.toObject().value(QStringLiteral("gtin")).toString();
            // quantity has already been checked to be a number from 1 to 150000, so the conversion
            // stays in that range.
            b.total = qint64(v.toObject().value(QStringLiteral("quantity")).toDouble());
            b.cisType = v.toObject().value(QStringLiteral("cisType")).toString();
            o.buffers.push_back(b);
        }
        {
            std::lock_guard<std::mutex> g(stand.lock());
            // sequence keeps creation order, because the map is ordered by id, not by time.
            state().orders[o.id.toStdString()] = o;
            state().sequence.push_back(o.id.toStdString());
        }
        replyJson(res, QJsonObject{{QStringLiteral("omsId"), omsIdOf(inn)},
                                   {QStringLiteral("orderId"), o.id},
                                   {QStringLiteral("expectedCompleteTimestamp"), 30000}});
    });

    srv.Get("/suz/api/v3/order/list", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = client(stand, req, res);
        if (inn.empty())
            return;
        QJsonArray infos;
        std::lock_guard<std::mutex> g(stand.lock());
        for (const std::string& id : state().sequence) {
            // Every id in sequence has an entry in orders, since both are written together.
            const Order& o = state().orders[id];
            if (o.inn != inn)
                continue;
            QJsonArray buffers;
            for (const Buffer& b : o.buffers)
                buffers.append(bufferJson(o, b));
            infos.append(QJsonObject{{QStringLiteral("orderId"), o.id},
                                     {QStringLiteral("orderStatus"), o.status},
                                     {QStringLiteral("createdTimestamp"), o.created},
                                     {QStringLiteral("productGroup"), o.group},
                                     {QStringLiteral("buffers"), buffers}});
        }
        // An empty list is a short answer.
        replyJson(res, infos.isEmpty() ? QJsonObject{{QStringLiteral("orderInfos"), infos}}
                                       : QJsonObject{{QStringLiteral("omsId"), omsIdOf(inn)},
                                                     {QStringLiteral("orderInfos"), infos}});
    });

    srv.Get("/suz/api/v3/order/status", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = client(stand, req, res);
        if (inn.empty())
            return;
        // The lock is taken before findBuffer because the returned pointers point into state().
        std::lock_guard<std::mutex> g(stand.lock());
        Order* order = nullptr;
        // Another participant's order gives the same not-found answer as an unknown id.
        Buffer* b = findBuffer(param(req, "orderId"), param(req, "gtin"), &order);
        if (!b || order->inn != inn) {
            globalError(res,
                        QStringLiteral("Идентификатор заказа не найден: OrderId ") + param(req, "orderId"));
            return;
        }
        // A buffer asked about is ready: the station has prepared its codes meanwhile.
        if (b->status == QLatin1String("PENDING") || b->status == QLatin1String("CREATED")) {
            b->status = QStringLiteral("ACTIVE");
            // Example: total 100 and passed 0 give 100 available. A buffer that is already ACTIVE,
            // EXHAUSTED or CLOSED is not changed by the query.
            b->available = b->total - b->passed;
            order->status = QStringLiteral("READY");
        }
        // The answer is a bare JSON array holding this one buffer, not an object, which is why
        // replyJson is not used.
        res.status = 200;
        res.set_content(
            QJsonDocument(QJsonArray{bufferJson(*order, *b)}).toJson(QJsonDocument::Compact).toStdString(),
            "application/json; charset=utf-8");
    });

    srv.Get("/suz/api/v3/codes", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = client(stand, req, res);
        if (inn.empty())
            return;
        std::lock_guard<std::mutex> g(stand.lock());
        Order* order = nullptr;
        Buffer* b = findBuffer(param(req, "orderId"), param(req, "gtin"), &order);
        if (!b || order->inn != inn) {
            globalError(res, QStringLiteral("Заказ не найден. OrderId ") + param(req, "orderId"));
            return;
        }
        // A missing or non-numeric quantity parses as 0 and is refused by the range check.
        const qint64 quantity = param(req, "quantity").toLongLong();
        // Example: with 30 available, a request for 40 is refused, and one for 30 hands out all of
        // them.
        if (b->status != QLatin1String("ACTIVE") || quantity < 1 || quantity > b->available) {
            globalError(res, QStringLiteral("Запрошено больше кодов, чем доступно (") +
                                 QString::number(b->available) + QStringLiteral("). OrderId ") + order->id +
                                 QStringLiteral(", GTIN ") + b->gtin);
            return;
        }
        Block block;
        block.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        for (qint64 i = 0; i < quantity; ++i)
            block.codes.append(!b->seeded.isEmpty() ? b->seeded.takeAt(0) : QJsonValue(newCode(*b)));
        b->blocks.push_back(block);
        b->available -= quantity;
        b->passed += quantity;
        // Example: total 10, passed 7, available 3. Taking 3 leaves 0 available and 10 passed, so
        // the buffer becomes EXHAUSTED and further requests are refused.
        if (b->available == 0 && b->passed >= b->total)
            b->status = QStringLiteral("EXHAUSTED");
        replyJson(res, QJsonObject{{QStringLiteral("omsId"), omsIdOf(inn)},
                                   {QStringLiteral("codes"), block.codes},
                                   {QStringLiteral("blockId"), QString::fromStdString(block.id)}});
    });

    srv.Get("/suz/api/v3/order/codes/blocks", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = client(stand, req, res);
        if (inn.empty())
            return;
        std::lock_guard<std::mutex> g(stand.lock());
        Order* order = nullptr;
        Buffer* b = findBuffer(param(req, "orderId"), param(req, "gtin"), &order);
        if (!b || order->inn != inn) {
            globalError(res, QStringLiteral("Заказ не найден. OrderId ") + param(req, "orderId"));
            return;
        }
        QJsonObject o{{QStringLiteral("omsId"), omsIdOf(inn)},
                      {QStringLiteral("gtin"), b->gtin},
                      {QStringLiteral("orderId"), order->id}};
        QJsonArray blocks;
        for (const Block& k : b->blocks)
            blocks.append(QJsonObject{{QStringLiteral("blockId"), QString::fromStdString(k.id)},
                                      {QStringLiteral("quantity"), k.codes.size()}});
        // The blocks member is left out entirely while no codes have been handed out.
        if (!blocks.isEmpty())
            o.insert(QStringLiteral("blocks"), blocks);
        replyJson(res, o);
    });

    srv.Get("/suz/api/v3/order/codes/retry", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = client(stand, req, res);
        if (inn.empty())
            return;
        std::lock_guard<std::mutex> g(stand.lock());
        Order* order = nullptr;
        Buffer* b = findBuffer(param(req, "orderId"), param(req, "gtin"), &order);
        const std::string id = param(req, "blockId").toStdString();
        // Retry hands out nothing new: the counts stay as they are, and the codes are the very
        // ones of the earlier block.
        if (b && order->inn == inn)
            for (const Block& k : b->blocks)
                if (k.id == id) {
                    replyJson(res, QJsonObject{{QStringLiteral("omsId"), omsIdOf(inn)},
                                               {QStringLiteral("codes"), k.codes},
                                               {QStringLiteral("blockId"), QString::fromStdString(k.id)}});
                    return;
                }
        // An unknown order, GTIN or block id, or another participant's order, all end in this one
        // answer.
        globalError(res, QStringLiteral("Блок кодов не найден. OrderId ") + param(req, "orderId"));
    });

    srv.Post("/suz/api/v3/order/close", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = client(stand, req, res);
        if (inn.empty() || !signedBy(stand, req, res, inn))
            return;
        const QJsonObject body = bodyObject(req);
        const QString orderId = body.value(QStringLiteral("orderId")).toString();
        const QString gtin = body.value(QStringLiteral("gtin")).toString();
        std::lock_guard<std::mutex> g(stand.lock());
        auto it = state().orders.find(orderId.toStdString());
        if (it == state().orders.end() || it->second.inn != inn) {
            globalError(res, QJsonObject{{QStringLiteral("error"), QStringLiteral("Заказ ") + orderId +
                                                                       QStringLiteral(" не найден")}});
            return;
        }
        bool found = false;
        // An empty gtin closes every buffer of the order; otherwise only the matching buffer is
        // closed. Closing sets available to 0, so no more codes can be requested from it.
        for (Buffer& b : it->second.buffers)
            if (gtin.isEmpty() || b.gtin == gtin) {
                // A buffer already CLOSED answers an error at once, before any buffer after it is
                // looked at.
                if (b.status == QLatin1String("CLOSED")) {
                    globalError(
                        res, QJsonObject{{QStringLiteral("error"), QStringLiteral("Подзаказ уже закрыт")}});
                    return;
                }
                b.status = QStringLiteral("CLOSED");
                b.available = 0;
                found = true;
            }
        // found stays false only when a non-empty gtin matches no buffer.
        if (!found) {
            globalError(res, QJsonObject{{QStringLiteral("error"),
                                          QStringLiteral("GTIN ") + gtin + QStringLiteral(" нет в заказе")}});
            return;
        }
        replyJson(res, QJsonObject{{QStringLiteral("omsId"), omsIdOf(inn)}});
    });

    // Shared by utilisation and dropout. Dropout adds the attribute checks and changes the target
    // status used in process.
    auto report = [&stand](const httplib::Request& req, httplib::Response& res, bool dropout) {
        const std::string inn = client(stand, req, res);
        if (inn.empty() || !signedBy(stand, req, res, inn))
            return;
        const QJsonObject body = bodyObject(req);
        // A body that fails to parse also counts as empty here.
        if (body.isEmpty()) {
            fieldError(res, QStringLiteral("body"), QStringLiteral("Пустой отчет"));
            return;
        }
        const QJsonValue codes = body.value(QStringLiteral("sntins"));
        if (!codes.isArray() || codes.toArray().isEmpty()) {
            fieldError(res, QStringLiteral("sntins"), QStringLiteral("Не указаны коды маркировки"));
            return;
        }
        const QJsonObject attributes = body.value(QStringLiteral("attributes")).toObject();
        // Dropout needs attributes.withChild as a JSON boolean and a non-empty dropoutReason; a
        // failure of either is reported under attributes.withChild.
        if (dropout && (!attributes.value(QStringLiteral("withChild")).isBool() ||
                        body.value(QStringLiteral("dropoutReason")).toString().isEmpty())) {
            fieldError(res, QStringLiteral("attributes.withChild"),
                       QStringLiteral("Неверные атрибуты отчета"));
            return;
        }
        Report r;
        r.dropout = dropout;
        for (const QJsonValue& v : codes.toArray())
            r.codes << v.toString();
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            std::lock_guard<std::mutex> g(stand.lock());
            // The switch is read at posting time and kept in the report.
            r.finishes = state().reportsFinish;
            state().reports[id.toStdString()] = r;
        }
        replyJson(res,
                  QJsonObject{{QStringLiteral("omsId"), omsIdOf(inn)}, {QStringLiteral("reportId"), id}});
    };
    srv.Post("/suz/api/v3/utilisation",
             [report](const httplib::Request& req, httplib::Response& res) { report(req, res, false); });
    srv.Post("/suz/api/v3/dropout",
             [report](const httplib::Request& req, httplib::Response& res) { report(req, res, true); });

    srv.Get("/suz/api/v3/report/info", [&stand](const httplib::Request& req, httplib::Response& res) {
        if (client(stand, req, res).empty())
            return;
        std::lock_guard<std::mutex> g(stand.lock());
        const auto it = state().reports.find(param(req, "reportId").toStdString());
        if (it == state().reports.end()) {
            globalError(res, QStringLiteral("Отчет не найден"));
            return;
        }
        Report& r = it->second;
        // Example: the first report/info answers SENT, and the second processes the report and
        // answers its final status. A report posted while reportsFinish was false stays SENT
        // however often it is asked.
        if (++r.asked >= 2 && r.finishes && r.status == QLatin1String("SENT"))
            process(r);
        replyJson(res, QJsonObject{{QStringLiteral("reportId"), param(req, "reportId")},
                                   {QStringLiteral("reportStatus"), r.status}});
    });

    srv.Get("/suz/api/v3/receipts/receipt", [&stand](const httplib::Request& req, httplib::Response& res) {
        if (client(stand, req, res).empty())
            return;
        const QString id = param(req, "resultDocId");
        QJsonArray results;
        {
            std::lock_guard<std::mutex> g(stand.lock());
            const auto it = state().reports.find(id.toStdString());
            if (it == state().reports.end()) {
                globalError(res, QStringLiteral("Отчет не найден"));
                return;
            }
            // Until processing, the receipt has an empty results array and no document id to
            // fetch.
            if (it->second.status == QLatin1String("SENT")) {
                replyJson(res, QJsonObject{{QStringLiteral("results"), QJsonArray{}}});
                return;
            }
        }
        // The document id is "doc-" plus the report id, which receipts/document checks.
        const QJsonArray operations{
            QJsonObject{{QStringLiteral("operationType"), QStringLiteral("RNMS_GIS_PROCESSED")},
                        {QStringLiteral("docId"), QStringLiteral("doc-") + id}}};
        replyJson(res,
                  QJsonObject{{QStringLiteral("results"),
                               QJsonArray{QJsonObject{{QStringLiteral("code"), 0},
                                                      {QStringLiteral("description"), QStringLiteral("OK")},
                                                      {QStringLiteral("operations"), operations}}}}});
    });

    srv.Get("/suz/api/v3/receipts/document", [&stand](const httplib::Request& req, httplib::Response& res) {
        if (client(stand, req, res).empty())
            return;
        const QString id = param(req, "resultDocId");
        QJsonArray cisList;
        {
            std::lock_guard<std::mutex> g(stand.lock());
            const auto it = state().reports.find(id.toStdString());
            // The docId parameter must be exactly "doc-" plus resultDocId; any other value, or an
            // unknown report, answers 404.
            if (it == state().reports.end() || param(req, "docId") != QStringLiteral("doc-") + id) {
                globalError(res, QJsonObject{{QStringLiteral("error"), QStringLiteral("Документ не найден")}},
                            404);
                return;
            }
            // For a report not yet processed, this is an empty array.
            cisList = it->second.results;
        }
        // cisList is sent as a JSON string inside the content member, not as a nested object.
        const QString content = QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("cisList"), cisList}}).toJson(QJsonDocument::Compact));
        replyJson(res, QJsonObject{{QStringLiteral("docId"), param(req, "docId")},
                                   {QStringLiteral("resultDocId"), id},
                                   {QStringLiteral("status"), QStringLiteral("CHECKED_OK")},
                                   {QStringLiteral("content"), content}});
    });

    srv.Get("/suz/api/v3/mod", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = client(stand, req, res);
        if (inn.empty())
            return;
        const QString group = param(req, "productGroup");
        // The group is only validated; the same places are returned for every accepted group.
        if (group != QLatin1String("tobacco") && group != QLatin1String("otp") &&
            group != QLatin1String("ncp")) {
            fieldError(res, QStringLiteral("productGroup"), QStringLiteral("Неизвестная товарная группа"));
            return;
        }
        std::lock_guard<std::mutex> g(stand.lock());
        const auto it = state().places.find(inn);
        replyJson(res, QJsonObject{{QStringLiteral("omsId"), omsIdOf(inn)},
                                   {QStringLiteral("manufactureInfo"),
                                    it == state().places.end() ? defaultPlaces() : it->second}});
    });

    // ---- control
    // {"finish": false}: reports posted from now on never finish; true restores.
    srv.Post("/control/suz/reports", [&stand](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> g(stand.lock());
        // toBool(true) makes a missing or non-boolean finish turn processing back on.
        state().reportsFinish = bodyObject(req).value(QStringLiteral("finish")).toBool(true);
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    srv.Post("/control/suz/places", [&stand](const httplib::Request& req, httplib::Response& res) {
        const QJsonObject o = bodyObject(req);
        std::lock_guard<std::mutex> g(stand.lock());
        // Replaces the participant's whole list. An empty array makes /mod return no places
        // instead of the defaults.
        state().places[o.value(QStringLiteral("inn")).toString().toStdString()] =
            o.value(QStringLiteral("places")).toArray();
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    srv.Post("/control/suz/order", [&stand](const httplib::Request& req, httplib::Response& res) {
        const QJsonObject o = bodyObject(req);
        Order order;
        order.inn = o.value(QStringLiteral("inn")).toString().toStdString();
        // Without orderId a fresh UUID is used; an existing id replaces the stored order.
        order.id =
            o.value(QStringLiteral("orderId")).toString(QUuid::createUuid().toString(QUuid::WithoutBraces));
        order.group = o.value(QStringLiteral("productGroup")).toString(QStringLiteral("tobacco"));
        // Orders made by control default to READY and their buffers to ACTIVE, so codes can be
        // requested at once without a status query.
        order.status = o.value(QStringLiteral("orderStatus")).toString(QStringLiteral("READY"));
        order.created = qint64(o.value(QStringLiteral("createdTimestamp"))
                                   .toDouble(double(QDateTime::currentMSecsSinceEpoch())));
        for (const QJsonValue& v : o.value(QStringLiteral("buffers")).toArray()) {
            const QJsonObject j = v.toObject();
            Buffer b;
            b.gtin = j.value(QStringLiteral("gtin")).toString();
            b.status = j.value(QStringLiteral("bufferStatus")).toString(QStringLiteral("ACTIVE"));
            b.total = j.value(QStringLiteral("totalCodes")).toInteger(0);
            b.passed = j.value(QStringLiteral("totalPassed")).toInteger(0);
            // Without availableCodes, everything not yet passed is available: total 50 and passed
            // 20 give 30.
            b.available = j.value(QStringLiteral("availableCodes")).toInteger(b.total - b.passed);
            b.rejectionReason = j.value(QStringLiteral("rejectionReason")).toString();
            b.cisType = j.value(QStringLiteral("cisType")).toString(QStringLiteral("UNIT"));
            // Seeded codes are handed out by the codes endpoint before any generated ones.
            b.seeded = j.value(QStringLiteral("codes")).toArray();
            order.buffers.push_back(b);
        }
        // The order is built before the lock is taken; only storing it needs the lock.
        std::lock_guard<std::mutex> g(stand.lock());
        state().orders[order.id.toStdString()] = order;
        state().sequence.push_back(order.id.toStdString());
        replyJson(res, QJsonObject{{QStringLiteral("orderId"), order.id},
                                   {QStringLiteral("omsId"), omsIdOf(order.inn)}});
    });
    srv.Post("/control/suz/buffer", [&stand](const httplib::Request& req, httplib::Response& res) {
        const QJsonObject o = bodyObject(req);
        std::lock_guard<std::mutex> g(stand.lock());
        // There is no participant check here: control may change the buffer of any order.
        Buffer* b = findBuffer(o.value(QStringLiteral("orderId")).toString(),
                               o.value(QStringLiteral("gtin")).toString());
        if (!b) {
            replyJson(res, QJsonObject{{QStringLiteral("error"), QStringLiteral("no such buffer")}}, 404);
            return;
        }
        if (o.contains(QStringLiteral("bufferStatus")))
            b->status = o.value(QStringLiteral("bufferStatus")).toString();
        // availableCodes is set as given, without checking it against total and passed.
        if (o.contains(QStringLiteral("availableCodes")))
            b->available = o.value(QStringLiteral("availableCodes")).toInteger();
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    srv.Post("/control/suz/stale", [&stand](const httplib::Request& req, httplib::Response& res) {
        // Only tokens of kind "suz" for this INN are dropped; GIS MT access tokens of the same
        // participant stay valid.
        stand.revokeTokens(bodyObject(req).value(QStringLiteral("inn")).toString().toStdString(), "suz");
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    srv.Post("/control/suz/error", [&stand](const httplib::Request& req, httplib::Response& res) {
        const QJsonObject o = bodyObject(req);
        const QString kind = o.value(QStringLiteral("kind")).toString();
        const QString text = o.value(QStringLiteral("text")).toString();
        Fault f;
        f.pathPrefix = o.value(QStringLiteral("path")).toString().toStdString();
        // The refusal status defaults to 400, and the fault applies to one request unless times is
        // given; -1 keeps it for every matching request.
        f.status = o.value(QStringLiteral("status")).toInt(400);
        f.times = o.value(QStringLiteral("times")).toInt(1);
        // "balance" answers with a plain text body, "fieldErrors" puts text under the products
        // field, and any other kind sends text as a globalError.
        if (kind == QLatin1String("balance"))
            f.body = "Not enough balance";
        else if (kind == QLatin1String("fieldErrors"))
            f.body = QJsonDocument(QJsonObject{{QStringLiteral("fieldErrors"),
                                                QJsonArray{QJsonObject{
                                                    {QStringLiteral("fieldName"), QStringLiteral("products")},
                                                    {QStringLiteral("fieldError"), text}}}}})
                         .toJson(QJsonDocument::Compact)
                         .toStdString();
        else
            f.body = QJsonDocument(QJsonObject{{QStringLiteral("globalErrors"), QJsonArray{text}}})
                         .toJson(QJsonDocument::Compact)
                         .toStdString();
        // The fault matches by path prefix, so a path such as /suz/api/v3/order also catches
        // /suz/api/v3/order/list and every other path under it.
        stand.addFault(f);
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    srv.Delete("/control/suz", [&stand](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> g(stand.lock());
        // Resetting the whole state also restarts the code serial and turns report processing back
        // on.
        state() = SuzState{};
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
}
