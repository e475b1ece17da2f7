#include "circulation/DocumentInfo.h"

#include "gismt/CodeDictionaries.h"
#include "gismt/DocumentApi.h"
#include "gismt/GisSession.h"
#include "net/Hosts.h"
#include "platform/Dialogs.h"
#include "signature/SignatureService.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace circulation {

namespace {

QString str(const QJsonObject& o, const char* name)
{
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isDouble())
        return QString::number(v.toDouble(), 'f', -1);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return v.toString();
}

QString primaryKind(const QString& kind)
{
    static const QHash<QString, QString> t = {
        {QStringLiteral("RECEIPT"), QStringLiteral("Кассовый чек")},
        {QStringLiteral("SALES_RECEIPT"), QStringLiteral("Товарный чек")},
        {QStringLiteral("CONSIGNMENT_NOTE"), QStringLiteral("Товарная накладная")},
        {QStringLiteral("CUSTOMS_DECLARATION"), QStringLiteral("Таможенная декларация")},
        {QStringLiteral("UTD"), QStringLiteral("Универсальный передаточный документ")},
        {QStringLiteral("DESTRUCTION_ACT"), QStringLiteral("Акт уничтожения")}};
    return t.value(kind, kind);
}

QString countryName(const QString& code)
{
    static const QHash<QString, QString> t = {
        {QStringLiteral("112"), QStringLiteral("Республика Беларусь (112)")},
        {QStringLiteral("398"), QStringLiteral("Казахстан (398)")},
        {QStringLiteral("417"), QStringLiteral("Киргизия (417)")},
        {QStringLiteral("051"), QStringLiteral("Армения (051)")}};
    return t.value(code, code);
}

QString emitter(const QString& n)
{
    static const QStringList names = {QStringLiteral("Армения"), QStringLiteral("Беларусь"),
                                      QStringLiteral("Казахстан"), QStringLiteral("Киргизия"),
                                      QStringLiteral("Россия")};
    bool ok = false;
    const int i = n.toInt(&ok);
    return ok && i >= 1 && i <= 5 ? names[i - 1] : n;
}

// ISO dates longer than 10 characters are shown as dd.mm.yyyy.
QString shownDate(const QString& iso)
{
    return iso.size() > 10 ? gismt::isoDate(iso) : iso;
}

bool withForms(const QString& type, const char* base)
{
    const QString b = QLatin1String(base);
    return type == b || type == b + QStringLiteral("_XML") || type == b + QStringLiteral("_CSV");
}

QJsonArray arr(const QJsonObject& o, const char* name)
{
    return o.value(QLatin1String(name)).toArray();
}

// A grid of codes, one per element (a string or an object's member).
void codesGrid(DocumentView& v, const QJsonArray& items, const char* member = nullptr)
{
    v.headers = {QStringLiteral("№"), QStringLiteral("КИ (Код идентификации)")};
    for (const QJsonValue& e : items)
        v.rows.append({QString(), member && e.isObject() ? str(e.toObject(), member) : e.toString()});
}

