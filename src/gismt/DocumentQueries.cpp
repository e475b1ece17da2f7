/*
 * Builds the requests for, and reads the answers of, the two GIS MT registries (the document list
 * and the cash receipt search) and of the account balance and top-up. Each registry has a request
 * function that builds its URL or JSON body from the period, the session's product group and a
 * kind index. A matching reader turns the ApiResult into a RegistryPage of display rows or
 * messages through the shared pageResults checks. The kind index is a position in
 * registryKindCaptions: 0 and 1 are all documents and all receipts, 2 to 27 follow kindCodes, and
 * 28 and 29 are the two receipt types.
 */
#include "gismt/DocumentQueries.h"

#include "core/Clock.h"
#include "gismt/DocumentApi.h"
#include "gismt/Endpoints.h"
#include "gismt/GisSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace gismt {

namespace {

const QString kCrlf = QStringLiteral("\r\n");
const QString kUnreadable = QStringLiteral(" Не удалось разобрать ответ от сервера ");
const QString kNoAnswer = QStringLiteral("Сервер \"Честного знака\" не доступен или отсутствует интернет");

// Items 2..27 of cbTipDoc, in list order.
const QStringList& kindCodes()
{
    // Order matters: kindDocumentTypes indexes this list by kind minus 2, and registryKindCaptions
    // shows it in this order. Adding or removing a code also moves the receipt captions away from
    // kinds 28 and 29, which isReceiptKind and receiptSearchBody test.
    static const QStringList codes = {"OST_DESCRIPTION",
                                      "LP_INTRODUCE_GOODS",
                                      "LP_GOODS_IMPORT",
                                      "LK_CONTRACT_COMMISSIONING",
                                      "LK_INDI_COMMISSIONING",
                                      "LP_INTRODUCE_OST",
                                      "CROSSBORDER",
                                      "LP_INTRODUCE_GOODS_CROSSBORDER_CSD",
                                      "LP_FTS_INTRODUCE",
                                      "AGGREGATION_DOCUMENT",
                                      "DISAGGREGATION_DOCUMENT",
                                      "REAGGREGATION_DOCUMENT",
                                      "LP_SHIP_GOODS",
                                      "LP_SHIP_RECEIPT",
                                      "LP_SHIP_GOODS_CROSSBORDER",
                                      "LP_CANCEL_SHIPMENT",
                                      "LP_CANCEL_SHIPMENT_CROSSBORDER",
                                      "LP_ACCEPT_GOODS",
                                      "LK_REMARK",
                                      "LK_KM_CANCELLATION",
                                      "LK_APPLIED_KM_CANCELLATION",
                                      "LP_RETURN",
                                      "LK_RECEIPT",
                                      "ATK_AGGREGATION",
                                      "ATK_TRANSFORMATION",
                                      "ATK_DISAGGREGATION"};
    return codes;
}

QString isoDay(const QDate& d)
{
    // The ISO day goes into request parameters; screenDay's dd.MM.yyyy form goes into messages.
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString screenDay(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// Any JSON scalar as text (numbers without a fraction stay integers).
QString text(const QJsonValue& v)
{
    // Whole numbers print without a fraction, e.g. 12.0 gives 12; others get two decimals, e.g.
    // 12.5 gives 12.50. Arrays join their elements with comma and space, which is how
    // productGroups appears in a receipt row. Missing or null values give empty text through
    // QVariant.
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'f', 2);
    }
    if (v.isArray()) {
        QStringList parts;
        for (const QJsonValue& e : v.toArray())
            parts << text(e);
        return parts.join(QStringLiteral(", "));
    }
    return v.toVariant().toString();
}

// The messages of a failed registry answer: the main one, and the errors array when it says
// something else.
QStringList failureMessages(const QString& first, const QString& body)
{
    // The errors text is added only when it is non-empty and differs from the main message, so the
    // same text is not shown twice.
    QStringList out{first};
    const QString errors = joinedErrors(body);
    if (!errors.isEmpty() && errors != first)
        out << errors;
    return out;
}

// The results array of an answer, or nullopt-like false when it cannot be read.
bool resultsOf(const QString& body, QJsonArray* results, QJsonObject* root)
{
    // A missing or null results member counts as readable with no rows, which pageResults turns
    // into the empty-period message. A results member of any other non-array type is unreadable.
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &e);
    if (!doc.isObject())
        return false;
    *root = doc.object();
    const QJsonValue r = root->value(QStringLiteral("results"));
    if (r.isUndefined() || r.isNull()) {
        *results = {};
        return true;
    }
    if (!r.isArray())
        return false;
    *results = r.toArray();
    return true;
}

