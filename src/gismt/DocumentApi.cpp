/*
 * Turns True API document type and status codes into Russian captions, builds the signed envelope
 * a document is posted in, and reads error members out of JSON answers. CreateDocTrueApi ties
 * these together: it signs the body through the session, posts the envelope, sorts the answer into
 * a CreatedDocument outcome and reports each outcome through the session's dialogs. When the user
 * agrees, it also asks GetDocForIdTrueApi for the processing result. A WaitCursor is held over the
 * whole call, lifted before every dialog and set again for the follow-up query.
 */
#include "gismt/DocumentApi.h"

#include "core/Clock.h"
#include "gismt/Endpoints.h"
#include "gismt/GisSession.h"
#include "net/HttpTexts.h"
#include "platform/Dialogs.h"
#include "signature/SignatureService.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace gismt {

namespace {

const QString kCrlf = QStringLiteral("\r\n");

// Built once on first use; TypeDocument looks a code up here before any suffix handling, so a code
// listed here is never split.
const QHash<QString, QString>& baseNames()
{
    static const QHash<QString, QString> names = {
        {"AGGREGATION_DOCUMENT", "Агрегация"},
        {"SETS_AGGREGATION", "Формирование наборов"},
        {"DISAGGREGATION_DOCUMENT", "Расформирование агрегата"},
        {"REAGGREGATION_DOCUMENT", "Трансформация агрегата"},
        {"LP_INTRODUCE_GOODS", "Ввод в оборот. Производство РФ"},
        {"LP_SHIP_GOODS", "Отгрузка"},
        {"LP_SHIP_RECEIPT", "Отгрузка c выводом из оборота"},
        {"LP_SHIP_GOODS_CROSSBORDER", "Отгрузка при трансграничной торговле"},
        {"LP_ACCEPT_GOODS", "Приемка"},
        {"LK_REMARK", "Перемаркировка"},
        {"LP_GOODS_IMPORT", "Ввод в оборот. Импорт"},
        {"LP_CANCEL_SHIPMENT", "Отмена отгрузки"},
        {"LP_CANCEL_SHIPMENT_CROSSBORDER", "Отмена отгрузки при трансграничной торговле"},
        {"LK_KM_CANCELLATION", "Списание ненанесенных КМ"},
        {"LK_APPLIED_KM_CANCELLATION", "Списание нанесенных КМ"},
        {"LK_CONTRACT_COMMISSIONING", "Ввод в оборот товара. Контрактное производство РФ"},
        {"LK_INDI_COMMISSIONING", "Ввод в оборот товара. Полученных от физических лиц"},
        {"LP_RETURN", "Возврат в оборот"},
        {"OST_DESCRIPTION", "Описание остатков товара"},
        {"LP_INTRODUCE_OST", "Ввод в оборот остатков"},
        {"CROSSBORDER", "Ввод в оборот (трансграничная торговля)"},
        {"LK_RECEIPT", "Вывод из оборота"},
        {"LK_GTIN_RECEIPT", "Вывод из оборота ОСУ"},
        {"LK_GTIN_RECEIPT_CANCEL", "Отмена вывода из оборота ОСУ"},
        {"LP_INTRODUCE_GOODS_CROSSBORDER_CSD", "Ввод в оборот. Трансграничная торговля (контракт)"},
        {"LP_FTS_INTRODUCE", "Ввод в оборот. Импорт с ФТС"},
        {"LP_FTS_INTRODUCE_RESPONSE", "Декларация на товар"},
        {"ATK_AGGREGATION", "Формирование АТК"},
        {"ATK_TRANSFORMATION", "Трансформация АТК"},
        {"ATK_DISAGGREGATION", "Расформирование АТК"},
        {"LK_LOAN_RECEIPT", "Вывод из оборота (договор рассрочки)"},
        {"RECEIPT", "Вывод из оборота (ОФД)"},
        {"RECEIPT_RETURN", "Возврат в оборот (ОФД)"},
        {"EAS_CROSSBORDER", "Отгрузка из ЕАЭС с признанием КИ"},
        {"EAS_CROSSBORDER_EXPORT", "Отгрузка в ЕАЭС с признанием КИ (экспорт)"},
        {"CIS_INFORMATION_CHANGE", "Корректировка сведений о кодах"},
        {"WRITE_OFF", "Выбытие (ТП, АТП, НСП)"},
        {"UNIVERSAL_TRANSFER_DOCUMENT", "Универсальный передаточный документ (УПД)"},
    };
    return names;
}

// Codes that also exist as CODE_CSV and CODE_XML.
const QSet<QString>& withFileForms()
{
    // Every code here also has an entry in baseNames, which TypeDocument uses as the base caption
    // of the _CSV and _XML forms.
    static const QSet<QString> codes = {"AGGREGATION_DOCUMENT",
                                        "SETS_AGGREGATION",
                                        "DISAGGREGATION_DOCUMENT",
                                        "REAGGREGATION_DOCUMENT",
                                        "LP_INTRODUCE_GOODS",
                                        "LP_SHIP_GOODS",
                                        "LP_SHIP_RECEIPT",
                                        "LP_ACCEPT_GOODS",
                                        "LK_REMARK",
                                        "LP_GOODS_IMPORT",
                                        "LK_KM_CANCELLATION",
                                        "LK_APPLIED_KM_CANCELLATION",
                                        "LK_CONTRACT_COMMISSIONING",
                                        "LK_INDI_COMMISSIONING",
                                        "LP_RETURN",
                                        "OST_DESCRIPTION",
                                        "LP_INTRODUCE_OST",
                                        "CROSSBORDER",
                                        "LK_RECEIPT",
                                        "LP_FTS_INTRODUCE",
                                        "ATK_AGGREGATION",
                                        "ATK_TRANSFORMATION",
                                        "ATK_DISAGGREGATION",
                                        "LK_LOAN_RECEIPT",
                                        "LP_INTRODUCE_GOODS_CROSSBORDER_CSD"};
    return codes;
}

// The wait cursor where there is a screen; command-line runs have none.
class WaitCursor
{
public:
    // The destructor restores the cursor, so every return path of the caller lifts it.
    WaitCursor() { set(); }
    ~WaitCursor() { restore(); }
    // Qt stacks override cursors and each push needs exactly one restoreOverrideCursor; m_on makes
    // a second set without a restore push nothing.
    void set()
    {
        // qobject_cast gives null under a plain QCoreApplication, which leaves the cursor
        // untouched.
        if (!m_on && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            m_on = true;
        }
    }
    void restore()
    {
        if (m_on) {
            QGuiApplication::restoreOverrideCursor();
            m_on = false;
        }
    }

private:
    // True while this object has an override cursor pushed.
    bool m_on = false;
};

// Invalid JSON or a non-object top level gives an empty object, so every lookup in it is undefined
// and the callers get empty text.
QJsonObject answerObject(const QString& body)
{
    return QJsonDocument::fromJson(body.toUtf8()).object();
}

} // namespace

