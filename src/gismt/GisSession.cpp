/*
 * Signs in to GIS MT and keeps the resulting access token for the whole run. A sign-in fetches a
 * challenge (uuid and data), has SignatureService sign the data, posts signInBody to an exchange
 * path and reads the token from a 200 answer. holdToken keeps the token in memory with a 10-hour
 * expiry and can store it: the secret goes to the secret store and the date to the INI file.
 * activate, timerTick and ensureToken decide between restoring that stored token and a silent
 * GetTokenCRPT, and authorizedRequest signs in again once after a 401. tokenChanged fires only
 * when a token appears or goes, not on every renewal.
 */
#include "gismt/GisSession.h"

#include "core/Clock.h"
#include "core/SessionSettings.h"
#include "gismt/Endpoints.h"
#include "net/HttpTexts.h"
#include "net/Network.h"
#include "net/SecretStore.h"
#include "platform/Dialogs.h"
#include "signature/CertificateList.h"
#include "signature/SignatureService.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace gismt {

namespace {
// GetTokenCRPT and ensureToken show this unquoted form; setUpExchange uses the quoted one below.
const QString kNoServer = QStringLiteral("Сервер Честного знака не доступен или отсутствует интернет");
const QString kNoServerQuoted =
    QStringLiteral("Сервер \"Честного знака\" не доступен или отсутствует интернет");
// Matched as a substring of the answer's description in the silent sign-in, the setup and the SUZ
// sign-in.
const QString kUnregistered = QStringLiteral("Организация не зарегистрирована");
// Lifetime both for the access token expiry and for the SUZ token date written by storeSuzToken.
constexpr int kTokenHours = 10;

// A body that is not a JSON object gives an empty object, so later lookups yield empty strings or
// false instead of failing.
QJsonObject answerObject(const ApiResult& answer)
{
    return QJsonDocument::fromJson(answer.body.toUtf8()).object();
}

// The token member of a sign-in answer with status 200.
QString tokenOf(const ApiResult& answer)
{
    // Any status other than 200 gives an empty token, and callers treat an empty token as a
    // refusal.
    return answer.status == 200 ? answerObject(answer).value(QStringLiteral("token")).toString() : QString();
}

// The lines offered to a user with powers of attorney: "<full name> ИНН <inn>".
QStringList organisationLines(const QJsonArray& organisations)
{
    QStringList lines;
    for (const QJsonValue& v : organisations) {
        const QJsonObject org = v.toObject();
        QString inn = org.value(QStringLiteral("inn")).toString();
        // The inn may come as a JSON number; going through qint64 prints it whole, e.g. 1234567890
        // instead of the default "1.23457e+09" of a double.
        if (inn.isEmpty() && org.value(QStringLiteral("inn")).isDouble())
            inn = QString::number(qint64(org.value(QStringLiteral("inn")).toDouble()));
        lines << org.value(QStringLiteral("fullName")).toString() + QStringLiteral(" ИНН ") + inn;
    }
    return lines;
}

// The refusal of the setup: the known reasons go to the error line, anything else to a box.
void readSetupRefusal(const ApiResult& answer, QString* error, QString* message)
{
    const QJsonObject o = answerObject(answer);
    // description is preferred; error_message is read only when description is empty after
    // trimming.
    QString text = o.value(QStringLiteral("description")).toString().trimmed();
    if (text.isEmpty())
        text = o.value(QStringLiteral("error_message")).toString().trimmed();
    const QString unaccredited = QStringLiteral("не находится в списке аккредитованных");
    // Order matters: a text naming both a signature check error and the unaccredited centre falls
    // through to the third branch. Unknown text goes to the message box, or the raw body when no
    // text was found.
    if (text.contains(kUnregistered))
        *error = QStringLiteral("Ошибка: (400) Организация не зарегистрирована в ГИС МТ");
    else if (text.contains(QStringLiteral("Ошибка при проверке подписи")) && !text.contains(unaccredited))
        *error = QStringLiteral("Ошибка: (400) Ошибка при проверке подписи. Возможно сертификат отозван!");
    else if (text.contains(unaccredited))
        *error =
            QStringLiteral("Ошибка: (400) Ошибка при проверке подписи. Удостоверяющий центр, выпустивший "
                           "сертификат не находится в списке аккредитованных");
    else
        *message = text.isEmpty() ? answer.body : text;
}
} // namespace

