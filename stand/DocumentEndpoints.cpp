// GIS MT documents: creation in the signed envelope (also on the legacy host, for
// transformation and disaggregation, refusing with globalErrors), the aggregation upload, the document and
// receipt registries, one document or receipt by identifier, the personal account's balance and the top-up
// invoice.
//
// The cancellation of a withdrawal by GTIN goes to /api/v3/lk/documents/create of the main host
// and is refused there with globalErrors, like the legacy host.
//
// A created document is checked at once: the detached signature over the decoded
// product_document must verify against the trusted certificates (else 400, as GIS MT refuses
// it), and the body must be JSON whose participant_inn, when present, is the token's INN; it
// then becomes CHECKED_OK, or CHECKED_NOT_OK with errors.
//
// Control:
//   POST /control/documents {"documents": [{"inn", "number" (also the id), "id", "docDate", "type", "status",
//        "senderName", "receiverName", "pg", "errors", "content"}]}   add documents
//   POST /control/receipts {"inn", "count", "pg", "start", "receiptType", "status"}  add receipts
//   POST /control/balance {"inn", "productGroupId", "balance", "contractId"}
//   POST /control/documents-mode {"pending": true}   new documents stay IN_PROGRESS
//   DELETE /control/documents   forget documents, receipts, balances and the mode
#include "Stand.h"

#include "CirculationChecks.h"
#include "CmsVerifier.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// A document in one participant's registry. info looks it up by id and owner. list filters it by
// owner, product group, date and type, and answers it through documentInfo.
struct StoredDocument
{
    QString id;
    QString inn; // whose registry it belongs to
    QString number;
    QDateTime docDate;
    QString type;
    QString status;
    QString senderName;
    QString receiverName;
    QString pg;
    QJsonArray errors;
    // For create this is the decoded product_document, not the envelope. For the aggregation
    // upload it is the raw jsonFile part, and for the control route it is the given content string
    // as UTF-8.
    QByteArray content; // the document as sent
};

// Created only by the control route. details is answered as given, and info and search read did,
// receiptType and the product group from the fields here.
struct StoredReceipt
{
    QString inn;
    QString pg;
    QDateTime date;
    QString status;
    QJsonObject details;
};

struct Account
{
    QString contractId;
    // Kept as a JSON value, so a balance is answered exactly as the control route stored it,
    // whether number or string.
    QJsonValue balance;
};

// All mutable state of these routes. Every access through state() in this file happens while
// stand.lock() is held.
struct DocumentState
{
    std::vector<StoredDocument> documents;
    std::vector<StoredReceipt> receipts;
    // For example, INN "7707083893" and group 3 give "7707083893/3". The control route defaults
    // the group to 3.
    std::map<QString, Account> accounts; // INN + "/" + numeric group
    // When set, new documents from both create paths are stored as IN_PROGRESS whatever their
    // checks found, and introductions do not change code statuses.
    bool pending = false;
    // One counter shared by generated control document numbers and receipt identifiers, so the two
    // never repeat each other until the state is reset.
    int counter = 0;
};

DocumentState& state()
{
    // A function-local static built on first use. It has no lock of its own, and the handlers
    // guard it with stand.lock().
    static DocumentState s;
    return s;
}

QJsonObject bodyObject(const httplib::Request& req, bool* ok)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &e);
    *ok = e.error == QJsonParseError::NoError && d.isObject();
    return d.object();
}

void refuse(httplib::Response& res, int status, const QString& text)
{
    // The main host's error form, in which code repeats the HTTP status: {"code": 400,
    // "error_message": "..."}.
    replyJson(res, QJsonObject{{QStringLiteral("code"), status}, {QStringLiteral("error_message"), text}},
              status);
}

QString param(const httplib::Request& req, const char* name)
{
    return QString::fromStdString(req.get_param_value(name));
}