// What both registries do with a page before its rows: no answer, a failure with its prefix,
// an unreadable body, or an empty page end it (false) with the messages set.
bool pageResults(const ApiResult& answer, const QString& failurePrefix, const QString& emptyText,
                 RegistryPage* page, QJsonArray* results, QJsonObject* root)
{
    // With no answer only the transport message is added; result is not touched here.
    if (!answer.answered()) {
        page->messages << net::noAnswerText(answer, kNoAnswer);
        return false;
    }
    if (answer.status != 200) {
        page->result = RegistryPage::Result::Failed;
        page->messages = failureMessages(failurePrefix + QString::number(answer.status) +
                                             QStringLiteral("):  ") + errorMessage(answer.body),
                                         answer.body);
        return false;
    }
    if (!resultsOf(answer.body, results, root)) {
        page->result = RegistryPage::Result::Unreadable;
        page->messages << kUnreadable;
        return false;
    }
    if (results->isEmpty()) {
        page->result = RegistryPage::Result::Empty;
        page->messages << emptyText;
        return false;
    }
    return true;
}

} // namespace

QStringList registryKindCaptions()
{
    // Captions 0 and 1 come first, then one per kindCodes entry through TypeDocument, then the two
    // receipt types at 28 and 29.
    QStringList captions{QStringLiteral("Все документы"), QStringLiteral("Все кассовые чеки")};
    for (const QString& code : kindCodes())
        captions << TypeDocument(code);
    captions << QStringLiteral("Кассовый чек прихода") << QStringLiteral("Кассовый чек возврата");
    return captions;
}

bool isReceiptKind(int kind)
{
    // Kinds 1, 28 and 29 are the receipt captions of registryKindCaptions.
    return kind == 1 || kind == 28 || kind == 29;
}

QStringList kindDocumentTypes(int kind)
{
    // Kinds 0, 1, 28, 29 and any out-of-range value give no types, so docListUrl adds no
    // documentType filter. For example, kind 4 gives LP_GOODS_IMPORT with its _XML and _CSV forms.
    if (kind < 2 || kind > 27)
        return {};
    const QString& code = kindCodes().at(kind - 2);
    return {code, code + QStringLiteral("_XML"), code + QStringLiteral("_CSV")};
}

QString registryDateTime(const QString& value)
{
    QDateTime t;
    bool numeric = false;
    // An all-digit value is read as milliseconds since the epoch in UTC, anything else as ISO text
    // with milliseconds. Either is shown in local time, and a value that parses as neither gives
    // the "unknown" text.
    const qint64 ms = value.toLongLong(&numeric);
    if (numeric)
        t = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    else
        t = QDateTime::fromString(value.trimmed(), Qt::ISODateWithMs);
    if (!t.isValid())
        return QStringLiteral("Не известно");
    return t.toLocalTime().toString(QStringLiteral("dd.MM.yyyy  hh:mm"));
}

QString docListUrl(const QString& gismtBase, const QDate& from, const QDate& to, const QString& group,
                   int kind)
{
    // The days become UTC instants from .001 after midnight to .999 before the next one. The list
    // is newest first with at most 1000 rows, and each type of the kind adds its own documentType
    // parameter.
    QString url = gismtBase + endpoint::kDocList + QStringLiteral("?limit=1000&dateFrom=") + isoDay(from) +
                  QStringLiteral("T00:00:00.001Z&dateTo=") + isoDay(to) +
                  QStringLiteral("T23:59:59.999Z&order=DESC&orderColumn=docDate&pageDir=NEXT&pg=") + group;
    for (const QString& type : kindDocumentTypes(kind))
        url += QStringLiteral("&documentType=") + type;
    return url;
}

QString receiptPeriodEnd(const QDate& to, const QDateTime& now)
{
    // When the period ends today, the end is the current UTC time of day instead of the day's last
    // millisecond: at 09:15:30.250 UTC it is the to date followed by T09:15:30.250Z.
    if (to == now.date())
        return isoDay(to) + QLatin1Char('T') + now.toUTC().time().toString(QStringLiteral("hh:mm:ss.zzz")) +
               QLatin1Char('Z');
    return isoDay(to) + QStringLiteral("T23:59:59.999Z");
}

