// Sign-in to GIS MT and the order station: a challenge (uuid + random data), then the data
// signed with an attached signature. The signature must verify against the trusted
// certificates and carry exactly the data of a challenge this stand issued; the signer's
// organisation must be a registered participant.
//
// Participants come from participants.json in the data folder and from /control/participant:
// {"inn": "7700000000", "name": "...", "registered": true, "mchdUser": false,
//  "organisations": [{"inn": "...", "fullName": "..."}], "connections": ["<SUZ connection id>"]}
#include "Stand.h"

#include "CmsVerifier.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <openssl/rand.h>

#include <map>
#include <set>

namespace {

struct Participant
{
    std::string inn;
    bool registered = true;
    bool mchdUser = false;
    QJsonArray organisations; // [{inn, fullName}]
    std::set<std::string> connections;
};

struct AuthState
{
    std::map<std::string, std::string> challenges; // uuid -> data, issued so far
    std::map<std::string, Participant> participants;
};

AuthState& state()
{
    static AuthState s;
    return s;
}

Participant participantFrom(const QJsonObject& o)
{
    Participant p;
    p.inn = o.value(QStringLiteral("inn")).toString().toStdString();
    p.registered = o.value(QStringLiteral("registered")).toBool(true);
    p.mchdUser = o.value(QStringLiteral("mchdUser")).toBool(false);
    p.organisations = o.value(QStringLiteral("organisations")).toArray();
    for (const QJsonValue& c : o.value(QStringLiteral("connections")).toArray())
        p.connections.insert(c.toString().toStdString());
    return p;
}

void loadParticipants(Stand& stand)
{
    bool found = false;
    const QByteArray text = readDataFile(stand, "participants.json", &found);
    if (!found)
        return;
    for (const QJsonValue& v : QJsonDocument::fromJson(text).array()) {
        const Participant p = participantFrom(v.toObject());
        if (!p.inn.empty())
            state().participants[p.inn] = p;
    }
}

void refuse(httplib::Response& res, const QString& text, int status = 400)
{
    replyJson(res,
              QJsonObject{{QStringLiteral("code"), status},
                          {QStringLiteral("error_message"), text},
                          {QStringLiteral("description"), text}},
              status);
}

void issueChallenge(Stand& stand, httplib::Response& res)
{
    unsigned char raw[24];
    RAND_bytes(raw, sizeof raw);
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Letters and digits only, as GIS MT sends them.
    const QString data =
        QString::fromLatin1(QByteArray(reinterpret_cast<char*>(raw), sizeof raw).toHex().toUpper());
    {
        std::lock_guard<std::mutex> g(stand.lock());
        state().challenges[uuid.toStdString()] = data.toStdString();
    }
    replyJson(res, QJsonObject{{QStringLiteral("uuid"), uuid}, {QStringLiteral("data"), data}});
}

// Checks a sign-in body; on success returns the participant INN the token is for (the
// organisation chosen under a power of attorney when "inn" is given), else answers the refusal.
std::string checkSignIn(Stand& stand, const httplib::Request& req, httplib::Response& res, bool allowInn)
{
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
    const std::string uuid = body.value(QStringLiteral("uuid")).toString().toStdString();
    const std::string signature = body.value(QStringLiteral("data")).toString().toStdString();
    std::string challenge;
    {
        std::lock_guard<std::mutex> g(stand.lock());
        auto it = state().challenges.find(uuid);
        // A challenge stays valid: the setup signs in again with it for an organisation
        // chosen under a power of attorney.
        if (it != state().challenges.end())
            challenge = it->second;
    }
    if (uuid.empty() || signature.empty() || challenge.empty()) {
        refuse(res, QStringLiteral("Неверный запрос: неизвестный uuid"));
        return {};
    }
    const CmsResult r = stand.verifier().verifyBase64(signature, nullptr);
    if (!r.ok) {
        if (r.badSignature)
            refuse(res, QStringLiteral("Ошибка при проверке подписи"));
        else
            refuse(res, QStringLiteral("Ошибка при проверке подписи: удостоверяющий центр, выпустивший "
                                       "сертификат, не находится в списке аккредитованных"));
        return {};
    }
    if (r.content != challenge) {
        refuse(res, QStringLiteral("Ошибка при проверке подписи: подписаны не те данные"));
        return {};
    }
    Participant p;
    {
        std::lock_guard<std::mutex> g(stand.lock());
        auto it = state().participants.find(r.signerInn);
        if (it == state().participants.end() || !it->second.registered) {
            refuse(res, QStringLiteral("Организация не зарегистрирована"));
            return {};
        }
        p = it->second;
    }
    const std::string inn = body.value(QStringLiteral("inn")).toString().toStdString();
    if (!inn.empty()) {
        bool allowed = false;
        for (const QJsonValue& o : p.organisations)
            allowed |= o.toObject().value(QStringLiteral("inn")).toString().toStdString() == inn;
        if (!allowInn || !allowed) {
            refuse(res, QStringLiteral("Нет действующей доверенности от организации с ИНН ") +
                            QString::fromStdString(inn));
            return {};
        }
        return inn;
    }
    return p.inn;
}

} // namespace

