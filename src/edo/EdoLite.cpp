#include "edo/EdoLite.h"

#include "core/IniFile.h"
#include "gismt/GisSession.h"
#include "net/HttpTexts.h"
#include "platform/Dialogs.h"
#include "signature/SignatureService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace edo {

namespace {

const QString kSignFailed = QStringLiteral("Не удалось подписать документ, поверьте ЭЦП");
// EDO Lite answers slowly for large documents.
constexpr int kEdoKeepAlive = 300;

QString path(const QString& id, const char* tail = "")
{
    return QStringLiteral("/api/v1/outgoing-documents/") + net::percentEncode(id) + QLatin1String(tail);
}

} // namespace

QByteArray uploadBody(const QString& fileName, const QByteArray& xml)
{
    QByteArray b;
    b += "--" + kBoundary.toLatin1() + "\r\n";
    b += "Content-Disposition: form-data; name=\"content\"; filename=\"" + fileName.toUtf8() + "\"\r\n";
    b += "content-type: application/xml\r\n\r\n";
    b += xml;
    b += "\r\n--" + kBoundary.toLatin1() + "--\r\n";
    return b;
}

QString uploadErrorText(const net::ApiResult& r)
{
    QString text = QStringLiteral("Ошибка (") + QString::number(r.status) + QStringLiteral(")! ");
    if (r.status == 0)
        return text + QStringLiteral(" Нет ответа от сервера ЭДО лайт. Проверьте доступность интернета");
    const QString body = r.body.trimmed();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || (!doc.isObject() && !doc.isArray()))
        return text + QStringLiteral(" Не удалось расшифровать содержание ошибки") + QStringLiteral("\r\n") +
               r.body;
    // A bare array of errors carries err_message; an object its errors' error_message.
    if (doc.isArray()) {
        for (const QJsonValue& v : doc.array())
            text += v.toObject().value(QStringLiteral("err_message")).toString() + QStringLiteral("\r\n");
        return text;
    }
    const QJsonObject o = doc.object();
    const QJsonArray errors = o.value(QStringLiteral("errors")).toArray();
    for (const QJsonValue& v : errors)
        text += v.toObject().value(QStringLiteral("error_message")).toString() + QStringLiteral("\r\n");
    if (errors.isEmpty() && o.contains(QStringLiteral("error_message")))
        text += o.value(QStringLiteral("error_message")).toString() + QStringLiteral("\r\n");
    return text;
}

EdoLink EdoLink::of(gismt::GisSession& session)
{
    EdoLink l;
    l.transport = &session.transport();
    l.base = session.hosts().edo;
    l.bearer = session.bearerHeader();
    return l;
}

net::ApiResult EdoLink::request(const QString& method, const QString& p, const QByteArray& body,
                                const QString& contentType, const QStringList& extra) const
{
    net::ApiCall call;
    call.method = method;
    call.url = base + p;
    call.headers = QStringList{bearer} + extra;
    call.body = body;
    call.contentType = contentType;
    call.keepAlive = kEdoKeepAlive;
    return transport->ApiRequest(call);
}

net::ApiResult EdoLink::postSignature(const QString& p, const QByteArray& signature) const
{
    return request(QStringLiteral("POST"), p, signature, QStringLiteral("text/plain"),
                   {QStringLiteral("Content-encoding:base64")});
}

QByteArray detachedSignature(gismt::GisSession& session, const QByteArray& bytes)
{
    QString oneLine = session.signatures().CreateSign(bytes);
    oneLine.remove(QLatin1Char('\r'));
    oneLine.remove(QLatin1Char('\n'));
    return oneLine.toLatin1();
}

bool ensureLiteSellerId(Party& seller, Dialogs& dialogs, const UpdServices& services, IniFile& ini)
{
    if (seller.edoId.trimmed().startsWith(QLatin1String("2LT-")))
        return true;
    if (dialogs.message(
            MessageKind::Warning, {},
            QStringLiteral("Отгрузка возможна только по ЭДО лайт а Вы указали идентификатор другого "
                           "ЭДО\r\nЗаполнить идентификатор продавца данными ЭДО лайт?"),
            Buttons::OkCancel) != Answer::Ok)
        return false;
    const QString id = lookUpEdoId(seller.inn, services, ini, dialogs);
    if (!id.startsWith(QLatin1String("2LT-"))) {
        dialogs.error(
            QStringLiteral("Не удалось получить идентификатор ЭДО\r\nЗаполните его самостоятельно"));
        return false;
    }
    seller.edoId = id;
    return true;
}

bool signOutgoing(gismt::GisSession& session, const QString& id, Dialogs& dialogs)
{
    const EdoLink link = EdoLink::of(session);
    const net::ApiResult content = link.request(QStringLiteral("GET"), path(id.trimmed(), "/content"));
    // The bytes EDO Lite keeps are the ones the signature must cover.
    const QByteArray stored = content.status == 200 ? content.bytes() : QByteArray();
    if (stored.isEmpty()) {
        dialogs.error(QStringLiteral("Не удалось получить документ для подписания"));
        return false;
    }
    const QByteArray signature = detachedSignature(session, stored);
    if (signature.isEmpty()) {
        dialogs.error(QStringLiteral("Не удалось подписать документ. Проверьте ЭЦП."));
        dialogs.error(kSignFailed);
        return false;
    }
    const net::ApiResult r = link.postSignature(path(id.trimmed(), "/signature"), signature);
    if (r.status != 201) {
        dialogs.error(kSignFailed);
        return false;
    }
    dialogs.info(QStringLiteral("Документ отгрузки успешно подписан и отправлен по ЭДО"));
    return true;
}

QString sendUpd(gismt::GisSession& session, const UpdFile& file, bool draft, Dialogs& dialogs, bool* signedOk)
{
    if (signedOk)
        *signedOk = false;
    const EdoLink link = EdoLink::of(session);
    const net::ApiResult r =
        link.request(QStringLiteral("POST"), QStringLiteral("/api/v1/outgoing-documents"),
                     uploadBody(file.fileName, file.bytes), kUploadType);
    if (r.status != 201) {
        dialogs.error(uploadErrorText(r));
        return {};
    }
    const QString id =
        QJsonDocument::fromJson(r.body.toUtf8()).object().value(QStringLiteral("id")).toString();
    if (id.trimmed().isEmpty()) {
        dialogs.error(QStringLiteral("Не удалось загрузить файл информации продавца. Попробуйте позже"));
        return {};
    }
    if (draft) {
        dialogs.info(QStringLiteral("Черновик УПД успешно сохранен в ЭДО лайт"));
        return id;
    }
    const bool ok = signOutgoing(session, id, dialogs);
    if (signedOk)
        *signedOk = ok;
    return id;
}

QString ownEdoId(gismt::GisSession& session)
{
    const QString inn = session.participantInn().trimmed();
    if (inn.isEmpty())
        return {};
    net::ApiCall call;
    call.method = QStringLiteral("GET");
    call.url = session.hosts().gismt + QStringLiteral("/api/v3/true-api/edo/inn/") + net::percentEncode(inn);
    call.headers = {session.bearerHeader()};
    const net::ApiResult r = session.transport().ApiRequest(call);
    const QString id = r.body.trimmed();
    if (r.status != 200 || !id.contains(QLatin1String("2LT-")))
        return {};
    IniFile ini(session.iniPath());
    storeEdoId(ini, inn, id);
    return id;
}

} // namespace edo