QByteArray receiptSearchBody(const QDate& from, const QDate& to, const QDateTime& now, const QString& group,
                             int kind, const QString& pageToken)
{
    // Kind 28 restricts the search to RECEIPT and 29 to RECEIPT_RETURN. Other kinds send only the
    // product group, so kind 1 asks for both types. An empty pageToken leaves that member out.
    QString details = QStringLiteral("\"productGroups\":[") + jsonText(group) + QLatin1Char(']');
    if (kind == 28)
        details += QStringLiteral(",\"receiptTypes\":[\"RECEIPT\"]");
    else if (kind == 29)
        details += QStringLiteral(",\"receiptTypes\":[\"RECEIPT_RETURN\"]");
    QString pagination = QStringLiteral("\"perPage\":1000");
    if (!pageToken.isEmpty())
        pagination += QStringLiteral(",\"pageToken\":") + jsonText(pageToken);
    const QString body = QStringLiteral("{\"filter\":{\"sourceDocDate\":{\"from\":\"") + isoDay(from) +
                         QStringLiteral("T00:00:00.001Z\",\"to\":\"") + receiptPeriodEnd(to, now) +
                         QStringLiteral("\"},\"details\":{") + details +
                         QStringLiteral("}},\"pagination\":{") + pagination + QStringLiteral("}}");
    return body.toUtf8();
}

QStringList documentCaptions()
{
    return {QStringLiteral("№"),
            QStringLiteral("Номер документа"),
            QStringLiteral("Дата документа"),
            QStringLiteral("Тип документа"),
            QStringLiteral("Статус документа"),
            QStringLiteral("Отправитель документа"),
            QStringLiteral("Получатель документа")};
}

QStringList receiptCaptions()
{
    return {QStringLiteral("№"),
            QStringLiteral("Идентификатор кассового чека"),
            QStringLiteral("Дата кассового чека"),
            QStringLiteral("Тип чека"),
            QStringLiteral("Номер чека"),
            QStringLiteral("№ фискального накопителя"),
            QStringLiteral("Статус чека"),
            QStringLiteral("Товарная группа")};
}

RegistryPage readDocumentList(const ApiResult& answer, const QDate& from, const QDate& to)
{
    RegistryPage page;
    QJsonArray results;
    QJsonObject root;
    if (!pageResults(answer, QStringLiteral("Ошибка получения журнала документов ("),
                     QStringLiteral("Документов за период c ") + screenDay(from) + QStringLiteral(" по ") +
                         screenDay(to) + QStringLiteral(" не найдено"),
                     &page, &results, &root))
        return page;
    page.result = RegistryPage::Result::Rows;
    // Rows are numbered from 1 in answer order; dates go through registryDateTime, and type and
    // status through their Russian captions.
    int n = 0;
    for (const QJsonValue& v : results) {
        const QJsonObject d = v.toObject();
        page.rows << QStringList{QString::number(++n),
                                 text(d.value(QStringLiteral("number"))),
                                 registryDateTime(text(d.value(QStringLiteral("docDate")))),
                                 TypeDocument(text(d.value(QStringLiteral("type")))),
                                 StatusDocument(text(d.value(QStringLiteral("status")))),
                                 text(d.value(QStringLiteral("senderName"))),
                                 text(d.value(QStringLiteral("receiverName")))};
    }
    return page;
}

RegistryPage readReceiptPage(const ApiResult& answer, int firstNumber, const QDate& from, const QDate& to)
{
    RegistryPage page;
    QJsonArray results;
    QJsonObject root;
    if (!pageResults(answer, QStringLiteral("Ошибка ("),
                     QStringLiteral(" Кассовых чеков c ") + screenDay(from) + QStringLiteral(" по ") +
                         screenDay(to) + QStringLiteral(" не найдено"),
                     &page, &results, &root))
        return page;
    page.result = RegistryPage::Result::Rows;
    // Empty when the answer has no nextPageToken.
    page.nextPageToken = text(root.value(QStringLiteral("nextPageToken")));
    // firstNumber lets numbering continue across pages: with 1001 the rows are numbered 1001
    // onward.
    int n = firstNumber;
    for (const QJsonValue& v : results) {
        const QJsonObject r = v.toObject();
        // A receipt's fields sit in its details object; only the status is at the top level of
        // each result.
        const QJsonObject d = r.value(QStringLiteral("details")).toObject();
        page.rows << QStringList{QString::number(n++),
                                 text(d.value(QStringLiteral("did"))),
                                 registryDateTime(text(d.value(QStringLiteral("documentDateTime")))),
                                 TypeDocument(text(d.value(QStringLiteral("receiptType")))),
                                 text(d.value(QStringLiteral("documentNumber"))),
                                 text(d.value(QStringLiteral("fiscalDriveNumber"))),
                                 StatusDocument(text(r.value(QStringLiteral("status")))),
                                 text(d.value(QStringLiteral("productGroups")))};
    }
    return page;
}

ApiResult requestDocumentList(GisSession& session, const QDate& from, const QDate& to, int kind)
{
    ApiCall call;
    call.url = docListUrl(session.hosts().gismt, from, to, session.productGroup(), kind);
    call.headers = {session.bearerHeader()};
    return session.authorizedRequest(call);
}