void registerAuth(Stand& stand)
{
    loadParticipants(stand);
    auto& srv = stand.server();

    srv.Post("/control/participant", [&stand](const httplib::Request& req, httplib::Response& res) {
        const Participant p =
            participantFrom(QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object());
        if (p.inn.empty()) {
            refuse(res, QStringLiteral("inn is required"));
            return;
        }
        std::lock_guard<std::mutex> g(stand.lock());
        state().participants[p.inn] = p;
        replyJson(res, QJsonObject{{QStringLiteral("ok"), true}});
    });
    // A token without the signing round, for tests of the services behind the sign-in.
    srv.Post("/control/token", [&stand](const httplib::Request& req, httplib::Response& res) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        const std::string kind =
            o.value(QStringLiteral("kind")).toString(QStringLiteral("gismt")).toStdString();
        const std::string token =
            stand.issueToken(o.value(QStringLiteral("inn")).toString().toStdString(), kind);
        replyJson(res, QJsonObject{{QStringLiteral("token"), QString::fromStdString(token)}});
    });

    srv.Get("/gismt/api/v3/true-api/auth/key",
            [&stand](const httplib::Request&, httplib::Response& res) { issueChallenge(stand, res); });
    srv.Get("/gismt/api/v3/auth/cert/key",
            [&stand](const httplib::Request&, httplib::Response& res) { issueChallenge(stand, res); });

    srv.Post("/gismt/api/v3/true-api/auth/simpleSignIn",
             [&stand](const httplib::Request& req, httplib::Response& res) {
                 const std::string inn = checkSignIn(stand, req, res, true);
                 if (!inn.empty())
                     replyJson(res, QJsonObject{{QStringLiteral("token"),
                                                 QString::fromStdString(stand.issueToken(inn, "gismt"))}});
             });

    // The order station's client token for a connection the participant created.
    srv.Post(R"(/gismt/api/v3/true-api/auth/simpleSignIn/([^/]+))",
             [&stand](const httplib::Request& req, httplib::Response& res) {
                 const std::string connection = req.matches[1];
                 const std::string inn = checkSignIn(stand, req, res, true);
                 if (inn.empty())
                     return;
                 bool known = false;
                 {
                     std::lock_guard<std::mutex> g(stand.lock());
                     for (const auto& [_, p] : state().participants)
                         known |= p.connections.count(connection) > 0;
                 }
                 if (!known) {
                     refuse(res, QStringLiteral("Соединение ") + QString::fromStdString(connection) +
                                     QStringLiteral(" не найдено"));
                     return;
                 }
                 replyJson(res, QJsonObject{{QStringLiteral("token"),
                                             QString::fromStdString(stand.issueToken(inn, "suz"))}});
             });

    // The setup sign-in: answers the token, and for a user under powers of attorney also
    // mchdUser and the organisations they may work for.
    srv.Post("/gismt/api/v3/auth/cert/", [&stand](const httplib::Request& req, httplib::Response& res) {
        const std::string inn = checkSignIn(stand, req, res, false);
        if (inn.empty())
            return;
        Participant p;
        {
            std::lock_guard<std::mutex> g(stand.lock());
            p = state().participants[inn];
        }
        QJsonObject o{{QStringLiteral("token"), QString::fromStdString(stand.issueToken(inn, "gismt"))}};
        if (p.mchdUser) {
            o.insert(QStringLiteral("mchdUser"), true);
            o.insert(QStringLiteral("organisations"), p.organisations);
        }
        replyJson(res, o);
    });
}