QString iso(const QDateTime& t)
{
    // Always converted to UTC with milliseconds, so stored dates are answered in one form whatever
    // time zone they were given in.
    return t.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime parseMoment(const QString& text)
{
    // Tries ISO with milliseconds first, then plain ISO. Empty or unparseable text gives an
    // invalid QDateTime, which list and searchReceipts refuse with 400.
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    return t;
}

QJsonObject documentInfo(const StoredDocument& d, bool withBody)
{
    // senderInn is the owner of the registry, the INN from the token or from the control route.
    QJsonObject o{{QStringLiteral("number"), d.number},
                  {QStringLiteral("docDate"), iso(d.docDate)},
                  {QStringLiteral("type"), d.type},
                  {QStringLiteral("status"), d.status},
                  {QStringLiteral("senderInn"), d.inn},
                  {QStringLiteral("senderName"), d.senderName},
                  {QStringLiteral("receiverName"), d.receiverName},
                  {QStringLiteral("productGroup"), d.pg},
                  {QStringLiteral("errors"), d.errors}};
    // With body=true, body holds the content parsed as a JSON object, or an empty string when it
    // is not one, and content holds the raw text.
    if (withBody) {
        const QJsonDocument parsed = QJsonDocument::fromJson(d.content);
        o.insert(QStringLiteral("body"),
                 parsed.isObject() ? QJsonValue(parsed.object()) : QJsonValue(QString()));
        o.insert(QStringLiteral("content"), QString::fromUtf8(d.content));
    }
    return o;
}

// The checks GIS MT makes of a document's body, as error texts.
QJsonArray checkBody(const QByteArray& body, const QString& inn, const QString& type)
{
    QJsonParseError e;
    // Returns only the first problem found. A parse error comes first, then a participant_inn
    // differing from the token's INN; an absent or empty participant_inn passes. Last come the
    // circulation checks for the type.
    const QJsonDocument d = QJsonDocument::fromJson(body, &e);
    if (e.error != QJsonParseError::NoError)
        return {QStringLiteral("Документ не соответствует формату JSON: ") + e.errorString()};
    const QString participant = d.object().value(QStringLiteral("participant_inn")).toString();
    if (!participant.isEmpty() && participant != inn)
        return {QStringLiteral("ИНН участника ") + participant +
                QStringLiteral(" не совпадает с ИНН владельца токена")};
    return circulationErrors(type, body, inn);
}

// Introduction documents: the participant named in them must own the token and codes must be
// there.
QJsonArray introductionErrors(const QByteArray& body, const QString& inn)
{
    // A body that is not a JSON object yields an empty object here, which passes every check
    // below.
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    for (const char* key : {"participant_inn", "trade_participant_inn"}) {
        const QString participant = o.value(QLatin1String(key)).toString();
        // Unlike checkBody, the comparison is triggered by the key being present, so a present but
        // empty INN fails here.
        if (o.contains(QLatin1String(key)) && participant != inn)
            return {QStringLiteral("ИНН участника ") + participant +
                    QStringLiteral(" не совпадает с ИНН владельца токена")};
    }
    for (const char* key : {"products", "products_list"})
        if (o.contains(QLatin1String(key)) && o.value(QLatin1String(key)).toArray().isEmpty())
            return {QStringLiteral("Документ не содержит кодов")};
    // Remains are described by codes the register knows.
    for (const QJsonValue& v : o.value(QStringLiteral("products_list")).toArray()) {
        const QString ki = v.toObject().value(QStringLiteral("ki")).toString();
        // Items without ki are skipped. The first ki that registeredCodeOf does not resolve fails
        // the whole document.
        if (v.toObject().contains(QStringLiteral("ki")) && registeredCodeOf(ki).isEmpty())
            return {QStringLiteral("Код ") + ki + QStringLiteral(" не найден в ГИС МТ")};
    }
    return {};
}

// An accepted introduction puts the codes it names that the register knows into circulation.
void introduce(const QByteArray& body)
{
    // Each item of both lists is tried under all five member names. Every name that resolves to a
    // registered code marks that code INTRODUCED, so an item that names the same code twice just
    // sets it twice.
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    for (const char* list : {"products", "products_list"})
        for (const QJsonValue& v : o.value(QLatin1String(list)).toArray())
            for (const char* member : {"uit_code", "uitu_code", "uit", "cis", "ki"}) {
                const QString cis = registeredCodeOf(v.toObject().value(QLatin1String(member)).toString());
                if (!cis.isEmpty())
                    setRegisteredStatus(cis, QStringLiteral("INTRODUCED"));
            }
}

// The legacy host refuses with a list of globalErrors instead of error_message.
void refuseAs(httplib::Response& res, bool legacy, int status, const QString& text)
{
    // For example, legacy gives {"globalErrors": ["text"]} with the same status that refuse would
    // use.
    if (legacy)
        replyJson(res, QJsonObject{{QStringLiteral("globalErrors"), QJsonArray{text}}}, status);
    else
        refuse(res, status, text);
}

// legacyTypes: the types the legacy form of the creation (globalErrors) takes on this path.
void create(Stand& stand, const httplib::Request& req, httplib::Response& res, bool legacy = false,
            bool remains = false,
            const QStringList& legacyTypes = {
                QStringLiteral("REAGGREGATION_DOCUMENT"), QStringLiteral("DISAGGREGATION_DOCUMENT"),
                QStringLiteral("LP_INTRODUCE_GOODS"), QStringLiteral("LK_INDI_COMMISSIONING"),
                QStringLiteral("LP_FTS_INTRODUCE")})
{
    // requireBearer returns the token's INN, or an empty string when it has already answered the
    // refusal. The steps run in a fixed order: token, pg, envelope, Base64, signature, legacy
    // type, then body checks. An earlier failure therefore hides a later one; for example, an
    // unsupported type with a bad signature is refused for the signature.
    const std::string inn = stand.requireBearer(req, res);
    if (inn.empty())
        return;
    const QString pg = param(req, "pg");
    // The product group is checked before the body is parsed, so a request without pg gets this
    // error even with a broken envelope.
    if (pg.isEmpty()) {
        refuseAs(res, legacy, 400, QStringLiteral("Не указана товарная группа"));
        return;
    }
    bool ok = false;
    const QJsonObject envelope = bodyObject(req, &ok);
    const QString format = envelope.value(QStringLiteral("document_format")).toString();
    const QString type = envelope.value(QStringLiteral("type")).toString();
    const QString product = envelope.value(QStringLiteral("product_document")).toString();
    const QString signature = envelope.value(QStringLiteral("signature")).toString();
    // document_format must be exactly MANUAL, and type, product_document and signature must all be
    // non-empty strings.
    if (!ok || format != QLatin1String("MANUAL") || type.isEmpty() || product.isEmpty() ||
        signature.isEmpty()) {
        refuseAs(res, legacy, 400, QStringLiteral("Неверный формат запроса"));
        return;
    }
    // AbortOnBase64DecodingErrors makes any invalid character a failure instead of letting it be
    // skipped silently.
    const auto decoded =
        QByteArray::fromBase64Encoding(product.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        refuseAs(res, legacy, 400, QStringLiteral("Неверный формат product_document"));
        return;
    }
    const std::string content = decoded.decoded.toStdString();
    // The detached signature is verified over the decoded bytes, so it must sign the document's
    // content itself, not its Base64 text.
    const CmsResult check = stand.verifier().verifyBase64(signature.toStdString(), &content);
    if (!check.ok) {
        refuseAs(res, legacy, 400,
                 QStringLiteral("Ошибка при проверке подписи: ") + QString::fromStdString(check.error));
        return;
    }

    // Only the legacy form limits types. On the main host any type passes this point.
    if (legacy && !legacyTypes.contains(type)) {
        refuseAs(res, legacy, 400,
                 QStringLiteral("Тип документа ") + type + QStringLiteral(" не принимается"));
        return;
    }
    StoredDocument d;
    d.inn = QString::fromStdString(inn);
    // A random UUID without braces or hyphens, 32 hex digits. It also serves as the number,
    // whereas the aggregation upload keeps the hyphens.
    d.id = QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-'));
    d.number = d.id;
    d.docDate = QDateTime::currentDateTimeUtc();
    d.type = type;
    d.pg = pg;
    d.content = decoded.decoded;
    d.senderName = QStringLiteral("Участник ") + d.inn;
    {
        // The checks run under the lock because they call registeredCodeOf and
        // setRegisteredStatus, and the GTIN cancellation searches the stored documents.
        std::lock_guard<std::mutex> g(stand.lock());
        d.errors = checkBody(d.content, d.inn, d.type);
        static const QStringList introductions = {
            QStringLiteral("LP_INTRODUCE_GOODS"), QStringLiteral("LK_INDI_COMMISSIONING"),
            QStringLiteral("LP_FTS_INTRODUCE"), QStringLiteral("LP_INTRODUCE_OST")};
        // Introduction checks run only when the general checks passed, so their result replaces an
        // empty list.
        if (d.errors.isEmpty() && introductions.contains(type))
            d.errors = introductionErrors(d.content, d.inn);
        // The remains document of the main host's personal-account path is refused with 422
        // and a single error.
        if (remains && !d.errors.isEmpty()) {
            // Nothing is stored in this case. The answer is 422 with the first error as a plain
            // string.
            replyJson(res, QJsonObject{{QStringLiteral("error"), d.errors.first().toString()}}, 422);
            return;
        }
        if (type == QLatin1String("LK_GTIN_RECEIPT_CANCEL")) {
            // Only a withdrawal of this participant by GTIN can be cancelled.
            const QString target =
                QJsonDocument::fromJson(d.content).object().value("lk_gtin_receipt_id").toString();
            // The lk_gtin_receipt_id must name a stored LK_GTIN_RECEIPT with the same INN. The
            // error is appended, so it joins any errors found earlier.
            const bool known =
                std::any_of(state().documents.begin(), state().documents.end(), [&](const StoredDocument& x) {
                    return x.id == target && x.inn == d.inn && x.type == QLatin1String("LK_GTIN_RECEIPT");
                });
            if (!known)
                d.errors.append(QStringLiteral("Документ вывода из оборота ") + target +
                                QStringLiteral(" не найден"));
        }
        // The legacy host refuses a body it cannot take instead of recording its errors.
        if (legacy && !d.errors.isEmpty()) {
            // On the legacy host nothing is stored and every error is answered. On the main host
            // the errors are stored with CHECKED_NOT_OK and 201 is still answered.
            replyJson(res, QJsonObject{{QStringLiteral("globalErrors"), d.errors}}, 400);
            return;
        }
        // Pending mode wins: the document is IN_PROGRESS even with errors, though the errors are
        // still stored with it.
        d.status = state().pending ? QStringLiteral("IN_PROGRESS")
                                   : (d.errors.isEmpty() ? QStringLiteral("CHECKED_OK")
                                                         : QStringLiteral("CHECKED_NOT_OK"));
        // Only a CHECKED_OK introduction changes code statuses, so one created in pending mode
        // never introduces its codes.
        if (d.status == QLatin1String("CHECKED_OK") && introductions.contains(type))
            introduce(d.content);
        state().documents.push_back(d);
    }
    // The answer is 201 with the bare identifier as plain text, not JSON.
    replyText(res, d.id.toUtf8(), "text/plain; charset=utf-8", 201);
}

// The aggregation upload: a multipart form with the JSON document in the part "jsonFile" and
// its detached signature in X-Signature. Answers {"id"} or 400 with error_message.
const std::string kAggregationType = "multipart/form-data; boundary=----WebKitFormBoundary7MA4YWxkTrZu0gW";

QString aggregationProblem(const QJsonObject& doc, const QString& inn)
{
    // participantId must be a string equal to the token's INN; an absent one fails too. The first
    // problem found is returned, and an empty result means the document is accepted.
    if (doc.value(QStringLiteral("participantId")).toString() != inn)
        return QStringLiteral("ИНН участника не совпадает с ИНН владельца токена");
    const QJsonArray units = doc.value(QStringLiteral("aggregationUnits")).toArray();
    if (units.isEmpty())
        return QStringLiteral("Не указано ни одной упаковки");
    for (const QJsonValue& v : units) {
        const QJsonObject u = v.toObject();
        const QString serial = u.value(QStringLiteral("unitSerialNumber")).toString();
        const QJsonArray items = u.value(QStringLiteral("sntins")).toArray();
        if (serial.isEmpty() || items.isEmpty())
            return QStringLiteral("Упаковка без кода или без вложений");
        // A set counts its items in both members; a pack is one aggregated unit.
        const QString type = u.value(QStringLiteral("aggregationType")).toString();
        const bool set = type == QLatin1String("SETS_AGGREGATION");
        // The counts are checked against the sntins array, and toInt(-1) makes an absent count
        // never match. For example, a pack with 10 items needs capacity 10 and
        // aggregatedItemsCount 1, while a set with 3 items needs 3 and 3. Any aggregationType
        // other than the two named fails.
        if (u.value(QStringLiteral("aggregationUnitCapacity")).toInt(-1) != items.size() ||
            u.value(QStringLiteral("aggregatedItemsCount")).toInt(-1) != (set ? items.size() : 1) ||
            (!set && type != QLatin1String("AGGREGATION")))
            return QStringLiteral("Неверное описание упаковки ") + serial;
        // A set whose serial is longer than 31 characters is refused with the crypto-tail message.
        // Packs have no such limit.
        if (set && u.value(QStringLiteral("unitSerialNumber")).toString().size() > 31)
            return QStringLiteral("Код набора передан с криптохвостом: ") + serial;
        // Every item must be a non-empty string; a non-string item reads as empty and fails.
        for (const QJsonValue& item : items)
            if (item.toString().isEmpty())
                return QStringLiteral("Пустой код вложения в упаковке ") + serial;
    }
    return {};
}

void createAggregation(Stand& stand, const httplib::Request& req, httplib::Response& res)
{
    const std::string inn = stand.requireBearer(req, res);
    if (inn.empty())
        return;
    // Content-Type must equal kAggregationType exactly, boundary included, so a valid form with
    // any other boundary is refused.
    if (req.get_header_value("Content-Type") != kAggregationType || !req.has_file("jsonFile")) {
        refuse(res, 400, QStringLiteral("Неверный формат запроса"));
        return;
    }
    const std::string signature = req.get_header_value("X-Signature");
    const std::string content = req.get_file_value("jsonFile").content;
    const CmsResult check = stand.verifier().verifyBase64(signature, &content);
    // The Base64 detached signature from X-Signature is checked over the raw jsonFile bytes. An
    // absent header fails whatever the verifier returns.
    if (signature.empty() || !check.ok) {
        refuse(res, 400,
               QStringLiteral("Ошибка при проверке подписи: ") + QString::fromStdString(check.error));
        return;
    }
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(content), &e);
    if (e.error != QJsonParseError::NoError || !doc.isObject()) {
        refuse(res, 400, QStringLiteral("Документ не соответствует формату JSON"));
        return;
    }
    const QString problem = aggregationProblem(doc.object(), QString::fromStdString(inn));
    if (!problem.isEmpty()) {
        refuse(res, 400, problem);
        return;
    }
    StoredDocument d;
    d.inn = QString::fromStdString(inn);
    d.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    d.number = d.id;
    d.docDate = QDateTime::currentDateTimeUtc();
    const QJsonArray units = doc.object().value(QStringLiteral("aggregationUnits")).toArray();
    // The type is taken from the first unit alone. aggregationProblem has already refused an empty
    // unit list, so first() has an element.
    const bool sets = units.first().toObject().value(QStringLiteral("aggregationType")).toString() ==
                      QLatin1String("SETS_AGGREGATION");
    d.type = sets ? QStringLiteral("SETS_AGGREGATION") : QStringLiteral("AGGREGATION_DOCUMENT");
    // The product group defaults to tobacco when pg is absent or empty.
    d.pg = param(req, "pg").isEmpty() ? QStringLiteral("tobacco") : param(req, "pg");
    d.content = QByteArray::fromStdString(content);
    d.senderName = QStringLiteral("Участник ") + d.inn;
    {
        std::lock_guard<std::mutex> g(stand.lock());
        // No further body checks are made. The document is CHECKED_OK unless pending mode is on.
        d.status = state().pending ? QStringLiteral("IN_PROGRESS") : QStringLiteral("CHECKED_OK");
        state().documents.push_back(d);
    }
    // Answered with 200 and {"id"}, unlike create's 201 with plain text.
    replyJson(res, QJsonObject{{QStringLiteral("id"), d.id}});
}

