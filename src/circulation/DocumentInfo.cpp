/*
 * Turns a GIS MT document answer into a DocumentView made of header lines, an error memo and
 * laid-out content, and renders that view as text. It also builds the bodies for cancelling a
 * receipt, cancelling a GTIN receipt and accepting a cross-border release. readDocumentView fills
 * the view and calls layOutContent when there is a body. acceptanceBody and documentViewText then
 * read the view's id, content, headers and rows. sendGtinReceiptCancel signs its body, wraps it in
 * the document envelope, posts it, and shows either the created id or the server's errors.
 */
#include "circulation/DocumentInfo.h"

#include "circulation/DocumentLayouts.h"
#include "gismt/CodeDictionaries.h"
#include "gismt/DocumentApi.h"
#include "gismt/GisSession.h"
#include "net/Hosts.h"
#include "platform/Dialogs.h"
#include "signature/SignatureService.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>

namespace circulation {

namespace {

// Reads a member as text through jsonMember.
QString str(const QJsonObject& o, const char* name)
{
    return jsonMember(o, QLatin1String(name));
}

} // namespace

// Converts integer kopecks to rubles with a comma. Anything after a dot is dropped, and the text
// is left-padded to three digits so a ruble digit always remains. Examples: "12345" gives
// "123,45", "5" becomes "005" and gives "0,05", "7.9" gives "0,07". Blank input gives an empty
// string.
QString kopecksText(const QString& kopecks)
{
    QString k = kopecks.trimmed();
    if (k.isEmpty())
        return {};
    const int dot = k.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        k = k.left(dot);
    while (k.size() < 3)
        k.prepend(QLatin1Char('0'));
    return k.left(k.size() - 2) + QLatin1Char(',') + k.right(2);
}

// An answer that is neither a JSON object nor an array leaves parsed false and only raw set, which
// documentViewText returns unchanged. For an array, only the first element is read.
DocumentView readDocumentView(const QString& answer)
{
    DocumentView v;
    v.raw = answer;
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(answer.toUtf8(), &e);
    if (e.error != QJsonParseError::NoError || (!d.isObject() && !d.isArray()))
        return v;
    const QJsonObject o = d.isArray() ? d.array().first().toObject() : d.object();
    v.parsed = true;
    v.document = o;
    // The id prefers "number" over "documentId", and the status prefers "downloadStatus" over
    // "status".
    v.id = str(o, "number").isEmpty() ? str(o, "documentId") : str(o, "number");
    v.type = str(o, "type");
    v.status = str(o, "downloadStatus").isEmpty() ? str(o, "status") : str(o, "downloadStatus");
    QString typeLine = QStringLiteral("Документ: ") + gismt::TypeDocument(v.type) + QStringLiteral(" (") +
                       v.type + QLatin1Char(')');
    const QString date = str(o, "docDate");
    static const QRegularExpression moment(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}"));
    // The date suffix is added only when docDate starts with a valid yyyy-MM-ddTHH:mm; it is then
    // reordered as dd.MM.yyyy HH:mm.
    if (date.size() > 10 && moment.match(date).hasMatch() &&
        QDateTime::fromString(date.left(16), QStringLiteral("yyyy-MM-ddTHH:mm")).isValid())
        typeLine += QStringLiteral("  от ") + date.mid(8, 2) + QLatin1Char('.') + date.mid(5, 2) +
                    QLatin1Char('.') + date.left(4) + QLatin1Char(' ') + date.mid(11, 5);
    v.head << QStringLiteral("Документ № ") + v.id << typeLine
           << QStringLiteral("СТАТУС: ") + gismt::StatusDocument(v.status) + QStringLiteral("  ") +
                  str(o, "downloadDesc");
    // Only CHECKED_OK, ACCEPTED and WAIT_ACCEPTANCE count as good.
    v.statusGood = v.status == QLatin1String("CHECKED_OK") || v.status == QLatin1String("ACCEPTED") ||
                   v.status == QLatin1String("WAIT_ACCEPTANCE");
    const QJsonArray errors = o.value(QStringLiteral("errors")).toArray();
    if (!errors.isEmpty()) {
        v.memo << QStringLiteral("СПИСОК ОШИБОК");
        for (const QJsonValue& err : errors) {
            // An error object with "message" shows that text, another object shows as compact
            // JSON, and a non-object is converted through QVariant.
            if (err.isObject()) {
                const QJsonObject eo = err.toObject();
                v.memo << (eo.contains(QStringLiteral("message"))
                               ? str(eo, "message")
                               : QString::fromUtf8(QJsonDocument(eo).toJson(QJsonDocument::Compact)));
            } else {
                v.memo << err.toVariant().toString();
            }
        }
    }
    // GIS MT sends the body as an object; a JSON text in a string is taken too.
    const QJsonValue body = o.value(QStringLiteral("body"));
    v.content =
        body.isString() ? QJsonDocument::fromJson(body.toString().toUtf8()).object() : body.toObject();
    // An empty or missing body leaves the content unlaid-out, and documentViewText then prints the
    // raw answer under the header.
    v.hasContent = !v.content.isEmpty();
    if (v.hasContent)
        layOutContent(v);
    return v;
}

// The INN is trimmed; the receipt id is sent as given.
QByteArray receiptCancelBody(const QString& inn, const QString& receiptId)
{
    return (QStringLiteral("{\"inn\":") + gismt::jsonText(inn.trimmed()) +
            QStringLiteral(",\"lk_receipt_id\":") + gismt::jsonText(receiptId) + QLatin1Char('}'))
        .toUtf8();
}

// Same shape as receiptCancelBody, but with lk_gtin_receipt_id and a fixed version member of 1.
QByteArray gtinReceiptCancelBody(const QString& inn, const QString& receiptId)
{
    return (QStringLiteral("{\"inn\":") + gismt::jsonText(inn.trimmed()) +
            QStringLiteral(",\"lk_gtin_receipt_id\":") + gismt::jsonText(receiptId) +
            QStringLiteral(",\"version\":1}"))
        .toUtf8();
}

// Returns the created id, or an empty string after showing an error. A signing failure stops
// before any request is made.
QString sendGtinReceiptCancel(gismt::GisSession& session, const QString& receiptId)
{
    Dialogs& dialogs = session.dialogs();
    const QByteArray body = gtinReceiptCancelBody(session.participantInn(), receiptId);
    const QString signature = session.signatures().CreateSign(body);
    if (signature.isEmpty()) {
        dialogs.error(QStringLiteral("Ошибка! Не удалось подписать документ"));
        return {};
    }
    net::ApiCall call;
    call.method = QStringLiteral("POST");
    call.url = session.hosts().gismt + QStringLiteral("/api/v3/lk/documents/create?pg=tobacco");
    call.headers = {session.bearerHeader()};
    call.contentType = QStringLiteral("application/json; charset=UTF-8");
    call.body = gismt::documentEnvelope(body, signature, QStringLiteral("LK_GTIN_RECEIPT_CANCEL"));
    const net::ApiResult r = session.authorizedRequest(call);
    // Only status 201 counts as created; the trimmed response body is the id.
    if (r.status == 201) {
        const QString id = r.body.trimmed();
        dialogs.info(QStringLiteral("Документ \"Отмена вывода из оборота ОСУ\" № ") + id +
                     QStringLiteral(" успешно создан в системе."));
        return id;
    }
    // Joins globalErrors with spaces and adds the first fieldErrors entry. When both are blank,
    // the raw body is shown if the server answered, otherwise a connectivity message.
    const QJsonObject o = QJsonDocument::fromJson(r.body.toUtf8()).object();
    QStringList global;
    for (const QJsonValue& g : o.value(QStringLiteral("globalErrors")).toArray())
        global << (g.isObject() ? str(g.toObject(), "error") : g.toString());
    const QJsonArray fields = o.value(QStringLiteral("fieldErrors")).toArray();
    const QString field = fields.isEmpty()            ? QString()
                          : fields.first().isObject() ? str(fields.first().toObject(), "fieldError")
                                                      : fields.first().toString();
    QString detail = global.join(QLatin1Char(' ')) + QStringLiteral("  ") + field;
    if (detail.trimmed().isEmpty())
        detail = r.answered() ? r.body
                              : QStringLiteral("Сервер Честного знака не доступен или отсутствует интернет");
    dialogs.error(QStringLiteral("Ошибка создания документа \"Отмена вывод из оборота ОСУ \"") + detail);
    return {};
}

// Copies header members from the content under new names, for example sender_inn becomes
// trade_sender_inn. Name members are added only when non-blank, and acceptance_date comes from the
// caller. Each table row becomes one product taken from columns 1 to 4.
QByteArray acceptanceBody(const DocumentView& view, const QString& nowUtcIso)
{
    const QJsonObject& c = view.content;
    QStringList m;
    auto add = [&m](const char* name, const QString& value) {
        m << QLatin1Char('"') + QLatin1String(name) + QStringLiteral("\":") + gismt::jsonText(value);
    };
    auto addIf = [&add](const char* name, const QString& value) {
        if (!value.trimmed().isEmpty())
            add(name, value);
    };
    add("release_order_number", view.id);
    add("trade_sender_inn", str(c, "sender_inn"));
    addIf("trade_sender_name", str(c, "sender"));
    add("trade_recipient_inn", str(c, "receiver_inn"));
    addIf("trade_recipient_name", str(c, "receiver"));
    add("exporter_taxpayer_id", str(c, "exporter_taxpayer_id"));
    addIf("exporter_name", str(c, "exporter_name"));
    add("document_number", str(c, "document_num"));
    add("document_date", str(c, "document_date"));
    add("transfer_date", str(c, "transfer_date"));
    add("acceptance_date", nowUtcIso);
    add("request_type", QStringLiteral("ACCEPTANCE"));
    add("release_method", QStringLiteral("CROSSBORDER"));
    QStringList products;
    // Accepts a comma as the decimal separator and prints the shortest form, so "12,50" gives
    // 12.5; unreadable text gives 0.
    auto number = [](const QString& text) {
        bool ok = false;
        const double d = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok ? QString::number(d, 'f', QLocale::FloatingPointShortest) : QStringLiteral("0");
    };
    // row.value yields an empty string for a missing column, so a short row gives an empty code
    // and a zero cost or tax; column 0 is not used.
    for (const QStringList& row : view.rows)
        products << QStringLiteral("{\"uit_code\":") + gismt::jsonText(row.value(1)) +
                        QStringLiteral(",\"accepted\":\"true\",\"tnved_code\":") +
                        gismt::jsonText(row.value(2)) + QStringLiteral(",\"product_cost\":") +
                        number(row.value(3)) + QStringLiteral(",\"product_tax\":") + number(row.value(4)) +
                        QLatin1Char('}');
    m << QStringLiteral("\"products\":[") + products.join(QLatin1Char(',')) + QLatin1Char(']');
    return (QLatin1Char('{') + m.join(QLatin1Char(',')) + QLatin1Char('}')).toUtf8();
}

// Lines in order: head, memo, a blank line, the pack code when present, then the tab-separated
// headers and rows.
QString documentViewText(const DocumentView& view)
{
    if (!view.parsed)
        return view.raw;
    QStringList lines = view.head;
    lines += view.memo;
    lines << QString();
    if (!view.hasContent) {
        lines << view.raw;
        return lines.join(QLatin1Char('\n'));
    }
    if (!view.packCode.isEmpty())
        lines << QStringLiteral("Серийный код транспортной упаковки (КИТУ): ") + view.packCode;
    lines << view.headers.join(QLatin1Char('\t'));
    for (const QStringList& r : view.rows)
        lines << r.join(QLatin1Char('\t'));
    return lines.join(QLatin1Char('\n'));
}

} // namespace circulation