// An exact code comes from baseNames; otherwise a _CSV or _XML suffix is cut off and the base
// looked up, e.g. LP_SHIP_GOODS_CSV gives the LP_SHIP_GOODS caption followed by " (csv)".
// EAS_CROSSBORDER_EXPORT has only the CSV form, so its _XML code passes through unchanged.
QString TypeDocument(const QString& code)
{
    const auto& names = baseNames();
    if (auto it = names.constFind(code); it != names.constEnd())
        return *it;
    for (const QString& form : {QStringLiteral("_CSV"), QStringLiteral("_XML")}) {
        if (!code.endsWith(form))
            continue;
        const QString base = code.left(code.size() - form.size());
        const bool known = withFileForms().contains(base) ||
                           (form == QLatin1String("_CSV") && base == QLatin1String("EAS_CROSSBORDER_EXPORT"));
        // A code ends in at most one of the two suffixes, so a base that is not listed ends the
        // search and the code is returned as it came.
        if (!known)
            break;
        const QString suffix =
            form == QLatin1String("_CSV") ? QStringLiteral("(csv)") : QStringLiteral("(xml)");
        // The contract form ends in a parenthesis already and takes no blank.
        const QString gap =
            base == QLatin1String("LP_INTRODUCE_GOODS_CROSSBORDER_CSD") ? QString() : QStringLiteral(" ");
        return names.value(base) + gap + suffix;
    }
    return code;
}