QString tokenDateText(const QDateTime& t)
{
    // Seconds are always written as 00, so a moment at 14:37:52 is stored as 14:37:00.
    return t.toString(QStringLiteral("dd.MM.yyyy hh:mm:00"));
}

QDateTime parseTokenDate(const QString& text)
{
    const QString t = text.trimmed();
    // Forms are tried in turn and the first valid result wins, so a text with or without seconds,
    // or with the date alone, is accepted; empty or unreadable text gives an invalid value.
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
        // The string is wrapped in a one-element JSON array and the brackets are cut off, which
        // leaves it quoted and escaped: a"b becomes "a\"b".
        return QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    };
    QByteArray body = "{\"uuid\":" + str(uuid) + ",\"data\":" + str(signature);
    // An empty proxy INN leaves the inn member out entirely rather than sending it empty.
    if (!proxyInn.isEmpty())
        body += ",\"inn\":" + str(proxyInn);
    return body + "}";
}

// The session owns the SignatureService; it shares the same certificate store, dialogs and clock,
// and reads the same INI path.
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
    // A fresh IniFile is read at every call, so a changed endpoint base applies to the next
    // request.
    return Hosts::read(ini());
}

QString GisSession::groupCode(int index)
{
    // Index 0 and any index not listed map to tobacco.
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
    // A source set by the main window takes precedence; otherwise the INI value is read anew at
    // each call.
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
    // An invalid expiry counts as due, and so does an expiry equal to now.
    return !m_expiry.isValid() || m_expiry <= m_clock.now();
}

QString GisSession::bearerHeader() const
{
    return QStringLiteral("Authorization: Bearer ") + m_token;
}