void layOut(DocumentView& v)
{
    const QJsonObject& c = v.content;
    const QString& t = v.type;
    auto grid = [&v](QStringList headers) { v.headers = QStringList{QStringLiteral("№")} + headers; };
    auto lineIf = [&v](const QString& label, const QString& value) {
        if (!value.isEmpty())
            v.memo << label + value;
    };
    const QString kiHeader = QStringLiteral("КИ (Код идентификации)");

    if (withForms(t, "LK_RECEIPT")) {
        const QString action = str(c, "action");
        v.memo << QStringLiteral("Причина вывода из оборота: ") + gismt::LK_Prichina(action) +
                      QStringLiteral(" (") + action + QLatin1Char(')');
        if (c.contains(QStringLiteral("document_number")) || c.contains(QStringLiteral("document_type"))) {
            const QString kind = str(c, "document_type");
            v.memo << QStringLiteral("Первичный документ: ") +
                          (kind == QLatin1String("OTHER") ? str(c, "primary_document_custom_name")
                                                          : primaryKind(kind)) +
                          QStringLiteral(" № ") + str(c, "document_number") + QStringLiteral(" от ") +
                          gismt::isoDate(str(c, "document_date"));
        }
        if (c.contains(QStringLiteral("destination_country_code")) ||
            c.contains(QStringLiteral("importer_id")))
            v.memo << QStringLiteral("Код страны импортера: ") +
                          countryName(str(c, "destination_country_code")) +
                          QStringLiteral("   ИНН (или аналог) импортера: ") + str(c, "importer_id");
        lineIf(QStringLiteral("ИНН Покупателя: "), str(c, "buyer_inn"));
        lineIf(QStringLiteral("Описание причины: "), str(c, "withdrawal_type_other"));
        lineIf(QStringLiteral("Идентификатор гос. контракта: "), str(c, "state_contract_id"));
        grid({kiHeader, QStringLiteral("Цена")});
        for (const QJsonValue& e : arr(c, "products")) {
            const QJsonObject p = e.toObject();
            v.rows.append({QString(), str(p, "cis"), kopecksText(str(p, "product_cost"))});
        }
        v.cancelWithdrawal = true;
        v.transferEnabled = v.status == QLatin1String("CHECKED_OK");
    } else if (t == QLatin1String("WRITE_OFF")) {
        v.memo << QStringLiteral("Причина выбытия: ") + str(c, "dropoutReason");
        lineIf(QStringLiteral("Адрес выбытия:  "), str(c, "address"));
        v.memo << QStringLiteral("Первичный документ №:  ") + str(c, "sourceDocNum") +
                      QStringLiteral(" от ") + shownDate(str(c, "sourceDocDate"));
        codesGrid(v, arr(c, "sntins"));
    } else if (t == QLatin1String("CIS_INFORMATION_CHANGE")) {
        grid({kiHeader, QStringLiteral("Разрешительные документы")});
        for (const QJsonValue& g : arr(c, "codes")) {
            const QJsonObject group = g.toObject();
            QStringList permits;
            for (const QJsonValue& p : arr(group, "permitDocs")) {
                const QJsonObject d = p.toObject();
                const int kind = d.value(QStringLiteral("permitDocType")).toVariant().toInt();
                permits << (kind == 1   ? QStringLiteral("Сертификат соответствия № ")
                            : kind == 2 ? QStringLiteral("Декларация соответствия №")
                                        : QStringLiteral("Свидетельство о гос. регистрации №")) +
                               str(d, "permitDocNumber") + QStringLiteral(" от ") + str(d, "permitDocDate");
            }
            for (const QJsonValue& code : arr(group, "code"))
                v.rows.append({QString(), code.toString(), permits.join(QStringLiteral("; "))});
        }
    } else if (t == QLatin1String("LK_GTIN_RECEIPT")) {
        grid({QStringLiteral("ГТИН (GTIN)"), QStringLiteral("Количество")});
        for (const QJsonValue& e : arr(c, "products")) {
            const QJsonObject p = e.toObject();
            v.rows.append({QString(), str(p, "gtin"), str(p, "gtin_quantity")});
        }
        v.transferCaption = QStringLiteral("ВЕРНУТЬ В ОБОРОТ");
        v.transferEnabled = v.status == QLatin1String("CHECKED_OK");
    } else if (t == QLatin1String("LK_RECEIPT_CANCEL")) {
        v.memo << QStringLiteral("Id документа для отмены: ") + str(c, "lk_receipt_id");
    } else if (t == QLatin1String("LK_GTIN_RECEIPT_CANCEL")) {
        v.memo << QStringLiteral("Id документа для отмены: ") + str(c, "lk_gtin_receipt_id");
    } else if (t == QLatin1String("EAS_CROSSBORDER")) {
        v.memo << QStringLiteral("Экспортер:  ") + str(c, "exporter_name") + QStringLiteral("    ID: ") +
                      str(c, "exporter_taxpayer_id")
               << QStringLiteral("Оператор ЕЭАС:  ") + str(c, "sender") + QStringLiteral("    ID: ") +
                      str(c, "sender_inn")
               << QStringLiteral("Получатель:  ") + str(c, "receiver") + QStringLiteral("    ИНН: ") +
                      str(c, "receiver_inn");
        grid({kiHeader, QStringLiteral("ТН ВЭД"), QStringLiteral("Цена"), QStringLiteral("НДС"),
              QStringLiteral("Эмитент"), QStringLiteral("Наименование")});
        for (const QJsonValue& e : arr(c, "products")) {
            const QJsonObject p = e.toObject();
            v.rows.append({QString(), str(p, "uit_code"), str(p, "tnved_code"), str(p, "product_cost"),
                           str(p, "product_tax"), emitter(str(p, "emitting_country")),
                           str(p, "product_description")});
        }
        v.acceptDelivery = v.status == QLatin1String("WAIT_ACCEPTANCE");
    } else if (withForms(t, "LP_INTRODUCE_GOODS")) {
        grid({kiHeader, QStringLiteral("Дата производства"), QStringLiteral("ТН ВЭД"),
              QStringLiteral("ИНН производителя"), QStringLiteral("ИНН собственника")});
        for (const QJsonValue& e : arr(c, "products")) {
            const QJsonObject p = e.toObject();
            const QString code = str(p, "uit_code").isEmpty() ? str(p, "uitu_code") : str(p, "uit_code");
            v.rows.append({QString(), code, shownDate(str(p, "production_date")), str(p, "tnved_code"),
                           str(p, "producer_inn"), str(p, "owner_inn")});
        }
    } else if (withForms(t, "LP_SHIP_GOODS") || withForms(t, "LP_SHIP_RECEIPT")) {
        grid({kiHeader, QStringLiteral("Наименование")});
        for (const QJsonValue& e : arr(c, "products")) {
            const QJsonObject p = e.toObject();
            const QString code = str(p, "uit_code").isEmpty() ? str(p, "uitu_code") : str(p, "uit_code");
            v.rows.append({QString(), code, str(p, "product_description")});
        }
    } else if (withForms(t, "LP_RETURN")) {
        codesGrid(v, arr(c, "products"), "ki");
    } else if (t == QLatin1String("LP_ACCEPT_GOODS")) {
        grid({kiHeader, QStringLiteral("Принят")});
        for (const QJsonValue& e : arr(c, "products")) {
            const QJsonObject p = e.toObject();
            v.rows.append({QString(), str(p, "uit_code"), str(p, "accepted")});
        }
    } else if (withForms(t, "LK_APPLIED_KM_CANCELLATION") || withForms(t, "LK_KM_CANCELLATION")) {
        lineIf(QStringLiteral("Причина списания: "), str(c, "cancellation_reason"));
        QJsonArray codes;
        for (const QJsonValue& e : arr(c, "km_list"))
            codes.append(e.isObject()
                             ? QJsonValue(str(e.toObject(), "cis").isEmpty() ? str(e.toObject(), "uit")
                                                                             : str(e.toObject(), "cis"))
                             : e);
        codesGrid(v, codes);
    } else if (withForms(t, "LK_REMARK")) {
        v.memo << QStringLiteral("Причина перемаркировки: ") + str(c, "remarking_cause");
        grid({QStringLiteral("КИ (новый)"), QStringLiteral("КИ (старый)"),
              QStringLiteral("Наименование товара"), QStringLiteral("ГТИН"), QStringLiteral("ТН ВЭД"),
              QStringLiteral("Дата")});
        for (const QJsonValue& e : arr(c, "products")) {
            const QJsonObject p = e.toObject();
            v.rows.append({QString(), str(p, "new_uin"), str(p, "last_uin"), str(p, "name"), str(p, "gtin"),
                           str(p, "tnved_10"), shownDate(str(p, "remarking_date"))});
        }
        v.remarkChoice = true;
    } else if (t == QLatin1String("RECEIPT") || t == QLatin1String("RECEIPT_RETURN")) {
        const QJsonObject r = c.value(QStringLiteral("receipt")).toObject();
        const QJsonObject src = r.isEmpty() ? c : r;
        lineIf(QStringLiteral("Адрес расчета: "), str(src, "retailAddress"));
        lineIf(QStringLiteral("Место расчета: "), str(src, "retailPlace"));
        lineIf(QStringLiteral("Фискальный накопитель №: "), str(src, "fiscalDriveNumber"));
        lineIf(QStringLiteral("Кассир: "), str(src, "operator"));
        grid({kiHeader, QStringLiteral("Код проверки"), QStringLiteral("Наименование товара"),
              QStringLiteral("Цена")});
        const QString gs(QChar(0x1D));
        for (const QJsonValue& e : arr(src, "items")) {
            const QJsonObject p = e.toObject();
            QString code = str(p, "codeString");
            code.replace(QStringLiteral("\\u001d"), gs, Qt::CaseInsensitive);
            const int cut = code.indexOf(gs);
            v.rows.append({QString(), cut < 0 ? code : code.left(cut),
                           cut < 0 ? QString() : code.mid(cut + 1), str(p, "name"),
                           kopecksText(str(p, "price"))});
        }
    } else {
        // Any other type: the codes of its products, when it lists them.
        QJsonArray codes;
        for (const char* list : {"products", "cis", "sntins", "codes"})
            for (const QJsonValue& e : arr(c, list)) {
                if (e.isString())
                    codes.append(e);
                else
                    for (const char* m : {"cis", "uit_code", "ki", "uit", "code"})
                        if (!str(e.toObject(), m).isEmpty()) {
                            codes.append(str(e.toObject(), m));
                            break;
                        }
            }
        if (!codes.isEmpty())
            codesGrid(v, codes);
    }
    for (int r = 0; r < v.rows.size(); ++r)
        v.rows[r][0] = QString::number(r + 1);
    if (!v.cancelWithdrawal && !v.gtinReturn())
        v.transferEnabled = !v.rows.isEmpty();
}

} // namespace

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
    v.id = str(o, "number").isEmpty() ? str(o, "documentId") : str(o, "number");
    v.type = str(o, "type");
    v.status = str(o, "downloadStatus").isEmpty() ? str(o, "status") : str(o, "downloadStatus");
    QString typeLine = QStringLiteral("Документ: ") + gismt::TypeDocument(v.type) + QStringLiteral(" (") +
                       v.type + QLatin1Char(')');
    const QString date = str(o, "docDate");
    static const QRegularExpression moment(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}"));
    if (date.size() > 10 && moment.match(date).hasMatch() &&
        QDateTime::fromString(date.left(16), QStringLiteral("yyyy-MM-ddTHH:mm")).isValid())
        typeLine += QStringLiteral("  от ") + date.mid(8, 2) + QLatin1Char('.') + date.mid(5, 2) +
                    QLatin1Char('.') + date.left(4) + QLatin1Char(' ') + date.mid(11, 5);
    v.head << QStringLiteral("Документ № ") + v.id << typeLine
           << QStringLiteral("СТАТУС: ") + gismt::StatusDocument(v.status) + QStringLiteral("  ") +
                  str(o, "downloadDesc");
    v.statusGood = v.status == QLatin1String("CHECKED_OK") || v.status == QLatin1String("ACCEPTED") ||
                   v.status == QLatin1String("WAIT_ACCEPTANCE");
    const QJsonArray errors = o.value(QStringLiteral("errors")).toArray();
    if (!errors.isEmpty()) {
        v.memo << QStringLiteral("СПИСОК ОШИБОК");
        for (const QJsonValue& err : errors) {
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
    v.hasContent = !v.content.isEmpty();
    if (v.hasContent)
        layOut(v);
    return v;
}

QByteArray receiptCancelBody(const QString& inn, const QString& receiptId)
{
    return (QStringLiteral("{\"inn\":") + gismt::jsonText(inn.trimmed()) +
            QStringLiteral(",\"lk_receipt_id\":") + gismt::jsonText(receiptId) + QLatin1Char('}'))
        .toUtf8();
}

QByteArray gtinReceiptCancelBody(const QString& inn, const QString& receiptId)
{
    return (QStringLiteral("{\"inn\":") + gismt::jsonText(inn.trimmed()) +
            QStringLiteral(",\"lk_gtin_receipt_id\":") + gismt::jsonText(receiptId) +
            QStringLiteral(",\"version\":1}"))
        .toUtf8();
}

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
    if (r.status == 201) {
        const QString id = r.body.trimmed();
        dialogs.info(QStringLiteral("Документ \"Отмена вывода из оборота ОСУ\" № ") + id +
                     QStringLiteral(" успешно создан в системе."));
        return id;
    }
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
    auto number = [](const QString& text) {
        bool ok = false;
        const double d = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok ? QString::number(d, 'f', -1) : QStringLiteral("0");
    };
    for (const QStringList& row : view.rows)
        products << QStringLiteral("{\"uit_code\":") + gismt::jsonText(row.value(1)) +
                        QStringLiteral(",\"accepted\":\"true\",\"tnved_code\":") +
                        gismt::jsonText(row.value(2)) + QStringLiteral(",\"product_cost\":") +
                        number(row.value(3)) + QStringLiteral(",\"product_tax\":") + number(row.value(4)) +
                        QLatin1Char('}');
    m << QStringLiteral("\"products\":[") + products.join(QLatin1Char(',')) + QLatin1Char(']');
    return (QLatin1Char('{') + m.join(QLatin1Char(',')) + QLatin1Char('}')).toUtf8();
}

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