void info(Stand& stand, const httplib::Request& req, httplib::Response& res, bool receipt)
{
    const std::string inn = stand.requireBearer(req, res);
    if (inn.empty())
        return;
    // The first capture of the route's pattern, the identifier segment of the path.
    const QString id = QString::fromStdString(req.matches[1]);
    const bool withBody = param(req, "body") == QLatin1String("true");
    std::lock_guard<std::mutex> g(stand.lock());
    // A receipt is found by details.did and its owner. With body=true, content is an empty string,
    // since receipts keep no content.
    if (receipt) {
        for (const StoredReceipt& r : state().receipts)
            if (r.inn == QString::fromStdString(inn) &&
                r.details.value(QStringLiteral("did")).toString() == id) {
                QJsonObject o{{QStringLiteral("status"), r.status}, {QStringLiteral("details"), r.details}};
                if (withBody)
                    o.insert(QStringLiteral("content"), QString());
                res.set_content(QJsonDocument(QJsonArray{o}).toJson(QJsonDocument::Compact).toStdString(),
                                "application/json; charset=utf-8");
                return;
            }
    } else {
        // Only the owner's documents are searched, so another participant's identifier gives 404.
        for (const StoredDocument& d : state().documents)
            if (d.id == id && d.inn == QString::fromStdString(inn)) {
                // GIS MT answers a list of one document.
                res.set_content(QJsonDocument(QJsonArray{documentInfo(d, withBody)})
                                    .toJson(QJsonDocument::Compact)
                                    .toStdString(),
                                "application/json; charset=utf-8");
                return;
            }
    }
    // Reached when nothing matched, for documents and receipts alike.
    refuse(res, 404,
           (receipt ? QStringLiteral("Чек ") : QStringLiteral("Документ ")) + id +
               QStringLiteral(" не найден"));
}

