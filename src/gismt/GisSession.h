#pragma once
#include "core/IniFile.h"
#include "net/Hosts.h"
#include "net/Transport.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CertificateStore;
class Clock;
class Dialogs;
class SignatureService;

namespace net {
struct Network;
class SecretStore;
} // namespace net

namespace gismt {

// GIS MT exchanges speak the transport's types.
using namespace net;

// Where the tokens live in the secret store. Tarvenkol.ini keeps only TokenDate, ThumbPrint,
// MCHdINN and the other non-secret keys.
inline const QString kAccessTokenSecret = QStringLiteral("CRPT/TokenCRPT");
inline QString suzTokenSecret(const QString& inn)
{
    return inn + QStringLiteral("/Token");
}

// "dd.mm.yyyy hh:nn:00", the form of TokenDate and TokDate.
QString tokenDateText(const QDateTime& t);
QDateTime parseTokenDate(const QString& text); // invalid when unreadable

// The sign-in request body, members in this order: uuid, data, and inn only when given.
QByteArray signInBody(const QString& uuid, const QString& signature, const QString& proxyInn);

// The GIS MT connection of one program run: the network, the signatures, the access token
// held in memory, and what every exchange reads from Tarvenkol.ini (endpoint bases, the
// participant INN, the product group). The windows and the command-line verbs share it.
class GisSession
{
public:
    GisSession(Network& net, CertificateStore& certificates, Dialogs& dialogs, Clock& clock);
    ~GisSession();

    Network& net() { return m_net; }
    Transport& transport();
    SecretStore& secrets();
    SignatureService& signatures() { return *m_signatures; }
    CertificateStore& certificates() { return m_certificates; }
    Dialogs& dialogs() { return m_dialogs; }
    Clock& clock() { return m_clock; }
    QString iniPath() const;
    IniFile ini() const; // the window read limit
    Hosts hosts() const; // read afresh at each call

    // The participant INN and product group API code ("tobacco", "otp", "ncp"). The main
    // window sets the sources to its fields; without them they come from Tarvenkol.ini as the
    // window reads them at start-up (Ovner/INN, CRPT/TG).
    std::function<QString()> participantInnSource;
    std::function<QString()> productGroupSource;
    // The main window's product group index, stored with the sign-in when a setup succeeds.
    std::function<int()> productGroupIndexSource;
    QString participantInn() const;
    QString productGroup() const;
    static QString groupCode(int index);

    // The access token held in memory.
    const QString& accessToken() const { return m_token; }
    bool haveToken() const { return !m_token.isEmpty(); }
    const QDateTime& expiry() const { return m_expiry; } // invalid when none
    bool tokenDue() const;                               // no expiry, unreadable or not later than now
    const QString& proxyInn() const { return m_proxyInn; }
    void setProxyInn(const QString& inn) { m_proxyInn = inn; }
    // "Authorization: Bearer <token>", the header line of every True API request.
    QString bearerHeader() const;

    // Takes a token: held in memory from now for 10 hours; stored when store is true
    // (the secret under kAccessTokenSecret, CRPT/TokenDate in the INI file).
    void holdToken(const QString& token, bool store = true);
    // Forgets the token in memory and deletes the stored token and its date.
    void forgetToken();
    // Activation step 1: takes the stored token when CRPT/TokenDate is later than now.
    bool restoreStoredToken();

    // A challenge of auth/key (or cert/key): status 200 with uuid and data, else empty.
    struct Challenge
    {
        ApiResult answer;
        QString uuid;
        QString data;
        bool ok() const { return answer.status == 200 && !uuid.isEmpty(); }
    };
    Challenge requestChallenge(const QString& path, int keepAlive);

    // Silent sign-in with the certificate of CRPT/ThumbPrint. Messages go where the program
    // shows them: "Сервер Честного знака не доступен..." as a message box, the refusal into
    // lastError() (the GIS MT window copies it to lbErr).
    enum class SignIn { Signed, NoAnswer, Refused, SigningFailed };
    SignIn GetTokenCRPT();
    const QString& lastError() const { return m_lastError; }

    // The interactive setup behind "Настроить обмен с ГИС МТ": a challenge of cert/key, signed
    // with the selected certificate (or pasted from the manual form), exchanged at cert/; a user
    // with powers of attorney signs in again for the organisation chosen. A success holds the
    // token and writes the certificate, the proxy INN and the participant; a refusal empties the
    // stored sign-in.
    struct SetupChoices
    {
        QString thumbprint; // the selected certificate; empty: manualSignature signs
        QString certificateInn, certificateText, certificatePerson;
        std::function<QString(const QString& uuid, const QString& data)> manualSignature;
        std::function<QString(const QStringList& lines, const QString& current)> chooseOrganisation;
        std::function<QString(const QString& inn)> companyLookup;
        std::function<void(bool on)> busy; // the wait cursor, off while the user is asked
    };
    struct Setup
    {
        enum class Outcome {
            NoChallenge,
            SigningFailed,
            NoAnswer,
            Refused,
            Signed
        } outcome = Outcome::NoChallenge;
        QString error;                       // for the window's error line
        QString message;                     // for an error box
        QString inn, name, person, proxyInn; // the participant signed in for
        bool answered() const { return outcome == Outcome::Refused || outcome == Outcome::Signed; }
    };
    Setup setUpExchange(const SetupChoices& choices);

    // The SUZ client token of a connection id: the silent challenge signed and exchanged at the
    // connection's sign-in. An empty token comes with the reason (possibly empty) in error.
    struct SuzSignIn
    {
        QString token;
        QString error;
    };
    SuzSignIn requestSuzClientToken(const QString& connectionId, const QString& proxyInn);

    // The main window's activation: takes the stored token while it is valid, else drops it and
    // signs in silently when a certificate is remembered (a signing failure forgets the
    // certificate, which stops silent renewal). Returns whether a token is held.
    bool activate();
    // The 30-second timer: nothing while the token is valid; when due, a silent sign-in with the
    // remembered certificate (no password prompts), else the token is dropped. A failed attempt
    // keeps the old token, so the next tick tries again. Returns whether a token is held.
    bool timerTick();

    // For the command-line verbs: a token that is not due, signing in silently when needed.
    // On failure returns false with the reason in error.
    bool ensureToken(QString* error);

    // The SUZ client token of a participant (secret store).
    QString suzToken(const QString& inn);
    void storeSuzToken(const QString& inn, const QString& token);

    // Sends a request with the access token (the bearer line goes first among its headers). A
    // 401 means the service no longer knows the token: it is dropped and, with a remembered
    // certificate, the session signs in silently once and repeats the request.
    ApiResult authorizedRequest(ApiCall call);

    // Called whenever the held token appears or goes (windows update their commands).
    std::function<void(bool haveToken)> tokenChanged;
    // The exchange panel of the GIS MT window: the last answer of the information commands.
    std::function<void(const ApiResult& answer)> answerShown;

private:
    // Every sign-in exchange: the signed challenge posted to path, logged like the challenge.
    ApiResult exchangeSignature(const QString& path, const Challenge& challenge, const QString& signature,
                                const QString& proxyInn);

    Network& m_net;
    CertificateStore& m_certificates;
    Dialogs& m_dialogs;
    Clock& m_clock;
    std::unique_ptr<SignatureService> m_signatures;
    QString m_token;
    QDateTime m_expiry;
    QString m_proxyInn;
    QString m_lastError;
};

} // namespace gismt