void GisSession::holdToken(const QString& token, bool store)
{
    // Remembering whether a token was held lets tokenChanged fire only when presence changes, not
    // on a renewal.
    const bool had = haveToken();
    m_token = token.trimmed();
    // Expiry is kept to the minute, as it is stored.
    QDateTime expiry = m_clock.now().addSecs(kTokenHours * 3600);
    // Drops seconds and milliseconds: signed at 09:15:42 gives an expiry of 19:15:00, matching
    // what tokenDateText stores.
    expiry.setTime(QTime(expiry.time().hour(), expiry.time().minute()));
    m_expiry = expiry;
    // With store false nothing is written, and any stored token and date stay as they were.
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
    // The stored secret and both INI keys are removed even when nothing was held; the notification
    // fires only if a token was.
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
    // Both a future date and a non-empty secret are required; on either failure the token in
    // memory is left untouched.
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

// uuid and data are read only from a 200 answer, so any other status leaves them empty and ok()
// false. The silent flows pass kKeepAliveShort, the setup kConnectionClose.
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

ApiResult GisSession::exchangeSignature(const QString& path, const Challenge& challenge,
                                        const QString& signature, const QString& proxyInn)
{
    ApiCall call;
    call.method = QStringLiteral("POST");
    call.url = hosts().gismt + path;
    // The same challenge can be exchanged twice: setUpExchange reuses it with a proxy INN at the
    // simple sign-in.
    call.body = signInBody(challenge.uuid, signature, proxyInn);
    call.keepAlive = kKeepAliveShort;
    call.log = LogWhen::WhenFileExists;
    call.layout = LogLayout::BodyAfterHeaders;
    return transport().ApiRequest(call);
}

GisSession::SignIn GisSession::GetTokenCRPT()
{
    // lastError is cleared first, so after a refusal it holds either the unregistered text or
    // nothing.
    m_lastError.clear();
    // The proxy INN is re-read from the INI file on every silent sign-in and replaces whatever was
    // held.
    m_proxyInn = CrptSettings(ini()).proxyInn().trimmed();
    const Challenge challenge = requestChallenge(endpoint::kAuthKey, kKeepAliveShort);
    if (!challenge.answer.answered()) {
        m_lastError = challenge.answer.failure;
        m_dialogs.error(net::noAnswerText(challenge.answer, kNoServer));
        return SignIn::NoAnswer;
    }
    ApiResult answer = challenge.answer;
    // A non-200 challenge, or one without a uuid, skips signing and falls through to the refusal
    // handling with the challenge answer.
    if (challenge.ok()) {
        const QString signature = m_signatures->CreateSignTached(challenge.data.toUtf8(), true);
        // A signing failure returns before the refusal handling, so the stored token and its date
        // survive.
        if (signature.isEmpty()) {
            m_lastError = m_signatures->lastError();
            return SignIn::SigningFailed;
        }
        answer = exchangeSignature(endpoint::kSimpleSignIn, challenge, signature, m_proxyInn);
        if (!answer.answered()) {
            m_lastError = answer.failure;
            m_dialogs.error(net::noAnswerText(answer, kNoServer));
            return SignIn::NoAnswer;
        }
        const QString token = tokenOf(answer).trimmed();
        if (!token.isEmpty()) {
            holdToken(token);
            return SignIn::Signed;
        }
    }
    // Refused: the stored token goes, the one in memory stays until it is due.
    const QString description = answerObject(answer).value(QStringLiteral("description")).toString();
    if (answer.status == 400 && description.contains(kUnregistered))
        m_lastError = QStringLiteral("(400) Организация не зарегистрирована в ГИС МТ");
    // The stored sign-in is emptied, but m_token and m_expiry are not touched, so the token in
    // memory keeps working until it is due.
    secrets().remove(kAccessTokenSecret);
    CrptSettings cfg(ini());
    cfg.setToken(QString());
    cfg.setTokenDate(QString());
    return SignIn::Refused;
}

GisSession::Setup GisSession::setUpExchange(const SetupChoices& choices)
{
    using Outcome = Setup::Outcome;
    Setup out;
    // The busy callback is optional; it is switched off around each user prompt and back on
    // afterwards.
    auto busy = [&choices](bool on) {
        if (choices.busy)
            choices.busy(on);
    };
    busy(true);
    const Challenge challenge = requestChallenge(endpoint::kCertKey, kConnectionClose);
    // The outcome stays NoChallenge here: an answered error reports status and HTTP text, while no
    // answer is told apart by the library check.
    if (!challenge.ok()) {
        const int status = challenge.answer.status;
        if (challenge.answer.answered())
            out.error = QStringLiteral("Ошибка (") + QString::number(status) +
                        QStringLiteral(") при запросе к \"Честному знаку\" ") + HttpStatusMessage(status);
        else if (CheckDll())
            out.error = kNoServerQuoted;
        else
            out.error =
                QStringLiteral("Для дальнейшей работы необходимы библиотеки libeay32.dll и ssleay32.dll");
        return out;
    }

    QString signature;
    if (!choices.thumbprint.isEmpty()) {
        signature = m_signatures->CreateSignTached(challenge.data.toUtf8(), false);
        if (signature.isEmpty()) {
            out.outcome = Outcome::SigningFailed;
            // No message box when the certificate was not found.
            if (m_signatures->lastOutcome() != SignatureService::Outcome::NotFound)
                out.message = QStringLiteral("Не удалось создать прикрепленную подпись. Проверьте ЭЦП");
            return out;
        }
    } else {
        // Without a manualSignature callback the signature is empty and is still posted, which the
        // service then refuses.
        busy(false);
        signature =
            choices.manualSignature ? choices.manualSignature(challenge.uuid, challenge.data) : QString();
        busy(true);
    }

    ApiResult answer = exchangeSignature(endpoint::kCertSignIn, challenge, signature, {});
    if (!answer.answered()) {
        out.outcome = Outcome::NoAnswer;
        out.error = kNoServerQuoted;
        return out;
    }
    if (answer.status == 200) {
        const QJsonObject o = answerObject(answer);
        QString proxyInn;
        // For a user with powers of attorney the current proxy INN is offered as the default; with
        // organisations listed, the choice replaces it, and without a chooser it becomes empty.
        if (o.value(QStringLiteral("mchdUser")).toBool()) {
            proxyInn = m_proxyInn;
            const QJsonArray orgs = o.value(QStringLiteral("organisations")).toArray();
            if (!orgs.isEmpty()) {
                busy(false);
                proxyInn = choices.chooseOrganisation
                               ? choices.chooseOrganisation(organisationLines(orgs), proxyInn)
                               : QString();
                busy(true);
            }
            // A chosen organisation means a second exchange at the simple sign-in, and the token
            // is then read from that second answer.
            if (!proxyInn.isEmpty())
                answer = exchangeSignature(endpoint::kSimpleSignIn, challenge, signature, proxyInn);
        }
        // Kept in memory even when no token follows.
        m_proxyInn = proxyInn;
        const QString token = tokenOf(answer).trimmed();
        if (!token.isEmpty()) {
            holdToken(token);
            CrptSettings crpt(ini());
            crpt.setThumbprint(choices.thumbprint);
            crpt.setProxyInn(proxyInn);
            if (productGroupIndexSource)
                crpt.setProductGroup(productGroupIndexSource());
            out.outcome = Outcome::Signed;
            out.proxyInn = proxyInn;
            if (!proxyInn.isEmpty()) {
                out.inn = proxyInn;
                out.name = choices.companyLookup ? choices.companyLookup(out.inn) : QString();
            } else {
                out.inn = choices.certificateInn;
                // A 12-character INN starting with "00" is cut to ten digits: "001234567890"
                // becomes "1234567890".
                if (out.inn.size() == 12 && out.inn.startsWith(QLatin1String("00")))
                    out.inn = out.inn.mid(2);
                out.name = certificateOwnerName(choices.certificateText);
            }
            out.person = choices.certificatePerson;
            OwnerSettings owner(ini());
            owner.setInn(out.inn);
            owner.setUser(out.name);
            owner.setPerson(out.person);
            // Participant settings are keyed by INN, so they are written only when one is known.
            if (!out.inn.isEmpty())
                ParticipantSettings(ini(), out.inn).setPerson(out.person);
            return out;
        }
    }

    // Unlike the silent refusal, this also forgets the certificate and the proxy INN, which stops
    // silent renewal; the token in memory stays.
    out.outcome = Outcome::Refused;
    readSetupRefusal(answer, &out.error, &out.message);
    secrets().remove(kAccessTokenSecret);
    CrptSettings crpt(ini());
    crpt.setThumbprint(QString());
    crpt.setToken(QString());
    crpt.setTokenDate(QString());
    crpt.setProxyInn(QString());
    return out;
}

GisSession::SuzSignIn GisSession::requestSuzClientToken(const QString& connectionId, const QString& proxyInn)
{
    SuzSignIn out;
    const Challenge challenge = requestChallenge(endpoint::kAuthKey, kKeepAliveShort);
    // No answer to the challenge returns both token and error empty.
    if (!challenge.answer.answered())
        return out;
    if (challenge.answer.status != 200) {
        out.error = challenge.answer.body;
        return out;
    }
    const QString signature = m_signatures->CreateSignTached(challenge.data.toUtf8(), false);
    const ApiResult r = exchangeSignature(endpoint::suzSignIn(connectionId), challenge, signature, proxyInn);
    if (!r.answered()) {
        out.error = QStringLiteral("Станция управления заказами (СУЗ) не доступна или отсутствует интернет");
        return out;
    }
    if (r.status == 200) {
        out.token = tokenOf(r);
        return out;
    }
    // Only a 400 gives a reason; other statuses return an empty token with an empty error.
    if (r.status == 400) {
        const QJsonObject o = answerObject(r);
        const QString description = o.value(QStringLiteral("description")).toString();
        if (description.contains(kUnregistered))
            out.error = QStringLiteral("Ошибка (400) Организация не зарегистрирована в ГИС МТ");
        else
            out.error =
                proxyInn.isEmpty() ? o.value(QStringLiteral("error_message")).toString() : description;
    }
    return out;
}

bool GisSession::activate()
{
    if (restoreStoredToken())
        return true;
    // Clears any stale stored token before trying a silent sign-in.
    forgetToken();
    if (!CrptSettings(ini()).thumbprint().trimmed().isEmpty()) {
        // A signing failure forgets the certificate, so neither the timer nor later activations
        // retry with it.
        if (GetTokenCRPT() == SignIn::SigningFailed)
            CrptSettings(ini()).setThumbprint(QString());
    }
    // After a failed attempt, clears whatever a refusal left in memory and in storage.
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
    // Prompts are switched off only for this silent attempt and restored afterwards, whatever the
    // outcome.
    m_signatures->setPromptsAllowed(false);
    GetTokenCRPT();
    m_signatures->setPromptsAllowed(prompts);
    // A refusal leaves the old token in memory, so this returns true until that token is due.
    if (!haveToken())
        forgetToken();
    return haveToken();
}

// Tries the token in memory, then the stored one, then a silent sign-in. error is written without
// a null check on every false return.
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
        *error = m_lastError.isEmpty() ? kNoServer : m_lastError;
        break;
    case SignIn::SigningFailed:
        *error = m_lastError.isEmpty()
                     ? QStringLiteral("Не удалось создать прикрепленную подпись. Проверьте ЭЦП")
                     : m_lastError;
        break;
    default:
        *error = m_lastError.isEmpty() ? QStringLiteral("ГИС МТ отказала во входе") : m_lastError;
    }
    return false;
}