void list(Stand& stand, const httplib::Request& req, httplib::Response& res)
{
    const std::string innStd = stand.requireBearer(req, res);
    if (innStd.empty())
        return;
    const QString inn = QString::fromStdString(innStd);
    const QDateTime from = parseMoment(param(req, "dateFrom"));
    const QDateTime to = parseMoment(param(req, "dateTo"));
    bool limitOk = false;
    const int limit = param(req, "limit").toInt(&limitOk);
    // Both bounds are required and must parse as ISO dates, and limit must be an integer from 1 to
    // 10000.
    if (!from.isValid() || !to.isValid() || !limitOk || limit < 1 || limit > 10000) {
        refuse(res, 400, QStringLiteral("Неверные параметры запроса"));
        return;
    }
    const QString pg = param(req, "pg");
    QSet<QString> types;
    // documentType may repeat; when it is absent, all types are listed.
    for (size_t i = 0; i < req.get_param_value_count("documentType"); ++i)
        types.insert(QString::fromStdString(req.get_param_value("documentType", i)));

    std::vector<StoredDocument> found;
    {
        std::lock_guard<std::mutex> g(stand.lock());
        for (const StoredDocument& d : state().documents)
            if (d.inn == inn && (pg.isEmpty() || d.pg == pg) && d.docDate >= from && d.docDate <= to &&
                (types.isEmpty() || types.contains(d.type)))
                found.push_back(d);
    }
    // Newest first. stable_sort keeps documents with equal dates in the order they were stored.
    std::stable_sort(found.begin(), found.end(),
                     [](const StoredDocument& a, const StoredDocument& b) { return a.docDate > b.docDate; });
    QJsonArray results;
    // For example, 12 matches with limit 5 answer the five newest and nextPage true. nextPage only
    // says that more matched, since the request carries no offset.
    for (size_t i = 0; i < found.size() && int(i) < limit; ++i)
        results.append(documentInfo(found[i], false));
    replyJson(res, QJsonObject{{QStringLiteral("results"), results},
                               {QStringLiteral("nextPage"), int(found.size()) > limit}});
}

