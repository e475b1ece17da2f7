// The members and JSON types GIS MT insists on in the documents that take codes out of
// circulation or correct them. A document that breaks them is recorded CHECKED_NOT_OK.
#include "CirculationChecks.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

bool isoDate(const QJsonValue& v)
{
    // Checks only the shape YYYY-MM-DD, so "2024-13-45" passes. A non-string value fails before
    // the pattern is tried.
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return v.isString() && re.match(v.toString()).hasMatch();
}

// Reports at most one error per call. A missing value, a non-array or an empty array gives "Не
// указаны коды (name)". Otherwise the first element that is not a string, or is blank after
// trimming, gives one "Пустой код" and stops, so [" ", ""] is reported once.
void checkCodes(const QJsonValue& v, const char* name, QJsonArray& errors)
{
    if (!v.isArray() || v.toArray().isEmpty()) {
        errors.append(QStringLiteral("Не указаны коды (%1)").arg(QLatin1String(name)));
        return;
    }
    for (const QJsonValue& c : v.toArray())
        if (!c.isString() || c.toString().trimmed().isEmpty()) {
            errors.append(QStringLiteral("Пустой код в документе"));
            return;
        }
}

// Every check appends on its own and none returns early, so one withdrawal can collect several
// errors at once.
void receipt(const QJsonObject& o, const QString& inn, QJsonArray& errors)
{
    static const QSet<QString> actions = {
        "OWN_USE", "RETAIL",         "CONFISCATION", "RECALL",    "DESTRUCTION",       "UTILIZATION",
        "LOSS",    "STATE_CONTRACT", "STATE_SECRET", "EAS_TRADE", "BEYOND_EEC_EXPORT", "OTHER"};
    // A missing "inn" reads as an empty string, which never equals a non-empty token INN.
    if (o.value("inn").toString() != inn)
        errors.append(QStringLiteral("ИНН участника не совпадает с ИНН владельца токена"));
    const QString action = o.value("action").toString();
    if (!actions.contains(action))
        errors.append(QStringLiteral("Неизвестная причина вывода из оборота: ") + action);
    if (!isoDate(o.value("action_date")))
        errors.append(QStringLiteral("Неверная дата вывода из оборота"));
    // Every member except "products" must be a JSON string. A numeric action_date therefore yields
    // both this type error and the date error above.
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.key() != QLatin1String("products") && !it.value().isString())
            errors.append(QStringLiteral("Поле ") + it.key() + QStringLiteral(" должно быть строкой"));
    // STATE_CONTRACT and STATE_SECRET need an identifier of exactly 25 characters. EAS_TRADE needs
    // neither that identifier nor a document number. Every other action needs document_number.
    const bool contract =
        action == QLatin1String("STATE_CONTRACT") || action == QLatin1String("STATE_SECRET");
    if (contract && o.value("state_contract_id").toString().size() != 25)
        errors.append(QStringLiteral("Неверный идентификатор государственного контракта"));
    if (!contract && action != QLatin1String("EAS_TRADE") && o.value("document_number").toString().isEmpty())
        errors.append(QStringLiteral("Не указан номер первичного документа"));
    // A missing or non-array "products" converts to an empty array and is reported the same way as
    // an empty list.
    const QJsonArray products = o.value("products").toArray();
    if (products.isEmpty())
        errors.append(QStringLiteral("Не указаны коды (products)"));
    for (const QJsonValue& p : products) {
        // A product that is not an object becomes an empty object, so its missing "cis" counts as
        // a blank code.
        const QJsonObject item = p.toObject();
        if (item.value("cis").toString().trimmed().isEmpty())
            errors.append(QStringLiteral("Пустой код в документе"));
        // Only RETAIL checks prices. The cost must be a JSON string of digits: "18900" passes,
        // while the number 18900 and "189.00" both fail.
        if (action == QLatin1String("RETAIL")) {
            static const QRegularExpression digits(QStringLiteral("^\\d+$"));
            if (!item.value("product_cost").isString() ||
                !digits.match(item.value("product_cost").toString()).hasMatch())
                errors.append(QStringLiteral("Неверная цена товара ") + item.value("cis").toString());
        }
    }
}