QString StatusDocument(const QString& status)
{
    static const QHash<QString, QString> words = {
        {"IN_PROGRESS", "Проверяется"},
        {"CHECKED_OK", "Обработан"},
        {"ACCEPTED", "Принят"},
        {"CHECKED_NOT_OK", "Ошибка при проверке"},
        {"PROCESSING_ERROR", "Ошибка при обработке"},
        {"UNDEFINED", "Не определён"},
        {"CANCELLED", "Документ отменён"},
        {"WAIT_ACCEPTANCE", "Ожидает приемку"},
        {"WAIT_PARTICIPANT_REGISTRATION", "Ожидает регистрации участника в ГИС МТ"},
    };
    // The status itself is the default, so an unlisted status passes through unchanged.
    return words.value(status, status);
}

// Built as text, so the members appear exactly in this order; each value goes through jsonText. CR
// and LF are removed from the signature so that it becomes a single-line string.
QByteArray documentEnvelope(const QByteArray& body, const QString& signature, const QString& type)
{
    // QByteArray::toBase64 never breaks lines, so there is no CR LF to remove.
    QString text = QStringLiteral("{\"document_format\":\"MANUAL\",\"product_document\":") +
                   jsonText(QString::fromLatin1(body.toBase64())) + QStringLiteral(",\"signature\":") +
                   jsonText(QString(signature).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'))) +
                   QStringLiteral(",\"type\":") + jsonText(type) + QLatin1Char('}');
    return text.toUtf8();
}

QString errorMessage(const QString& body)
{
    // toVariant().toString() also turns a numeric error_message into text; a missing member gives
    // an empty string.
    return answerObject(body).value(QStringLiteral("error_message")).toVariant().toString();
}

QString joinedErrors(const QString& body)
{
    QString out;
    // Elements may be objects carrying message or bare values: ["a",{"message":"b"}] gives a, CR
    // LF, b, CR LF.
    for (const QJsonValue& e : answerObject(body).value(QStringLiteral("errors")).toArray()) {
        const QJsonValue m = e.isObject() ? e.toObject().value(QStringLiteral("message")) : e;
        out += m.toVariant().toString() + kCrlf;
    }
    return out;
}

// receipt switches to the receipt endpoint. The answer comes back as received, HTTP errors
// included, for the caller to judge.
ApiResult GetDocForIdTrueApi(GisSession& session, const QString& id, bool withBody, bool receipt)
{
    ApiCall call;
    call.method = QStringLiteral("GET");
    // The identifier comes from an answer or the table: it is encoded so that it stays one
    // path segment.
    call.url = session.hosts().gismt + (receipt ? endpoint::receiptInfo(id) : endpoint::docInfo(id));
    if (withBody)
        call.url += QStringLiteral("?body=true&content=true");
    call.headers = {session.bearerHeader()};
    call.keepAlive = kKeepAliveShort;
    return session.authorizedRequest(call);
}

QString mayBeCreatedText(const QString& typeName)
{
    return QStringLiteral("Ответ на создание документа ") + typeName +
           QStringLiteral(" не получен. Документ мог быть создан: прежде чем отправлять его снова, "
                          "найдите его в реестре документов ГИС МТ");
}

CreatedDocument CreateDocTrueApi(GisSession& session, const QByteArray& body, const QString& type)
{
    Dialogs& dialogs = session.dialogs();
    const QString typeName = TypeDocument(type);
    CreatedDocument result;
    WaitCursor cursor;

    // Signing comes first: an empty signature stops before any request, and the outcome keeps its
    // initial NotSigned.
    const QString signature = session.signatures().CreateSign(body);
    if (signature.isEmpty()) {
        // The cursor is restored before each dialog so the modal message is not shown under the
        // wait cursor.
        cursor.restore();
        dialogs.error(
            QStringLiteral("Ошибка! Не удалось создать открепленную подпись для документа. Проверьте ЭЦП"));
        return result;
    }

    ApiCall call;
    call.method = QStringLiteral("POST");
    call.url =
        session.hosts().gismt + endpoint::kDocumentCreate + QStringLiteral("?pg=") + session.productGroup();
    call.headers = {session.bearerHeader()};
    call.body = documentEnvelope(body, signature, type);
    call.keepAlive = kKeepAliveShort;
    call.layout = LogLayout::DocumentCreation;
    // The unencoded body goes to the log beside the Base64 envelope, under the document-creation
    // layout.
    call.logJson = QString::fromUtf8(body);
    const ApiResult created = session.authorizedRequest(call);
    result.status = created.status;

    // A request that was sent with no transport failure but got no answer may have created the
    // document. A connection that never went out falls to NoAnswer below.
    if (!created.answered() && created.requestSent && created.failure.isEmpty()) {
        // Sending again could make a second document: point to where this one may be found.
        result.outcome = CreatedDocument::Outcome::MayBeCreated;
        cursor.restore();
        dialogs.error(mayBeCreatedText(typeName));
        return result;
    }
    if (!created.answered()) {
        result.outcome = CreatedDocument::Outcome::NoAnswer;
        cursor.restore();
        dialogs.error(net::noAnswerText(
            created, QStringLiteral("Сервер Честного знака не доступен или отсутствует интернет")));
        return result;
    }
    if (created.status != 201) {
        result.outcome = CreatedDocument::Outcome::Refused;
        cursor.restore();
        dialogs.error(QStringLiteral("Ошибка создания документа ") + typeName + QStringLiteral(" (") +
                      QString::number(created.status) + QStringLiteral(") Описание:  ") + kCrlf +
                      errorMessage(created.body));
        return result;
    }

    result.outcome = CreatedDocument::Outcome::Created;
    // The body of a 201 answer is the new document's identifier; trimming drops surrounding
    // whitespace and line ends.
    result.id = created.body.trimmed();
    cursor.restore();
    const bool follow = dialogs.confirm(QStringLiteral("Документ ") + typeName + QStringLiteral(" № ") +
                                        result.id + QStringLiteral(" успешно создан в системе") + kCrlf +
                                        QStringLiteral("Вы хотите узнать результат его обработки?"));
    if (!follow)
        return result;

    cursor.set();
    // GIS MT checks a document within seconds; asking earlier finds it still in progress.
    session.clock().sleep(5000);
    // withBody is false because only the status and errors are read here, not the document
    // content.
    const ApiResult info = GetDocForIdTrueApi(session, result.id, false);
    cursor.restore();
    if (!info.answered()) {
        dialogs.error(net::noAnswerText(
            info, QStringLiteral("Сервер Честного знака не доступен или отсутствует интернет")));
        return result;
    }
    if (info.status != 200) {
        dialogs.error(QStringLiteral("Не удалось получить результат обработки документа. Ошибка (") +
                      QString::number(info.status) + QStringLiteral(") ") + errorMessage(info.body));
        return result;
    }
    // The info answer may be a one-element array; it is unwrapped first so that the status is read
    // from the object.
    const QString text = unwrappedAnswer(info.body);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (!doc.isObject()) {
        dialogs.error(QStringLiteral(" Не удалось разобрать ответ от сервера "));
        return result;
    }
    const QJsonObject o = doc.object();
    result.docStatus = o.value(QStringLiteral("status")).toString();
    // Only CHECKED_OK counts as processed; any other status, IN_PROGRESS included, is shown as a
    // warning with its Russian word and the error messages.
    if (result.docStatus == QLatin1String("CHECKED_OK")) {
        dialogs.info(QStringLiteral("Документ ") + typeName + QStringLiteral(" № ") + result.id +
                     QStringLiteral(" успешно обработан"));
        return result;
    }
    QString message =
        QStringLiteral("Статус обработки документа ") + StatusDocument(result.docStatus) + kCrlf;
    for (const QJsonValue& e : o.value(QStringLiteral("errors")).toArray()) {
        const QJsonValue m = e.isObject() ? e.toObject().value(QStringLiteral("message")) : e;
        message += m.toVariant().toString() + kCrlf;
    }
    dialogs.warning(message);
    return result;
}

// Example: a]]>b becomes <![CDATA[a]]]]><![CDATA[>b]]>. The first section ends after ]] and the
// second starts with >.
QString cdataSection(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    return QStringLiteral("<![CDATA[") + inner + QStringLiteral("]]>");
}

// A leading [ marks the wrapped form, and the first and last characters are dropped: [{...}] gives
// {...}. Other text is only trimmed.
QString unwrappedAnswer(const QString& body)
{
    const QString text = body.trimmed();
    return text.startsWith(QLatin1Char('[')) ? text.mid(1, text.size() - 2) : text;
}

} // namespace gismt