ApiResult requestReceiptPage(GisSession& session, const QDate& from, const QDate& to, int kind,
                             const QString& pageToken)
{
    ApiCall call;
    call.method = QStringLiteral("POST");
    call.url = session.hosts().gismt + endpoint::kReceiptSearch;
    call.headers = {session.bearerHeader()};
    // The clock's current time fixes the end of a period that ends today.
    call.body = receiptSearchBody(from, to, session.clock().now(), session.productGroup(), kind, pageToken);
    return session.authorizedRequest(call);
}

int numericProductGroup(const QString& code)
{
    // Maps the session's product group code to the number the balance query takes; any other code
    // gives 3.
    if (code == QLatin1String("otp"))
        return 12;
    if (code == QLatin1String("ncp"))
        return 16;
    return 3;
}

QString kopecksToRoubles(const QString& kopecks)
{
    QString digits = kopecks.trimmed();
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    // Fewer than three digits still need a whole part: 5 kopecks are 0.05.
    while (digits.size() < 3)
        digits.prepend(QLatin1Char('0'));
    // The point goes before the last two digits: 12345 gives 123.45, 5 is padded to 005 and gives
    // 0.05, and -7 gives -0.07.
    digits.insert(digits.size() - 2, QLatin1Char('.'));
    return negative ? QLatin1Char('-') + digits : digits;
}

Balance readBalance(const ApiResult& answer)
{
    Balance b;
    if (!answer.answered()) {
        b.error = net::noAnswerText(answer, kNoAnswer);
        return b;
    }
    if (answer.status != 200) {
        b.result = Balance::Result::Failed;
        b.error = QStringLiteral("Ошибка (") + QString::number(answer.status) + QStringLiteral(") ") +
                  errorMessage(answer.body);
        return b;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body.toUtf8());
    if (!doc.isObject() && !doc.isArray()) {
        // A balance that cannot be read is not shown as zero.
        b.result = Balance::Result::Failed;
        b.error = kUnreadable;
        return b;
    }
    b.result = Balance::Result::Read;
    // An array answer takes its first element. An empty array leaves an empty object, whose
    // missing balance reads as zero below.
    QJsonObject o = doc.object();
    if (doc.isArray() && !doc.array().isEmpty()) // a list of one account
        o = doc.array().at(0).toObject();
    b.contractId = text(o.value(QStringLiteral("contractId")));
    const QString kopecks = text(o.value(QStringLiteral("balance"))).trimmed();
    bool number = false;
    const qint64 value = kopecks.toLongLong(&number);
    // Empty text, 0 and any integer equal to zero all show as 0,00, and positive is not set for
    // them.
    if (kopecks.isEmpty() || kopecks == QLatin1String("0") || (number && value == 0)) {
        b.text = QStringLiteral("Баланс: 0,00 руб.");
        return b;
    }
    b.text = QStringLiteral("Баланс: ") + kopecksToRoubles(kopecks) + QStringLiteral(" руб.");
    // A balance that is not an integer counts as positive; an integer one counts only when it is
    // above zero.
    b.positive = !number || value > 0;
    return b;
}

ApiResult requestBalance(GisSession& session)
{
    ApiCall call;
    call.url = session.hosts().gismt + endpoint::kBalance + QStringLiteral("?productGroupId=") +
               QString::number(numericProductGroup(session.productGroup()));
    call.headers = {session.bearerHeader()};
    // Unlike the other queries here, the balance request asks for the connection to be closed.
    call.keepAlive = kConnectionClose;
    return session.authorizedRequest(call);
}

QByteArray topUpBody(const QString& contractId, const QString& sendTo, const QString& amount)
{
    // Only the first comma becomes a point, so 150,50 is sent as 150.50. The amount, contractId
    // and sendto all go as JSON strings.
    QString a = amount;
    const int comma = a.indexOf(QLatin1Char(','));
    if (comma >= 0)
        a[comma] = QLatin1Char('.');
    return (QStringLiteral("{\"contractId\":") + jsonText(contractId) + QStringLiteral(",\"sendto\":") +
            jsonText(sendTo) + QStringLiteral(",\"amount\":") + jsonText(a) + QLatin1Char('}'))
        .toUtf8();
}

ApiResult requestTopUp(GisSession& session, const QByteArray& body)
{
    ApiCall call;
    call.method = QStringLiteral("POST");
    call.url = session.hosts().gismt + endpoint::kTopUp;
    call.headers = {session.bearerHeader()};
    call.body = body;
    return session.authorizedRequest(call);
}

} // namespace gismt
