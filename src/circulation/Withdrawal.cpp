/*
 * Turns the withdrawal tab's fields into an LK_RECEIPT document for GIS MT and sends it, and reads
 * and adds the participant's places of activity (МОД). The reason list gives, by index, an action
 * code and the document kinds allowed. The reason numbers tested in the validation and body code
 * refer to its order. sendWithdrawal runs withdrawalProblem, then placeQuestion with an optional
 * place lookup, then a confirmation, and only then builds the body with receiptBody. Each places
 * request has a matching reader for its answer, and rememberWithdrawal stores the chosen values in
 * the settings.
 */
#include "circulation/Withdrawal.h"

#include "circulation/DocumentFields.h"
#include "circulation/OutOfCirculation.h"
#include "circulation/PlaceSettings.h"
#include "codes/CodeRules.h"
#include "core/ShellSettings.h"
#include "gismt/DocumentApi.h"
#include "gismt/GisSession.h"
#include "gismt/Suggestions.h"
#include "net/Hosts.h"
#include "net/XmlTree.h"
#include "platform/Dialogs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace circulation {

namespace {

// One reason: its caption, the action sent as "action", and the document kinds offered with their
// document_type values.
struct Reason
{
    const char* caption;
    const char* action;
    QList<QPair<const char*, const char*>> kinds; // caption, document_type
};

const QList<Reason>& reasons()
{
    // The order matters: indexes 0, 1, 7, 8, 9 and 11 are tested by number in this file. The
    // reasons whose only kind has an empty document_type (7, 8, 9) are exactly those whose body
    // carries no document fields.
    static const QList<Reason> r = {
        {"Использование для собственных нужд", "OWN_USE", {{"Прочее", "OTHER"}}},
        {"Розничная реализация",
         "RETAIL",
         {{"Кассовый чек", "RECEIPT"}, {"Товарный чек", "SALES_RECEIPT"}, {"Прочее", "OTHER"}}},
        {"Конфискация",
         "CONFISCATION",
         {{"Товарная накладная", "CONSIGNMENT_NOTE"},
          {"Универсальный передаточный документ", "UTD"},
          {"Прочее", "OTHER"}}},
        {"Отзыв товаров с рынка", "RECALL", {{"Прочее", "OTHER"}}},
        {"Уничтожение", "DESTRUCTION", {{"Акт уничтожения", "DESTRUCTION_ACT"}, {"Прочее", "OTHER"}}},
        {"Утилизация", "UTILIZATION", {{"Прочее", "OTHER"}}},
        {"Утрата", "LOSS", {{"Прочее", "OTHER"}}},
        {"Продажа по государственному контракту", "STATE_CONTRACT", {{"Не указывается", ""}}},
        {"Продажа по сделке с государственной тайной", "STATE_SECRET", {{"Не указывается", ""}}},
        {"Трансграничная продажа в страны ЕАЭС", "EAS_TRADE", {{"Не указывается", ""}}},
        {"Экспорт за пределы стран ЕАЭС",
         "BEYOND_EEC_EXPORT",
         {{"Таможенная декларация", "CUSTOMS_DECLARATION"}, {"Прочее", "OTHER"}}},
        {"Другое", "OTHER", {{"Прочее", "OTHER"}}},
    };
    return r;
}

QString member(const char* name, const QString& value)
{
    // Produces `"name":` followed by the value as gismt::jsonText renders it.
    return QLatin1Char('"') + QLatin1String(name) + QStringLiteral("\":") + gismt::jsonText(value);
}

bool readMoney(const QString& text, double* value)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    *value = t.toDouble(&ok);
    return ok && *value >= 0;
}

} // namespace

QStringList withdrawalReasons()
{
    QStringList out;
    for (const Reason& r : reasons())
        out << QString::fromUtf8(r.caption);
    return out;
}

QString withdrawalAction(int reason)
{
    return reason >= 0 && reason < reasons().size() ? QString::fromLatin1(reasons()[reason].action)
                                                    : QString();
}

QStringList withdrawalKinds(int reason)
{
    QStringList out;
    if (reason >= 0 && reason < reasons().size())
        for (const auto& k : reasons()[reason].kinds)
            out << QString::fromUtf8(k.first);
    return out;
}

// A reason with a single document kind leaves the user no choice.
bool withdrawalKindFixed(int reason)
{
    return withdrawalKinds(reason).size() == 1;
}

QString withdrawalDocumentType(int reason, int kind)
{
    // An out-of-range reason or kind gives an empty type, which kindIsOther treats as not OTHER.
    if (reason < 0 || reason >= reasons().size() || kind < 0 || kind >= reasons()[reason].kinds.size())
        return {};
    return QString::fromLatin1(reasons()[reason].kinds[kind].second);
}