// Checks the write-off members independently, so several errors may be returned together. "sntins"
// goes through checkCodes, which contributes at most one code error.
void writeOff(const QJsonObject& o, const QString& inn, QJsonArray& errors)
{
    if (o.value("participantId").toString() != inn)
        errors.append(QStringLiteral("ИНН участника не совпадает с ИНН владельца токена"));
    if (o.value("dropoutReason").toString().isEmpty())
        errors.append(QStringLiteral("Не указана причина списания"));
    // withChild is optional, but when present it must be a JSON boolean; "true" as a string is
    // refused.
    if (o.contains("withChild") && !o.value("withChild").isBool())
        errors.append(QStringLiteral("Поле withChild должно быть логическим"));
    checkCodes(o.value("sntins"), "sntins", errors);
    const QString kind = o.value("sourceDocType").toString();
    if (kind != QLatin1String("DESTRUCTION_ACT") && kind != QLatin1String("OTHER"))
        errors.append(QStringLiteral("Неверный вид первичного документа"));
    // Only the OTHER kind needs a document name. DESTRUCTION_ACT is accepted without one.
    if (kind == QLatin1String("OTHER") && o.value("sourceDocName").toString().isEmpty())
        errors.append(QStringLiteral("Не указано наименование первичного документа"));
    // A bad date and a missing number produce the same single error, so the text does not say
    // which one failed.
    if (!isoDate(o.value("sourceDocDate")) || o.value("sourceDocNum").toString().isEmpty())
        errors.append(QStringLiteral("Неверные реквизиты первичного документа"));
}

// A missing or empty "codes" list stops the check at once. Otherwise each group is checked on its
// own and may add several errors.
void correction(const QJsonObject& o, const QString& inn, QJsonArray& errors)
{
    if (o.value("participantInn").toString() != inn)
        errors.append(QStringLiteral("ИНН участника не совпадает с ИНН владельца токена"));
    const QJsonArray groups = o.value("codes").toArray();
    if (groups.isEmpty()) {
        errors.append(QStringLiteral("Не указаны коды (codes)"));
        return;
    }
    for (const QJsonValue& g : groups) {
        const QJsonObject c = g.toObject();
        checkCodes(c.value("code"), "code", errors);
        if (c.contains("productionDate") && !isoDate(c.value("productionDate")))
            errors.append(QStringLiteral("Неверная дата производства"));
        if (c.contains("emissionType") && !c.value("emissionType").isDouble())
            errors.append(QStringLiteral("Поле emissionType должно быть числом"));
        // Giving permitDocs makes a numeric permitDocsOperation mandatory. Each permit document
        // then needs a numeric type and a non-empty number; a non-object entry fails both.
        if (c.contains("permitDocs")) {
            if (!c.value("permitDocsOperation").isDouble())
                errors.append(QStringLiteral("Поле permitDocsOperation должно быть числом"));
            for (const QJsonValue& p : c.value("permitDocs").toArray()) {
                const QJsonObject d = p.toObject();
                if (!d.value("permitDocType").isDouble() || d.value("permitDocNumber").toString().isEmpty())
                    errors.append(QStringLiteral("Неверный разрешительный документ"));
            }
        }
        // A group holding only "code" changes nothing, so at least one of the three correctable
        // attributes must be present.
        if (!c.contains("productionDate") && !c.contains("emissionType") && !c.contains("permitDocs"))
            errors.append(QStringLiteral("Не указано ни одного атрибута для корректировки"));
    }
}

} // namespace

QJsonArray circulationErrors(const QString& type, const QByteArray& body, const QString& inn)
{
    // A body that is not a JSON object parses to an empty object. The guard below then returns no
    // errors.
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    QJsonArray errors;
    // A body with none of the type's members is some other test's free-form document: left alone.
    static const QStringList known = {
        "inn",   "action",         "products",      "participantId",     "sntins",
        "codes", "participantInn", "lk_receipt_id", "lk_gtin_receipt_id"};
    // The list mixes the members of every checked type. A WRITE_OFF body carrying only "inn"
    // therefore still passes this guard and is then refused for its missing participantId, sntins
    // and so on.
    if (std::none_of(known.begin(), known.end(), [&o](const QString& k) { return o.contains(k); }))
        return errors;
    if (type == QLatin1String("LK_RECEIPT"))
        receipt(o, inn, errors);
    else if (type == QLatin1String("WRITE_OFF"))
        writeOff(o, inn, errors);
    else if (type == QLatin1String("CIS_INFORMATION_CHANGE"))
        correction(o, inn, errors);
    else if (type == QLatin1String("LK_RECEIPT_CANCEL") &&
             (o.value("inn").toString() != inn || o.value("lk_receipt_id").toString().isEmpty()))
        errors.append(QStringLiteral("Неверный документ отмены вывода из оборота"));
    else if (type == QLatin1String("LK_GTIN_RECEIPT_CANCEL") &&
             (o.value("inn").toString() != inn || !o.value("version").isDouble() ||
              o.value("lk_gtin_receipt_id").toString().isEmpty()))
        errors.append(QStringLiteral("Неверный документ отмены вывода из оборота ОСУ"));
    // Types not named above always return the empty array.
    return errors;
}