void searchReceipts(Stand& stand, const httplib::Request& req, httplib::Response& res)
{
    const std::string innStd = stand.requireBearer(req, res);
    if (innStd.empty())
        return;
    const QString inn = QString::fromStdString(innStd);
    bool ok = false;
    const QJsonObject body = bodyObject(req, &ok);
    const QJsonObject filter = body.value(QStringLiteral("filter")).toObject();
    const QJsonObject period = filter.value(QStringLiteral("sourceDocDate")).toObject();
    const QDateTime from = parseMoment(period.value(QStringLiteral("from")).toString());
    const QDateTime to = parseMoment(period.value(QStringLiteral("to")).toString());
    const QJsonObject pagination = body.value(QStringLiteral("pagination")).toObject();
    const int perPage = pagination.value(QStringLiteral("perPage")).toInt();
    // The body must be a JSON object with both date bounds valid and perPage between 1 and 1000.
    if (!ok || !from.isValid() || !to.isValid() || perPage < 1 || perPage > 1000) {
        refuse(res, 400, QStringLiteral("Неверные параметры запроса"));
        return;
    }
    const QJsonObject details = filter.value(QStringLiteral("details")).toObject();
    QSet<QString> groups, kinds;
    // An empty or absent productGroups or receiptTypes list means no filtering on it.
    for (const QJsonValue& v : details.value(QStringLiteral("productGroups")).toArray())
        groups.insert(v.toString());
    for (const QJsonValue& v : details.value(QStringLiteral("receiptTypes")).toArray())
        kinds.insert(v.toString());
    int offset = 0;
    const QString token = pagination.value(QStringLiteral("pageToken")).toString();
    if (!token.isEmpty()) {
        // A page token is the Base64 of "page:N", where N is the offset to resume from. Anything
        // that does not decode to that prefix is refused.
        const QByteArray raw = QByteArray::fromBase64(token.toLatin1());
        if (!raw.startsWith("page:")) {
            refuse(res, 400, QStringLiteral("Неверный pageToken"));
            return;
        }
        // A non-numeric tail gives 0 from toInt, which restarts at the first page.
        offset = raw.mid(5).toInt();
    }

    QJsonArray results;
    int matched = 0;
    {
        std::lock_guard<std::mutex> g(stand.lock());
        for (const StoredReceipt& r : state().receipts) {
            if (r.inn != inn || r.date < from || r.date > to ||
                (!groups.isEmpty() && !groups.contains(r.pg)) ||
                (!kinds.isEmpty() &&
                 !kinds.contains(r.details.value(QStringLiteral("receiptType")).toString())))
                continue;
            // Every match is counted, but only those within the page window are answered. For
            // example, with perPage 2 and 5 matches, offset 0 answers matches 0 and 1 with a token
            // for "page:2", offset 2 answers 2 and 3 with "page:4", and offset 4 answers the last
            // one with no token.
            if (matched >= offset && matched < offset + perPage)
                results.append(QJsonObject{{QStringLiteral("status"), r.status},
                                           {QStringLiteral("details"), r.details}});
            ++matched;
        }
    }
    QJsonObject answer{{QStringLiteral("results"), results}};
    // A next-page token is added only when matches remain beyond this page.
    if (offset + perPage < matched)
        answer.insert(QStringLiteral("nextPageToken"),
                      QString::fromLatin1(("page:" + QByteArray::number(offset + perPage)).toBase64()));
    replyJson(res, answer);
}

