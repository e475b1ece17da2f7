#include "gismt/GisSession.h"

#include "core/Clock.h"
#include "core/SessionSettings.h"
#include "gismt/Endpoints.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "signature/SignatureService.h"
#include "platform/Dialogs.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace gismt {

namespace {
const QString kNoServer = QStringLiteral("Сервер Честного знака не доступен или отсутствует интернет");
constexpr int kTokenHours = 10;
} // namespace

QString tokenDateText(const QDateTime& t)
{
    return t.toString(QStringLiteral("dd.MM.yyyy hh:mm:00"));
}

QDateTime parseTokenDate(const QString& text)
{
    const QString t = text.trimmed();
    for (const QString& f : {QStringLiteral("dd.MM.yyyy hh:mm:ss"), QStringLiteral("dd.MM.yyyy h:mm:ss"),
                             QStringLiteral("dd.MM.yyyy hh:mm"), QStringLiteral("dd.MM.yyyy")}) {
        const QDateTime d = QDateTime::fromString(t, f);
        if (d.isValid())
            return d;
    }
    return {};
}

QByteArray signInBody(const QString& uuid, const QString& signature, const QString& proxyInn)
{
    // Built by hand: the member order is fixed.
    auto str = [](const QString& s) {
        return QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    };
    QByteArray body = "{\"uuid\":" + str(uuid) + ",\"data\":" + str(signature);
    if (!proxyInn.isEmpty())
        body += ",\"inn\":" + str(proxyInn);
    return body + "}";
}

GisSession::GisSession(Network& net, CertificateStore& certificates, Dialogs& dialogs, Clock& clock)
    : m_net(net), m_certificates(certificates), m_dialogs(dialogs), m_clock(clock),
      m_signatures(std::make_unique<SignatureService>(certificates, dialogs, clock, net.paths.iniFile()))
{
}

GisSession::~GisSession() = default;

Transport& GisSession::transport()
{
    return m_net.transport;
}

SecretStore& GisSession::secrets()
{
    return *m_net.secrets;
}

QString GisSession::iniPath() const
{
    return m_net.paths.iniFile();
}

IniFile GisSession::ini() const
{
    return IniFile(iniPath());
}

Hosts GisSession::hosts() const
{
    return Hosts::read(ini());
}

QString GisSession::groupCode(int index)
{
    switch (index) {
    case 1:
        return QStringLiteral("otp");
    case 2:
        return QStringLiteral("ncp");
    default:
        return QStringLiteral("tobacco");
    }
}

QString GisSession::participantInn() const
{
    if (participantInnSource)
        return participantInnSource();
    return OwnerSettings(ini()).inn().trimmed();
}

QString GisSession::productGroup() const
{
    if (productGroupSource)
        return productGroupSource();
    return groupCode(CrptSettings(ini()).productGroup());
}

bool GisSession::tokenDue() const
{
    return !m_expiry.isValid() || m_expiry <= m_clock.now();
}

QString GisSession::bearerHeader() const
{
    return QStringLiteral("Authorization: Bearer ") + m_token;
}

void GisSession::holdToken(const QString& token, bool store)
{
    const bool had = haveToken();
    m_token = token.trimmed();
    // Expiry is kept to the minute, as it is stored.
    QDateTime expiry = m_clock.now().addSecs(kTokenHours * 3600);
    expiry.setTime(QTime(expiry.time().hour(), expiry.time().minute()));
    m_expiry = expiry;
    if (store) {
        secrets().write(kAccessTokenSecret, m_token);
        CrptSettings cfg(ini());
        cfg.setTokenDate(tokenDateText(m_expiry));
        cfg.removeToken(); // never kept in the clear
    }
    if (tokenChanged && had != haveToken())
        tokenChanged(haveToken());
}

void GisSession::forgetToken()
{
    const bool had = haveToken();
    m_token.clear();
    m_expiry = {};
    secrets().remove(kAccessTokenSecret);
    CrptSettings cfg(ini());
    cfg.removeToken();
    cfg.removeTokenDate();
    if (tokenChanged && had)
        tokenChanged(false);
}

bool GisSession::restoreStoredToken()
{
    const QDateTime date = parseTokenDate(CrptSettings(ini()).tokenDate());
    if (!date.isValid() || date <= m_clock.now())
        return false;
    const QString token = secrets().read(kAccessTokenSecret);
    if (token.isEmpty())
        return false;
    const bool had = haveToken();
    m_token = token;
    m_expiry = date;
    if (tokenChanged && !had)
        tokenChanged(true);
    return true;
}

GisSession::Challenge GisSession::requestChallenge(const QString& path, int keepAlive)
{
    Challenge c;
    ApiCall call;
    call.url = hosts().gismt + path;
    call.keepAlive = keepAlive;
    call.log = LogWhen::WhenFileExists;
    call.layout = LogLayout::BodyAfterHeaders;
    c.answer = transport().ApiRequest(call);
    if (c.answer.status == 200) {
        const QJsonObject o = QJsonDocument::fromJson(c.answer.body.toUtf8()).object();
        c.uuid = o.value(QStringLiteral("uuid")).toString();
        c.data = o.value(QStringLiteral("data")).toString();
    }
    return c;
}