QString GisSession::suzToken(const QString& inn)
{
    // An empty INN returns empty without reading the store.
    return inn.isEmpty() ? QString() : secrets().read(suzTokenSecret(inn));
}

void GisSession::storeSuzToken(const QString& inn, const QString& token)
{
    // An empty INN writes nothing; an empty token deletes the secret but still writes a new date.
    if (inn.isEmpty())
        return;
    if (token.isEmpty())
        secrets().remove(suzTokenSecret(inn));
    else
        secrets().write(suzTokenSecret(inn), token);
    ParticipantSettings cfg(ini(), inn);
    cfg.removeSuzToken();
    // The date is now plus 10 hours, written with seconds as 00.
    cfg.setSuzTokenDate(tokenDateText(m_clock.now().addSecs(kTokenHours * 3600)));
}

ApiResult GisSession::authorizedRequest(ApiCall call)
{
    auto withBearer = [this](QStringList headers) {
        // Any earlier bearer line is dropped first, so the request carries exactly one, with the
        // current token.
        headers.removeIf(
            [](const QString& h) { return h.startsWith(QLatin1String("Authorization: Bearer")); });
        headers.prepend(bearerHeader());
        return headers;
    };
    call.headers = withBearer(call.headers);
    const ApiResult first = transport().ApiRequest(call);
    if (first.status != 401)
        return first;
    // A 401 drops the token and, without a remembered certificate or a successful sign-in, returns
    // that first 401 answer.
    forgetToken();
    if (CrptSettings(ini()).thumbprint().trimmed().isEmpty() || GetTokenCRPT() != SignIn::Signed)
        return first;
    // The header is rebuilt with the new token; the request is repeated only once, so a second 401
    // is returned as it is.
    call.headers = withBearer(call.headers);
    return transport().ApiRequest(call);
}

} // namespace gismt