QString accountKey(const QString& inn, int group)
{
    return inn + QLatin1Char('/') + QString::number(group);
}

} // namespace

void registerDocuments(Stand& stand)
{
    auto& srv = stand.server();

    srv.Post("/control/documents", [&stand](const httplib::Request& req, httplib::Response& res) {
        bool ok = false;
        // Control documents skip every check. A body that is not an object, or has no documents
        // array, adds nothing and still answers ok.
        const QJsonObject o = bodyObject(req, &ok);
        std::lock_guard<std::mutex> g(stand.lock());
        for (const QJsonValue& v : o.value(QStringLiteral("documents")).toArray()) {
            const QJsonObject e = v.toObject();
            StoredDocument d;
            // GIS MT numbers a document by its identifier.
            d.number =
                e.value(QStringLiteral("number")).toString(QStringLiteral("doc-%1").arg(++state().counter));
            d.id = e.value(QStringLiteral("id")).toString(d.number);
            d.inn = e.value(QStringLiteral("inn")).toString();
            d.docDate = parseMoment(e.value(QStringLiteral("docDate")).toString());
            d.type = e.value(QStringLiteral("type")).toString();
            d.status = e.value(QStringLiteral("status")).toString(QStringLiteral("CHECKED_OK"));
            d.senderName = e.value(QStringLiteral("senderName")).toString();
            d.receiverName = e.value(QStringLiteral("receiverName")).toString();
            // Absent status and pg default to CHECKED_OK and tobacco.
            d.pg = e.value(QStringLiteral("pg")).toString(QStringLiteral("tobacco"));
            d.errors = e.value(QStringLiteral("errors")).toArray();
            d.content = e.value(QStringLiteral("content")).toString().toUtf8();
            state().documents.push_back(d);
        }
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    srv.Post("/control/receipts", [&stand](const httplib::Request& req, httplib::Response& res) {
        bool ok = false;
        const QJsonObject o = bodyObject(req, &ok);
        const QString inn = o.value(QStringLiteral("inn")).toString();
        const QString pg = o.value(QStringLiteral("pg")).toString(QStringLiteral("tobacco"));
        const QString kind = o.value(QStringLiteral("receiptType")).toString(QStringLiteral("RECEIPT"));
        const QString status = o.value(QStringLiteral("status")).toString(QStringLiteral("CHECKED_OK"));
        // Receipts start at the given moment, or one day before now when it is absent or invalid.
        QDateTime start = parseMoment(o.value(QStringLiteral("start")).toString());
        if (!start.isValid())
            start = QDateTime::currentDateTimeUtc().addDays(-1);
        // An absent, zero or negative count adds nothing and still answers ok.
        const int count = o.value(QStringLiteral("count")).toInt();
        std::lock_guard<std::mutex> g(stand.lock());
        for (int i = 0; i < count; ++i) {
            StoredReceipt r;
            r.inn = inn;
            r.pg = pg;
            r.status = status;
            // Consecutive receipts are one second apart, so count 3 from start spans start to
            // start plus 2 seconds.
            r.date = start.addSecs(i);
            const int n = ++state().counter;
            // did is "rcpt-N" from the shared counter, and documentNumber counts from 1 within
            // this request.
            r.details = QJsonObject{{QStringLiteral("did"), QStringLiteral("rcpt-%1").arg(n)},
                                    {QStringLiteral("documentDateTime"), iso(r.date)},
                                    {QStringLiteral("receiptType"), kind},
                                    {QStringLiteral("documentNumber"), QString::number(i + 1)},
                                    {QStringLiteral("fiscalDriveNumber"), QStringLiteral("9999078900001234")},
                                    {QStringLiteral("productGroups"), QJsonArray{pg}}};
            state().receipts.push_back(r);
        }
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    srv.Post("/control/balance", [&stand](const httplib::Request& req, httplib::Response& res) {
        bool ok = false;
        const QJsonObject o = bodyObject(req, &ok);
        std::lock_guard<std::mutex> g(stand.lock());
        // Replaces any account already stored under the same INN and group, which defaults to 3.
        state().accounts[accountKey(o.value(QStringLiteral("inn")).toString(),
                                    o.value(QStringLiteral("productGroupId")).toInt(3))] =
            Account{o.value(QStringLiteral("contractId")).toString(), o.value(QStringLiteral("balance"))};
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    srv.Post("/control/documents-mode", [&stand](const httplib::Request& req, httplib::Response& res) {
        bool ok = false;
        const QJsonObject o = bodyObject(req, &ok);
        std::lock_guard<std::mutex> g(stand.lock());
        // An absent pending reads as false, so posting {} turns pending mode off.
        state().pending = o.value(QStringLiteral("pending")).toBool();
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    srv.Delete("/control/documents", [&stand](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> g(stand.lock());
        // Replacing the whole state also resets the counter and pending mode.
        state() = DocumentState();
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });

    // The main host: create with its defaults, so errors are stored and any type is accepted.
    srv.Post("/gismt/api/v3/true-api/lk/documents/create",
             [&stand](const httplib::Request& req, httplib::Response& res) { create(stand, req, res); });
    srv.Post("/gismt/api/v3/true-api/documents/aggregation/create",
             [&stand](const httplib::Request& req, httplib::Response& res) {
                 createAggregation(stand, req, res);
             });
    // The personal-account creation path of the main host: the remains marking (refused with 422
    // and a single error) and the cancellation of a withdrawal by GTIN (the legacy answer form).
    srv.Post("/gismt/api/v3/lk/documents/create", [&stand](const httplib::Request& req,
                                                           httplib::Response& res) {
        // Only the type is read here, so the body is parsed again inside create. Any other type
        // gets 422 before the token is checked, so even an unauthenticated request gets 422.
        bool ok = false;
        const QString type = bodyObject(req, &ok).value(QStringLiteral("type")).toString();
        // LP_INTRODUCE_OST takes the remains form, answering 422 with one error.
        // LK_GTIN_RECEIPT_CANCEL takes the legacy form, accepting only that type.
        if (type == QLatin1String("LP_INTRODUCE_OST"))
            create(stand, req, res, false, true);
        else if (type == QLatin1String("LK_GTIN_RECEIPT_CANCEL"))
            create(stand, req, res, true, false, {type});
        else
            replyJson(res,
                      QJsonObject{{QStringLiteral("error"), QStringLiteral("Тип документа не принимается")}},
                      422);
    });
    // The legacy host: refusals as globalErrors, limited to the default legacyTypes.
    srv.Post(
        "/gismt-legacy/api/v3/lk/documents/create",
        [&stand](const httplib::Request& req, httplib::Response& res) { create(stand, req, res, true); });
    // The path is a regular expression, and its one capture, a segment without slashes, becomes
    // the identifier in info.
    srv.Get(R"(/gismt/api/v4/true-api/doc/([^/]+)/info)",
            [&stand](const httplib::Request& req, httplib::Response& res) { info(stand, req, res, false); });
    srv.Get(R"(/gismt/api/v4/true-api/receipt/([^/]+)/info)",
            [&stand](const httplib::Request& req, httplib::Response& res) { info(stand, req, res, true); });
    srv.Get("/gismt/api/v4/true-api/doc/list",
            [&stand](const httplib::Request& req, httplib::Response& res) { list(stand, req, res); });
    srv.Post(
        "/gismt/api/v3/true-api/receipt/search",
        [&stand](const httplib::Request& req, httplib::Response& res) { searchReceipts(stand, req, res); });

    srv.Get("/gismt/api/v3/true-api/elk/product-groups/balance",
            [&stand](const httplib::Request& req, httplib::Response& res) {
                const std::string inn = stand.requireBearer(req, res);
                if (inn.empty())
                    return;
                bool ok = false;
                // productGroupId must parse as an integer; an absent one is refused too.
                const int group = param(req, "productGroupId").toInt(&ok);
                if (!ok) {
                    refuse(res, 400, QStringLiteral("Не указана товарная группа"));
                    return;
                }
                Account a;
                {
                    std::lock_guard<std::mutex> g(stand.lock());
                    const auto it = state().accounts.find(accountKey(QString::fromStdString(inn), group));
                    // An unknown account is not an error. It is answered with a contract "ЛС-"
                    // plus the INN and a balance of 0.
                    a = it != state().accounts.end()
                            ? it->second
                            : Account{QStringLiteral("ЛС-") + QString::fromStdString(inn), QJsonValue(0)};
                }
                replyJson(res, QJsonObject{{QStringLiteral("contractId"), a.contractId},
                                           {QStringLiteral("productGroupId"), group},
                                           {QStringLiteral("balance"), a.balance}});
            });

    srv.Post("/gismt/api/v3/true-api/elk/crm-api/prequests",
             [&stand](const httplib::Request& req, httplib::Response& res) {
                 if (stand.requireBearer(req, res).empty())
                     return;
                 bool ok = false;
                 const QJsonObject o = bodyObject(req, &ok);
                 const QString amount = o.value(QStringLiteral("amount")).toString();
                 bool number = false;
                 // amount must be a JSON string that parses as a number. A JSON number reads as an
                 // empty string here and is refused.
                 amount.toDouble(&number);
                 // The body must be an object with a non-empty contractId and a sendto containing
                 // '@'. Nothing is stored, and a valid request simply answers CREATED.
                 if (!ok || o.value(QStringLiteral("contractId")).toString().isEmpty() ||
                     !o.value(QStringLiteral("sendto")).toString().contains(QLatin1Char('@')) || !number) {
                     refuse(res, 400, QStringLiteral("Неверные данные для выставления счета"));
                     return;
                 }
                 replyJson(res, QJsonObject{{QStringLiteral("status"), QStringLiteral("CREATED")}});
             });
}
