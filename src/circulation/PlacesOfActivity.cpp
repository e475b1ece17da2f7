/*
 * Reads the places of activity from SUZ and checks that the SUZ client is ready. requestPlaces
 * builds the /api/v3/mod query from the client's omsId and the group's code. It passes the status
 * and body to readPlaces, which returns a message on failure, NoneRegistered when the list is
 * empty, or Found with the places of the matching group number. checkSuzReady checks the INN, then
 * fills the connection id and then the token, loading and checking the client only when a value is
 * missing.
 */
#include "circulation/PlacesOfActivity.h"

#include "codes/CodeRules.h"
#include "gismt/GisSession.h"
#include "net/HttpTexts.h"
#include "net/Transport.h"
#include "platform/Dialogs.h"
#include "suz/SuzClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace circulation {

namespace {

const QString kNoServer = QStringLiteral("Сервер честного знака не отвечает или отсутствует интернет");
const QString kNoToken = QStringLiteral("Не удалось получить динамический токен. Попробуйте позже");

// Takes the named member of an object error, or the value itself as text.
QString errorOf(const QJsonValue& v, const QString& member)
{
    return v.isObject() ? v.toObject().value(member).toString() : v.toString();
}

} // namespace

// Maps a group index to the groupId to match: 1 gives 12, 2 gives 16, and any other index, 0
// included, gives 3.
int placeGroupNumber(int groupIndex)
{
    switch (groupIndex) {
    case 1:
        return 12;
    case 2:
        return 16;
    default:
        return 3;
    }
}

Places readPlaces(int status, const QString& body, int groupNumber)
{
    Places out;
    // A status of 0 is taken to mean no server answered.
    if (status == 0) {
        out.message = kNoServer;
        return out;
    }
    // The body is parsed before the status check because error answers list globalErrors and
    // fieldErrors.
    const QJsonObject o = QJsonDocument::fromJson(body.toUtf8()).object();
    if (status != 200) {
        QString text = QStringLiteral("Ошибка (") + QString::number(status) +
                       QStringLiteral(") при выполнении запроса: \r\n");
        for (const QJsonValue& e : o.value(QStringLiteral("globalErrors")).toArray())
            text += errorOf(e, QStringLiteral("error")) + QStringLiteral("\r\n");
        for (const QJsonValue& e : o.value(QStringLiteral("fieldErrors")).toArray())
            text += errorOf(e, QStringLiteral("fieldError")) + QStringLiteral("\r\n");
        out.message = text;
        return out;
    }
    const QJsonArray all = o.value(QStringLiteral("manufactureInfo")).toArray();
    if (all.isEmpty()) {
        out.outcome = Places::NoneRegistered;
        out.message = kPlacesNotFound;
        return out;
    }
    // Found is set even if no entry matches the group, so places may be empty.
    out.outcome = Places::Found;
    for (const QJsonValue& v : all) {
        const QJsonObject p = v.toObject();
        const QJsonValue group = p.value(QStringLiteral("groupId"));
        // groupId may be a string or a number: "12" gives 12. A missing groupId gives -1, which
        // matches none of 3, 12 or 16.
        const int number = group.isString() ? group.toString().toInt() : group.toInt(-1);
        if (number != groupNumber)
            continue;
        out.places.append({p.value(QStringLiteral("fiasId")).toString(),
                           p.value(QStringLiteral("address")).toString(),
                           p.value(QStringLiteral("kpp")).toString()});
    }
    return out;
}

Places requestPlaces(suz::SuzClient& client, int groupIndex)
{
    gismt::GisSession& session = client.session();
    net::ApiCall c;
    c.url = session.hosts().suz + QStringLiteral("/api/v3/mod?omsId=") + net::percentEncode(client.omsId) +
            QStringLiteral("&productGroup=") + net::percentEncode(gismt::GisSession::groupCode(groupIndex));
    const net::ApiResult r = client.send(c);
    Places out = readPlaces(r.status, r.body, placeGroupNumber(groupIndex));
    // Replaces readPlaces' text with a transport-specific no-answer text.
    if (!r.answered())
        out.message = net::noAnswerText(r, kNoServer);
    return out;
}

Readiness checkSuzReady(suz::SuzClient& client, const QString& participantInn, Dialogs& dialogs,
                        const std::function<void()>& openSuzSettings)
{
    Readiness out;
    const QString inn = participantInn.trimmed();
    if (inn.size() != 10 && inn.size() != 12) {
        out.state = SuzReadiness::BadInn;
        out.message = QStringLiteral("Необходимо ввести корректный ИНН участника");
        return out;
    }
    if (!codes::checkInn(inn)) {
        out.state = SuzReadiness::BadInn;
        out.message = QStringLiteral("Введен некорректный ИНН участника");
        return out;
    }
    // The saved settings are loaded only when the connection id is blank.
    if (client.connectionId.trimmed().isEmpty())
        client.load();
    if (client.connectionId.trimmed().isEmpty()) {
        out.state = SuzReadiness::NoConnection;
        // The settings open only on Ok, and only when a callback was given.
        if (dialogs.message(MessageKind::Warning, {}, kFillSuzQuestion, Buttons::OkCancel) == Answer::Ok &&
            openSuzSettings)
            openSuzSettings();
        return out;
    }
    // Runs the check when the token is missing or omsId is blank. Only a token still missing
    // afterwards is reported, and omsId is not checked again.
    if (!client.haveClientToken() || client.omsId.trimmed().isEmpty())
        client.check();
    if (!client.haveClientToken()) {
        out.state = SuzReadiness::NoToken;
        dialogs.error(kNoToken);
    }
    return out;
}

} // namespace circulation