bool kindIsOther(int reason, int kind)
{
    return withdrawalDocumentType(reason, kind) == QLatin1String("OTHER");
}

bool reasonNeedsPlace(int reason)
{
    // Reasons 7 and 8 need no place of activity. Reason 9 joins them in needing no document
    // number.
    return reason != 7 && reason != 8;
}

bool reasonNeedsNumber(int reason)
{
    return reason != 7 && reason != 8 && reason != 9;
}

QStringList withdrawalCountries()
{
    return {QStringLiteral("Беларусь"), QStringLiteral("Киргизия"), QStringLiteral("Казахстан"),
            QStringLiteral("Армения")};
}

QString priceShown(const QString& typed)
{
    double v = 0;
    if (!readMoney(typed, &v))
        v = 0;
    // The result always has two decimals and a comma: "12,5" becomes "12,50", and negative or
    // unreadable input becomes "0,00".
    return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// "12,5" shows as "12,50", which becomes 1250 kopecks without the comma. "7" shows as "7,00" and
// becomes 700. Unreadable text gives "0".
QString priceKopecks(const QString& text)
{
    // From the value as the field shows it, never by dropping separators from what was typed.
    return QString::number(priceShown(text).remove(QLatin1Char(',')).toLongLong());
}

QString withdrawalProblem(const WithdrawalFields& f, QString* focus)
{
    // Records the offending widget's name when focus is given and returns the message, so the
    // checks below stop at the first problem.
    auto refuse = [focus](const char* field, const QString& text) {
        if (focus)
            *focus = QString::fromLatin1(field);
        return text;
    };
    const QString inn = f.inn.trimmed();
    if (inn.isEmpty())
        return refuse("INN_CZ", QStringLiteral("Вы не указали ИНН участника оборота!"));
    if ((inn.size() != 10 && inn.size() != 12) || !codes::checkInn(inn))
        return refuse("INN_CZ", QStringLiteral("Введен некорректный ИНН участника оборота"));
    if (reasonNeedsNumber(f.reason) && f.docNumber.trimmed().isEmpty())
        return refuse("DocVivod", QStringLiteral("Вы не указали номер первичного документа"));
    // Only reason 9 names an exporter. Its required length comes from the country index, and the
    // messages follow the country order of withdrawalCountries.
    if (f.reason == 9) {
        const QString exporter = f.exporterInn.trimmed();
        if (exporter.isEmpty())
            return refuse("edINNexp", QStringLiteral("Вы не указали ИНН (или аналог) экспортера"));
        static const QStringList wrong = {
            QStringLiteral("ИНН (или аналог) экспортера в Беларуси должен быть девятиизначным"),
            QStringLiteral("ИНН (или аналог) экспортера в Киргизии должен состоять из 14 чисел"),
            QStringLiteral("ИНН (или аналог) экспортера в Казахстане должен состоять из 12 чисел"),
            QStringLiteral("ИНН (или аналог) экспортера в Армении должен быть восьмизначным")};
        if (exporter.size() != exporterInnLength(f.country))
            return refuse("edINNexp", wrong.value(f.country));
    }
    // A kind of OTHER needs the document's own name, and reason 11 also needs a description.
    if (kindIsOther(f.reason, f.kind) && f.docName.trimmed().isEmpty())
        return refuse("edNameDoc",
                      QStringLiteral("Вы не указали наименование документа для вывода из оборота"));
    if (f.reason == 11 && f.description.trimmed().isEmpty())
        return refuse("edOpisan", QStringLiteral("Вы не описали причину вывода из оборота"));
    return {};
}

QString placeQuestion(const WithdrawalFields& f)
{
    // A 10-digit INN is judged by its KPP (9 characters), any other INN by its FIAS code (36
    // characters). A complete value gives an empty result; otherwise the message ends by asking
    // whether to fetch the existing places.
    if (!reasonNeedsPlace(f.reason))
        return {};
    const QString tail = QStringLiteral(" \r\n\r\nЗапросить существующие МОД из профиля честного знака?");
    if (f.inn.trimmed().size() == 10) {
        const QString kpp = f.kpp.trimmed();
        if (kpp.size() == 9)
            return {};
        return (kpp.isEmpty()
                    ? QStringLiteral("Вы не указали КПП места осуществления деятельности")
                    : QStringLiteral("КПП места осуществления деятельности должен состоять из 9 символов")) +
               tail;
    }
    const QString fias = f.fias.trimmed();
    if (fias.size() == 36)
        return {};
    return (fias.isEmpty()
                ? QStringLiteral("Вы не указали код ФИАС места осуществления деятельности")
                : QStringLiteral(
                      "Код ФИАС места осуществления деятельности должен состоять из 36 символов")) +
           tail;
}

QByteArray receiptBody(const WithdrawalFields& f, const QList<WithdrawalItem>& items)
{
    const QString inn = f.inn.trimmed();
    QStringList m;
    m << member("inn", inn) << member("action", withdrawalAction(f.reason))
      << member("action_date", isoDate(f.actionDate));
    const QString docType = withdrawalDocumentType(f.reason, f.kind);
    // Appends date, number and type, plus the custom name when the type is OTHER. It is called
    // only for reasons that send a document.
    auto document = [&] {
        m << member("document_date", isoDate(f.docDate)) << member("document_number", f.docNumber.trimmed())
          << member("document_type", docType);
        if (docType == QLatin1String("OTHER"))
            m << member("primary_document_custom_name", f.docName.trimmed());
    };
    // Reason 0 adds the buyer INN when given. Reasons 7 and 8 send the description as the contract
    // id. Reason 9 sends the country's OKSM code and the exporter INN as importer_id. Reason 11
    // adds the description as withdrawal_type_other.
    switch (f.reason) {
    case 0:
        if (!f.buyerInn.trimmed().isEmpty())
            m << member("buyer_inn", f.buyerInn.trimmed());
        document();
        break;
    case 7:
    case 8:
        m << member("state_contract_id", f.description.trimmed());
        break;
    case 9:
        m << member("destination_country_code", oksmCode(f.country))
          << member("importer_id", f.exporterInn.trimmed());
        break;
    case 11:
        document();
        m << member("withdrawal_type_other", f.description.trimmed());
        break;
    default:
        document();
    }
    // FIAS is sent whenever it is filled; KPP only with a 10-digit INN.
    if (reasonNeedsPlace(f.reason)) {
        if (!f.fias.trimmed().isEmpty())
            m << member("fias_id", f.fias.trimmed());
        if (inn.size() == 10 && !f.kpp.trimmed().isEmpty())
            m << member("kpp", f.kpp.trimmed());
    }
    QStringList products;
    const QString fieldCost = priceKopecks(f.price);
    for (const WithdrawalItem& item : items) {
        QString p = QStringLiteral("{\"cis\":") + gismt::jsonText(item.code);
        // Only retail (reason 1) prices each code, in kopecks. The item's column price is used
        // when that mode is on and the cell is not blank; otherwise the field's price is used.
        if (f.reason == 1) {
            const bool fromColumn = f.priceFromColumn && !item.columnPrice.trimmed().isEmpty();
            p += QStringLiteral(",\"product_cost\":") +
                 gismt::jsonText(fromColumn ? priceKopecks(item.columnPrice) : fieldCost);
        }
        products << p + QLatin1Char('}');
    }
    m << QStringLiteral("\"products\":[") + products.join(QLatin1Char(',')) + QLatin1Char(']');
    // The JSON is assembled as text, so members appear in the order they were appended.
    return (QLatin1Char('{') + m.join(QLatin1Char(',')) + QLatin1Char('}')).toUtf8();
}

GisPlacesAnswer readGisPlaces(const net::ApiResult& answer)
{
    GisPlacesAnswer out;
    // No answer only sets the message and leaves result as constructed. A non-200 status gives
    // Failed with the server's error text.
    if (!answer.answered()) {
        out.message = QStringLiteral("Сервер честного знака не отвечает или отсутствует интернет");
        return out;
    }
    if (answer.status != 200) {
        out.result = GisPlacesAnswer::Result::Failed;
        out.message = QStringLiteral("Ошибка (") + QString::number(answer.status) +
                      QStringLiteral(") при выполнении запроса: ") + QStringLiteral("\r\n") +
                      gismt::errorMessage(answer.body);
        return out;
    }
    // An unreadable body yields an empty array and so Empty. The three lists get one entry per
    // place together, and a missing KPP is stored as a single space.
    const QJsonArray result =
        QJsonDocument::fromJson(answer.body.toUtf8()).object().value(QStringLiteral("result")).toArray();
    for (const QJsonValue& v : result) {
        const QJsonObject o = v.toObject();
        const QString kpp = o.value(QStringLiteral("kpp")).toString();
        out.places.fias << o.value(QStringLiteral("fiasId")).toString();
        out.places.addresses << o.value(QStringLiteral("address")).toString();
        out.places.kpp << (kpp.isEmpty() ? QStringLiteral(" ") : kpp);
    }
    out.result = out.places.empty() ? GisPlacesAnswer::Result::Empty : GisPlacesAnswer::Result::Read;
    return out;
}

net::ApiResult requestGisPlaces(gismt::GisSession& session)
{
    net::ApiCall call;
    // The list is limited to the session's product group; readGisPlaces reads the answer.
    call.url = session.hosts().gismt + QStringLiteral("/api/v3/true-api/mods/list?productGroups=") +
               session.productGroup();
    call.contentType = QStringLiteral("application/json; charset=UTF-8");
    call.headers = {session.bearerHeader()};
    return session.authorizedRequest(call);
}

QByteArray addPlaceBody(const QString& group, const QString& kpp, bool withKpp, const QString& fias)
{
    // Builds one mods entry: the group as a one-element array, kpp only when withKpp is set,
    // fiasId only when a FIAS code is given.
    QString o = QStringLiteral("{\"productGroup\":[") + gismt::jsonText(group) + QLatin1Char(']');
    if (withKpp)
        o += QStringLiteral(",\"kpp\":") + gismt::jsonText(kpp.trimmed());
    if (!fias.trimmed().isEmpty())
        o += QStringLiteral(",\"fiasId\":") + gismt::jsonText(fias.trimmed());
    return (QStringLiteral("{\"mods\":[") + o + QStringLiteral("}]}")).toUtf8();
}

QString addPlaceProblem(const QString& fias, const QString& kpp, bool withKpp)
{
    const QString f = fias.trimmed();
    // Without a KPP the FIAS code is required. With one, FIAS is optional but must be 36
    // characters when given, and the KPP must be 9 characters.
    if ((!f.isEmpty() || !withKpp) && f.size() != 36)
        return QStringLiteral("Код ФИАС должен состоять из 36 символов");
    if (withKpp && kpp.trimmed().size() != 9)
        return QStringLiteral("КПП должен состоять из 9 чисел");
    return {};
}

AddedPlace readAddedPlace(const net::ApiResult& answer)
{
    AddedPlace out;
    if (!answer.answered()) {
        out.message = QStringLiteral("Сервер честного знака не доступен, попробуйте позже");
        return out;
    }
    if (answer.status != 200) {
        out.message = QStringLiteral("Ошибка (") + QString::number(answer.status) + QStringLiteral(").") +
                      gismt::errorMessage(answer.body);
        return out;
    }
    const QJsonArray results =
        QJsonDocument::fromJson(answer.body.toUtf8()).object().value(QStringLiteral("results")).toArray();
    const QJsonObject first = results.first().toObject();
    // A first result with code 201 and a positive count means the place was added. Code 200 is
    // reported with its groupDescription, and any other answer gets the generic retry message.
    const int code = first.value(QStringLiteral("code")).toVariant().toInt();
    if (!results.isEmpty() && code == 200) {
        out.message = QStringLiteral("Ошибка: ") + first.value(QStringLiteral("groupDescription")).toString();
        return out;
    }
    if (!results.isEmpty() && code == 201 && first.value(QStringLiteral("count")).toVariant().toInt() > 0) {
        out.added = true;
        return out;
    }
    out.message = QStringLiteral("Ошибка создания МОД. Попробуйте еще раз");
    return out;
}

net::ApiResult requestAddPlace(gismt::GisSession& session, const QByteArray& body)
{
    net::ApiCall call;
    // POSTs a body built by addPlaceBody; readAddedPlace reads the answer.
    call.method = QStringLiteral("POST");
    call.url = session.hosts().gismt + QStringLiteral("/api/v3/true-api/mods/add");
    call.contentType = QStringLiteral("application/json; charset=UTF-8");
    call.headers = {session.bearerHeader()};
    call.body = body;
    return session.authorizedRequest(call);
}

QString fiasOfAddressAnswer(const net::ApiResult& answer, QString* error)
{
    // Every failure writes *error and returns empty. An answer without a fias_id at
    // suggestions/data also sets *error while returning the empty text.
    if (!answer.answered()) {
        *error = QStringLiteral(
            "Сервис адресов не отвечает. Проверьте подключение к интернету и попробуйте еще раз");
        return {};
    }
    if (answer.status != 200) {
        *error =
            QStringLiteral("Ошибка (") + QString::number(answer.status) + QStringLiteral("). ") + answer.body;
        return {};
    }
    if (answer.body.trimmed() == gismt::kNothingFound) {
        *error = QStringLiteral("Не удалось найти данные по адресу. Попробуйте изменить адрес");
        return {};
    }
    const std::optional<net::XmlNode> root = net::parseXml(answer.body);
    if (!root) {
        *error = QStringLiteral("Не удалось прочитать ответ сервиса адресов. Попробуйте изменить адрес");
        return {};
    }
    const QString fias = root->textAt(QStringLiteral("suggestions/data/fias_id")).trimmed();
    if (fias.isEmpty())
        *error = QStringLiteral(
            "Не удалось найти идентификатор ФИАС по указанному адресу. Попробуйте изменить адрес");
    return fias;
}

WithdrawalSent sendWithdrawal(gismt::GisSession& session, const WithdrawalFields& given,
                              const QList<WithdrawalItem>& items,
                              const std::function<GisPlaces(QString* fieldAfter)>& askPlaces)
{
    WithdrawalSent sent;
    WithdrawalFields f = given;
    Dialogs& dialogs = session.dialogs();
    // An empty item list is refused before any field is checked. A refusal is shown and returned
    // together with the field to focus.
    sent.refusal = items.isEmpty() ? kMsgNothingToWithdraw : withdrawalProblem(f, &sent.focus);
    if (!sent.refusal.isEmpty()) {
        dialogs.error(sent.refusal);
        return sent;
    }
    // On an incomplete place, Cancel stops here. Otherwise askPlaces, when set, lets the user look
    // up places and reports the field's value afterwards. That value replaces the KPP for a
    // 10-digit INN, or else the FIAS code.
    if (const QString question = placeQuestion(f); !question.isEmpty()) {
        if (dialogs.message(MessageKind::Warning, {}, question, Buttons::OkCancel) != Answer::Ok) {
            sent.cancelled = true;
            return sent;
        }
        QString after;
        const GisPlaces places = askPlaces ? askPlaces(&after) : GisPlaces();
        if (f.inn.trimmed().size() == 10)
            f.kpp = after;
        else
            f.fias = after;
        // The send stops if the field is still empty or any places came back, so the user can
        // check or pick the place and send again. It continues only with a value and no places
        // returned.
        sent.cancelled = true;
        if (after.trimmed().isEmpty())
            return sent;
        if (places.fias.size() == 1) {
            dialogs.info(QStringLiteral("Место осуществления деятельности (МОД) получено\r\n"
                                        "Проверьте адрес выбытия и повторите вывод"));
            return sent;
        }
        if (places.fias.size() > 1) {
            dialogs.info(QStringLiteral("У Вас описано ") + QString::number(places.fias.size()) +
                         QStringLiteral(" существующих МОД") + QStringLiteral("\r\n") +
                         QStringLiteral("Выберите нужное по адресу и повторите вывод"));
            return sent;
        }
        sent.cancelled = false;
    }
    if (dialogs.message(MessageKind::Warning, {},
                        QStringLiteral("ВНИМАНИЕ! Все коды из таблицы будут ВЫВЕДЕНЫ ИЗ ОБОРОТА\r\n\r\n"
                                       "    Вы уверены, что хотите отправить документ в ГИС МТ?"),
                        Buttons::OkCancel) != Answer::Ok) {
        sent.cancelled = true;
        return sent;
    }
    // busy is held for the rest of the send. handedOver marks that CreateDocTrueApi was called,
    // and takeCreated merges its result into sent.
    Dialogs::Busy busy(dialogs);
    sent.handedOver = true;
    return gismt::takeCreated(
        sent, gismt::CreateDocTrueApi(session, receiptBody(f, items), QStringLiteral("LK_RECEIPT")));
}

void rememberWithdrawal(IniFile ini, const WithdrawalFields& f, const QString& groupCode)
{
    // Stores the reason, the kind and the price in its shown form; exporter INN and country are
    // stored only for reason 9.
    ReceiptSettings receipt(ini);
    receipt.setReason(f.reason);
    receipt.setDocumentKind(f.kind);
    receipt.setPrice(priceShown(f.price));
    if (f.reason == 9) {
        receipt.setExporterInn(f.exporterInn.trimmed());
        receipt.setCountry(f.country);
    }
    const QString inn = f.inn.trimmed();
    // Places are kept per INN and product group, and only non-empty values are written, so a blank
    // field does not overwrite a stored one.
    if (inn.isEmpty())
        return;
    PlaceSettings places(ini, inn);
    if (!f.fias.trimmed().isEmpty())
        places.setFias(groupCode, f.fias.trimmed());
    if (!f.kpp.trimmed().isEmpty())
        places.setKpp(groupCode, f.kpp.trimmed());
    if (!f.address.trimmed().isEmpty())
        places.setAddress(groupCode, f.address.trimmed());
}

} // namespace circulation
