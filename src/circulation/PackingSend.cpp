/*
 * Checks the INN, then sends the packing tab's document chosen in PackingRequest and gathers the
 * outcome in PackingSent. Aggregation splits three ways. A single pack goes as one document. A
 * multi-pack table goes as one document, as one document per pack, or, for sets, through
 * SETS_AGGREGATION. Transformation and disaggregation go to the legacy host through sendLegacy.
 * Each network step runs inside a Dialogs::Busy block, and every message is shown only after that
 * block has closed. packingUploadFile builds the same documents as XML bytes for a file instead of
 * sending them.
 */
#include "circulation/PackingSend.h"

#include "circulation/Sets.h"
#include "circulation/Sscc.h"
#include "codes/CodeRules.h"
#include "codes/CodeTable.h"
#include "core/Clock.h"
#include "gismt/GisSession.h"
#include "net/HttpTexts.h"
#include "platform/Dialogs.h"
#include "signature/SignatureService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace circulation {

namespace {

// Line break used to join every multi-line message built here.
const QString kCrlf = QStringLiteral("\r\n");
// Fallback text handed to net::noAnswerText when the server gives no answer.
const QString kServerDown = QStringLiteral("Сервер честного знака не доступен или отсутствует интернет");
// Path appended to hosts().gismt by postAggregation.
const QString kAggregationCreate = QStringLiteral("/api/v3/true-api/documents/aggregation/create");
// Path appended to hosts().gismtLegacy by sendLegacy.
const QString kLegacyCreate = QStringLiteral("/api/v3/lk/documents/create?pg=tobacco");

// Unwraps the answer before parsing it. A body that is not a JSON object gives an empty object, so
// later value() lookups come back undefined instead of failing.
QJsonObject answerObject(const QString& body)
{
    const QString text = gismt::unwrappedAnswer(body);
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Accepts the id either as a JSON string or as a number: 12345 gives "12345". Any other shape
// gives an empty string, and postAggregation then falls back to the raw body.
QString idOf(const QString& answer)
{
    const QJsonValue id = answerObject(answer).value(QStringLiteral("id"));
    return id.isString() ? id.toString()
                         : (id.isDouble() ? QString::number(qint64(id.toDouble())) : QString());
}

// Column 1 of every row, or an empty list when the table is not filled.
QStringList tableCodes(const CodeTable& table)
{
    QStringList out;
    if (table.isFilled())
        for (int r = 0; r < table.rowCount(); ++r)
            out << table.cell(r, 1);
    return out;
}

// A string member is returned as it is. Array elements may be objects, which give their "message",
// or plain values, and they are joined with CRLF. A missing member gives an empty text.
QString globalErrors(const QString& body)
{
    const QJsonValue v = answerObject(body).value(QStringLiteral("globalErrors"));
    if (v.isString())
        return v.toString();
    QStringList parts;
    for (const QJsonValue& e : v.toArray())
        parts << (e.isObject() ? e.toObject().value(QStringLiteral("message")).toVariant().toString()
                               : e.toVariant().toString());
    return parts.join(kCrlf);
}

} // namespace

// Sleeps waitMs, then asks for the document by id. It gives three kinds of message: no answer, a
// status other than 200, or the processing status. Only CHECKED_OK sets the result to true.
bool followAggregation(gismt::GisSession& session, const QString& id, int waitMs, const QString& doneHead)
{
    Dialogs& dialogs = session.dialogs();
    bool ok = false;
    {
        // The Busy guard lives only for this block, so it is released before any message below is
        // shown.
        const Dialogs::Busy busy(dialogs);
        // GIS MT checks a document within seconds; asking earlier finds it still in progress.
        session.clock().sleep(waitMs);
    }
    net::ApiResult info;
    {
        const Dialogs::Busy busy(dialogs);
        info = gismt::GetDocForIdTrueApi(session, id, false);
    }
    if (!info.answered()) {
        dialogs.error(net::noAnswerText(
            info, QStringLiteral("Сервер Честного знака не доступен или отсутствует интернет")));
    } else if (info.status != 200) {
        dialogs.error(QStringLiteral("Не удалось получить результат обработки документа. Ошибка (") +
                      QString::number(info.status) + QStringLiteral(") ") + gismt::errorMessage(info.body));
    } else {
        // A missing "status" reads as an empty string, which is not CHECKED_OK and so leads to the
        // warning.
        const QJsonObject o = answerObject(info.body);
        const QString status = o.value(QStringLiteral("status")).toString();
        if (status == QLatin1String("CHECKED_OK")) {
            ok = true;
            dialogs.info(doneHead + id + QStringLiteral(" успешно обработан"));
        } else {
            QString text =
                QStringLiteral("Статус обработки документа ") + gismt::StatusDocument(status) + kCrlf;
            // Each error is either an object carrying "message" or a bare value. Both are added
            // line by line after the translated status.
            for (const QJsonValue& e : o.value(QStringLiteral("errors")).toArray()) {
                const QJsonValue m = e.isObject() ? e.toObject().value(QStringLiteral("message")) : e;
                text += m.toVariant().toString() + kCrlf;
            }
            dialogs.warning(text);
        }
    }
    return ok;
}

namespace {

// One document for one pack or for all: created, then the follow-up when the user asks.
void sendOneAggregation(gismt::GisSession& session, const QByteArray& json, PackingSent& out)
{
    Dialogs& dialogs = session.dialogs();
    // Starts with signedOk false, so an unsigned post is told apart from a refused one.
    AggregationPost post;
    {
        const Dialogs::Busy busy(dialogs);
        post = postAggregation(session, json);
    }
    // Signing failed, so no request was sent.
    if (!post.signedOk) {
        dialogs.error(QStringLiteral("Не удалось подписать документ. Проверьте ЭЦП"));
        return;
    }
    // When the request went out and no transport failure was recorded, the document may still have
    // been created, so that text is shown instead of the plain no-answer text.
    if (!post.answer.answered()) {
        dialogs.error(post.answer.requestSent && post.answer.failure.isEmpty()
                          ? gismt::mayBeCreatedText(QStringLiteral("формирования упаковки"))
                          : net::noAnswerText(post.answer, kServerDown));
        return;
    }
    // accepted() takes only 200 or 201.
    if (!post.accepted()) {
        dialogs.error(QStringLiteral("Ошибка создания документа формирования упаковки (") +
                      QString::number(post.answer.status) + QStringLiteral(") Описание:  ") + kCrlf +
                      gismt::errorMessage(post.answer.body));
        return;
    }
    // The id and allCreated are set before the follow-up question. If the user declines,
    // followedOk keeps its default of true.
    out.ids << post.id;
    out.allCreated = true;
    if (dialogs.confirm(QStringLiteral("Документ формирование упаковки № ") + post.id +
                        QStringLiteral(" успешно создан в системе") + kCrlf +
                        QStringLiteral("Вы хотите узнать результат его обработки?")))
        out.followedOk =
            followAggregation(session, post.id, 5000, QStringLiteral("Документ формирования упаковки № "));
}

// Sets of the packing tab go through the document submission as SETS_AGGREGATION.
void sendPackedSets(gismt::GisSession& session, const QByteArray& body, PackingSent& out)
{
    const gismt::CreatedDocument doc =
        gismt::CreateDocTrueApi(session, body, QStringLiteral("SETS_AGGREGATION"));
    if (!doc.created())
        return;
    out.ids << doc.id;
    out.allCreated = true;
    // An empty docStatus counts as success, just as CHECKED_OK does.
    out.followedOk = doc.docStatus.isEmpty() || doc.docStatus == QLatin1String("CHECKED_OK");
}

// Posts one aggregation document per pack, in table order. It stops at a signing failure or a
// missing answer. A refused pack asks whether to go on. For example, with 5 packs where the 3rd is
// refused and the user goes on, ids holds 4 entries and allCreated stays false.
void sendPerPack(gismt::GisSession& session, const QString& inn, const QVector<Pack>& packs, PackingSent& out,
                 const std::function<void(int, int)>& progress)
{
    Dialogs& dialogs = session.dialogs();
    const int total = int(packs.size());
    int accepted = 0;
    for (int i = 0; i < total; ++i) {
        AggregationPost post;
        {
            const Dialogs::Busy busy(dialogs);
            // Each document carries just this one pack.
            post = postAggregation(session, aggregationBody(inn, {packs[i]}));
        }
        if (!post.signedOk) {
            dialogs.error(QStringLiteral("Не удалось подписать документ. Проверьте ЭЦП"));
            break;
        }
        if (!post.answer.answered()) {
            dialogs.error(post.answer.requestSent && post.answer.failure.isEmpty()
                              ? gismt::mayBeCreatedText(QStringLiteral("формирования упаковки"))
                              : net::noAnswerText(post.answer, kServerDown));
            break;
        }
        // The progress callback gets the number accepted so far, not the loop index, so refused
        // packs do not advance it.
        if (post.accepted()) {
            out.ids << post.id;
            ++accepted;
            if (progress)
                progress(accepted, total);
            continue;
        }
        // The refused answer's raw body goes into the question. Cancel ends the loop.
        if (!dialogs.confirm(QStringLiteral("Ошибка создания документа агрегации: \r\n") + post.answer.body +
                             kCrlf + QStringLiteral("Продолжить дальнейшее создание?")))
            break;
    }
    // Called with (0, 0) after the loop however it ended, including after a break.
    if (progress)
        progress(0, 0);
    out.allCreated = accepted == total;
    // Only a run where every pack went through is reported as one.
    if (out.allCreated)
        dialogs.info(QStringLiteral("Все документы агрегации yспешно отправлены"));
}

// Transformation and disaggregation: the envelope on the legacy host.
void sendLegacy(gismt::GisSession& session, const QByteArray& body, const QString& type,
                const QString& doneHead, const QString& failedHead, PackingSent& out)
{
    // Signs the body and posts it inside one Busy block. An empty signature means no request is
    // made.
    Dialogs& dialogs = session.dialogs();
    QString signature;
    net::ApiResult answer;
    {
        const Dialogs::Busy busy(dialogs);
        signature = session.signatures().CreateSign(body);
        if (!signature.isEmpty()) {
            net::ApiCall call;
            call.method = QStringLiteral("POST");
            call.url = session.hosts().gismtLegacy + kLegacyCreate;
            call.headers = {session.bearerHeader()};
            // The envelope carries the body, its signature and the document type, such as
            // REAGGREGATION_DOCUMENT.
            call.body = gismt::documentEnvelope(body, signature, type);
            call.keepAlive = net::kKeepAliveShort;
            call.layout = net::LogLayout::DocumentCreation;
            call.logJson = QString::fromUtf8(body);
            answer = session.authorizedRequest(call);
        }
    }
    if (signature.isEmpty()) {
        dialogs.error(QStringLiteral("Не удалось подписать документ. Проверьте ЭЦП"));
        return;
    }
    // The optional callback sees the answer before it is judged, including an answer that never
    // came.
    if (session.answerShown)
        session.answerShown(answer);
    if (!answer.answered()) {
        dialogs.error(net::noAnswerText(answer, kServerDown));
        return;
    }
    // Only 201 counts as created here. Any other status, 200 included, is reported through
    // globalErrors.
    if (answer.status != 201) {
        dialogs.error(failedHead + globalErrors(answer.body));
        return;
    }
    // The legacy host answers with the id as the whole body, trimmed.
    const QString id = answer.body.trimmed();
    out.ids << id;
    out.allCreated = true;
    dialogs.info(doneHead + id + QStringLiteral(" успешно проведен в системе."));
}

} // namespace

// A single form-data part named jsonFile wraps the JSON. The part opens with "--" plus the
// boundary, and the body closes with "--" plus the boundary plus "--", the same boundary
// postAggregation puts in the content type.
QByteArray aggregationMultipart(const QByteArray& json)
{
    return "--" + kAggregationBoundary +
           "\r\nContent-Disposition: form-data; name=\"jsonFile\"; filename=\"C:/Users/Desktop/XXX.json\"\r\n"
           "content-type:application/json\r\n\r\n" +
           json + "\r\n--" + kAggregationBoundary + "--\r\n";
}

// Signs the JSON itself, while the post carries it wrapped in the multipart body. When signing
// fails it returns with signedOk false and sends nothing.
AggregationPost postAggregation(gismt::GisSession& session, const QByteArray& json, const QString& query)
{
    AggregationPost out;
    const QString signature = session.signatures().CreateSign(json);
    if (signature.isEmpty())
        return out;
    out.signedOk = true;
    net::ApiCall call;
    call.method = QStringLiteral("POST");
    call.url = session.hosts().gismt + kAggregationCreate + query;
    call.contentType =
        QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(kAggregationBoundary);
    // CR and LF are removed from the signature because an HTTP header value cannot contain line
    // breaks.
    call.headers = {session.bearerHeader(),
                    QStringLiteral("X-Signature:") +
                        QString(signature).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'))};
    call.body = aggregationMultipart(json);
    call.keepAlive = net::kKeepAliveShort;
    out.answer = session.authorizedRequest(call);
    // Takes the id from the JSON answer. An accepted answer without a JSON id is taken as a
    // plain-text id.
    out.id = idOf(out.answer.body);
    if (out.id.isEmpty() && out.accepted())
        out.id = out.answer.body.trimmed();
    return out;
}

PackingSent sendPacking(gismt::GisSession& session, const CodeTable& table, const PackingRequest& request,
                        const std::function<void(int, int)>& progress)
{
    Dialogs& dialogs = session.dialogs();
    PackingSent out;
    // Holds the field as typed. It is replaced only for a single SSCC pack, by the code
    // singlePackProblem completed.
    out.packField = request.pack;
    const QString inn = request.inn.trimmed();
    // The trimmed INN must be 10 or 12 characters before its checksum is tested, so the two
    // failures point at different fields.
    if (inn.size() != 10 && inn.size() != 12) {
        out.failed = PackingSent::Field::Inn;
        dialogs.error(
            QStringLiteral("Для формирования упаковок необходимо ввести корректный ИНН собственника"));
        return out;
    }
    if (!codes::checkInn(inn)) {
        out.failed = PackingSent::Field::InnTint;
        dialogs.error(QStringLiteral("Введен некорректный ИНН участника"));
        return out;
    }

    switch (request.document) {
    case PackDocument::Aggregation: {
        // Whether the table is multi-pack depends only on its kind, not on how many rows it has.
        out.multiPack = table.kind() == kKindAgregat;
        if (!out.multiPack) {
            QString code;
            // Returns the problem text, and otherwise the code that is then used as the pack.
            const QString problem = singlePackProblem(request.kind, request.pack, &code);
            if (!problem.isEmpty()) {
                out.failed = PackingSent::Field::Pack;
                dialogs.error(problem);
                return out;
            }
            if (request.kind == PackKind::Sscc)
                out.packField = code;
            // Every Cancel sets asked, so an unanswered confirmation is not mistaken for a
            // failure.
            if (!dialogs.confirm(
                    QStringLiteral("Вы уверены, что хотите отправить документ агрегации в ГИС МТ?"))) {
                out.asked = true;
                return out;
            }
            // Sets use the trimmed field text rather than the checked code.
            if (request.kind == PackKind::Set) {
                sendPackedSets(session,
                               packedSetsBody(inn, {singlePack(table, request.pack.trimmed(), false)}), out);
                return out;
            }
            sendOneAggregation(session, aggregationBody(inn, {singlePack(table, code, false)}), out);
            return out;
        }
        // On a problem, out.row receives the first offending row for the window.
        const QString problem = multiPackProblem(request.kind, table, &out.row);
        if (!problem.isEmpty()) {
            out.failed = PackingSent::Field::Table;
            dialogs.error(problem);
            return out;
        }
        const QVector<Pack> packs = packsOfTable(table);
        if (request.kind == PackKind::Set) {
            // Sets always go as one document with a unit per set.
            if (!dialogs.confirm(QStringLiteral("Вы уверены, что хотите сформировать наборы в ГИС МТ?"))) {
                out.asked = true;
                return out;
            }
            sendPackedSets(session, packedSetsBody(inn, packs), out);
            return out;
        }
        if (request.oneDocument) {
            if (!dialogs.confirm(QStringLiteral(
                    "Вы уверены, что хотите создать один общий документ агрегации в ГИС МТ?"))) {
                out.asked = true;
                return out;
            }
            sendOneAggregation(session, aggregationBody(inn, packs), out);
            return out;
        }
        // The question gives the number of documents to be created: one per pack.
        if (!dialogs.confirm(QStringLiteral("Вы уверены, что хотите создать ") +
                             QString::number(packs.size()) +
                             QStringLiteral("шт. документов агрегация в ГИС МТ?"))) {
            out.asked = true;
            return out;
        }
        sendPerPack(session, inn, packs, out, progress);
        return out;
    }
    case PackDocument::Transformation: {
        const QString problem = transformationPackProblem(request.pack, true);
        if (!problem.isEmpty()) {
            out.failed = PackingSent::Field::PackList;
            dialogs.error(problem);
            return out;
        }
        // The body carries the adding flag, column 1 of the table, and the chosen pack.
        sendLegacy(session, reaggregationBody(inn, request.adding, tableCodes(table), request.pack.trimmed()),
                   QStringLiteral("REAGGREGATION_DOCUMENT"), QStringLiteral("Документ трансформации № "),
                   QStringLiteral("Ошибка создания документа \"Трансформация \""), out);
        return out;
    }
    case PackDocument::Disaggregation: {
        const QString problem = disaggregationPackProblem(request.pack);
        if (!problem.isEmpty()) {
            out.failed = PackingSent::Field::PackList;
            dialogs.error(problem);
            return out;
        }
        sendLegacy(session, disaggregationBody(inn, request.pack.trimmed()),
                   QStringLiteral("DISAGGREGATION_DOCUMENT"), QStringLiteral("Документ расформирования № "),
                   QStringLiteral("Ошибка создания документа \"Расформирование \""), out);
        return out;
    }
    }
    // Reached only for a document value outside the cases, and returns out unchanged.
    return out;
}

// Builds the upload file instead of sending anything. For transformation and disaggregation, every
// field is filled even when problem is set.
UploadFile packingUploadFile(const CodeTable& table, const PackingRequest& request)
{
    UploadFile f;
    const QString inn = request.inn.trimmed();
    const QString pack = request.pack.trimmed();
    switch (request.document) {
    case PackDocument::Aggregation: {
        const bool multi = table.kind() == kKindAgregat;
        f.title = QStringLiteral("Сохранение файла агрегации");
        f.filter = QStringLiteral("Файл агрегации (*.xml)|*.xml");
        // A multi-pack file is named after the INN. A single pack is named after the pack, with a
        // sets caption for PackKind::Set.
        f.proposedName = multi ? QStringLiteral("Агрегация ") + inn
                               : (request.kind == PackKind::Set ? QStringLiteral("Формирование наборов ")
                                                                : QStringLiteral("Агрегация ")) +
                                     pack;
        f.doneText = QStringLiteral("Документ агрегации успешно записан в файл  ");
        f.bytes =
            aggregationXml(inn, multi ? packsOfTable(table) : QVector<Pack>{singlePack(table, pack, false)});
        return f;
    }
    case PackDocument::Transformation:
        f.problem = transformationPackProblem(pack, false);
        f.title = QStringLiteral("Сохранение файла трансформации");
        f.filter = QStringLiteral("Файл трансформации (*.xml)|*.xml");
        f.proposedName = QStringLiteral("Трансформация ") + pack;
        f.doneText = QStringLiteral("Документ трансформации успешно записан в файл  ");
        f.bytes = transformationXml(inn, request.adding, tableCodes(table), pack);
        return f;
    case PackDocument::Disaggregation:
        // Disaggregation refuses only an empty pack.
        f.problem = pack.isEmpty() ? QStringLiteral("Вы не выбрали упаковку для расформирования") : QString();
        f.title = QStringLiteral("Сохранение файла для расформирования");
        f.filter = QStringLiteral("Файл расформирования (*.xml)|*.xml");
        f.proposedName = QStringLiteral("Расформирование ") + pack;
        f.doneText = QStringLiteral("Документ расформирования успешно записан в файл  ");
        f.bytes = disaggregationXml(inn, pack);
        return f;
    }
    return f;
}

} // namespace circulation