GisSession::SignIn GisSession::GetTokenCRPT()
{
    m_lastError.clear();
    m_proxyInn = CrptSettings(ini()).proxyInn().trimmed();
    const Challenge challenge = requestChallenge(endpoint::kAuthKey, kKeepAliveShort);
    if (!challenge.answer.answered()) {
        m_dialogs.error(kNoServer);
        return SignIn::NoAnswer;
    }
    ApiResult answer = challenge.answer;
    if (challenge.ok()) {
        const QString signature = m_signatures->CreateSignTached(challenge.data.toUtf8(), true);
        if (signature.isEmpty()) {
            m_lastError = m_signatures->lastError();
            return SignIn::SigningFailed;
        }
        ApiCall call;
        call.method = QStringLiteral("POST");
        call.url = hosts().gismt + endpoint::kSimpleSignIn;
        call.body = signInBody(challenge.uuid, signature, m_proxyInn);
        call.keepAlive = kKeepAliveShort;
        call.log = LogWhen::WhenFileExists;
        call.layout = LogLayout::BodyAfterHeaders;
        answer = transport().ApiRequest(call);
        if (!answer.answered()) {
            m_dialogs.error(kNoServer);
            return SignIn::NoAnswer;
        }
        if (answer.status == 200) {
            const QString token =
                QJsonDocument::fromJson(answer.body.toUtf8()).object().value(QStringLiteral("token")).toString().trimmed();
            if (!token.isEmpty()) {
                holdToken(token);
                return SignIn::Signed;
            }
        }
    }
    // Refused: the stored token goes, the one in memory stays until it is due.
    const QString description =
        QJsonDocument::fromJson(answer.body.toUtf8()).object().value(QStringLiteral("description")).toString();
    if (answer.status == 400 && description.contains(QStringLiteral("Организация не зарегистрирована")))
        m_lastError = QStringLiteral("(400) Организация не зарегистрирована в ГИС МТ");
    secrets().remove(kAccessTokenSecret);
    CrptSettings cfg(ini());
    cfg.setToken(QString());
    cfg.setTokenDate(QString());
    return SignIn::Refused;
}

bool GisSession::activate()
{
    if (restoreStoredToken())
        return true;
    forgetToken();
    if (!CrptSettings(ini()).thumbprint().trimmed().isEmpty()) {
        if (GetTokenCRPT() == SignIn::SigningFailed)
            CrptSettings(ini()).setThumbprint(QString());
    }
    if (!haveToken())
        forgetToken();
    return haveToken();
}

bool GisSession::timerTick()
{
    if (!tokenDue())
        return haveToken();
    if (CrptSettings(ini()).thumbprint().trimmed().isEmpty()) {
        forgetToken();
        return false;
    }
    const bool prompts = m_signatures->promptsAllowed();
    m_signatures->setPromptsAllowed(false);
    GetTokenCRPT();
    m_signatures->setPromptsAllowed(prompts);
    if (!haveToken())
        forgetToken();
    return haveToken();
}

bool GisSession::ensureToken(QString* error)
{
    if (haveToken() && !tokenDue())
        return true;
    if (restoreStoredToken())
        return true;
    if (CrptSettings(ini()).thumbprint().trimmed().isEmpty()) {
        *error = QStringLiteral("Обмен с ГИС МТ не настроен: нет сохраненного сертификата. "
                                "Настройте обмен в окне \"Честный знак\".");
        return false;
    }
    const SignIn r = GetTokenCRPT();
    if (r == SignIn::Signed)
        return true;
    switch (r) {
    case SignIn::NoAnswer:
        *error = kNoServer;
        break;
    case SignIn::SigningFailed:
        *error = m_lastError.isEmpty() ? QStringLiteral("Не удалось создать прикрепленную подпись. Проверьте ЭЦП")
                                       : m_lastError;
        break;
    default:
        *error = m_lastError.isEmpty() ? QStringLiteral("ГИС МТ отказала во входе") : m_lastError;
    }
    return false;
}

QString GisSession::suzToken(const QString& inn)
{
    return inn.isEmpty() ? QString() : secrets().read(suzTokenSecret(inn));
}

void GisSession::storeSuzToken(const QString& inn, const QString& token)
{
    if (inn.isEmpty())
        return;
    if (token.isEmpty())
        secrets().remove(suzTokenSecret(inn));
    else
        secrets().write(suzTokenSecret(inn), token);
    ParticipantSettings cfg(ini(), inn);
    cfg.removeSuzToken();
    cfg.setSuzTokenDate(tokenDateText(m_clock.now().addSecs(kTokenHours * 3600)));
}

} // namespace gismt
