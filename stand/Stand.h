#pragma once
#include <httplib.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CmsVerifier;

// The stand's shared parts: the server, the options it was started with, the journal of
// requests that arrived and the faults it was told to inject. Each service adds its endpoints
// in a file of its own (see the register functions at the end).
struct Fault
{
    std::string pathPrefix; // empty: any service request
    int delayMs = 0;
    int status = 0; // answer with this status and body instead of the service
    std::string body;
    bool truncate = false;   // promise a body and send half of it, then close
    bool close = false;      // close the connection without an answer
    int trickle = 0;         // send the body (status, headers at once) this many bytes a second
    long long hugeBytes = 0; // answer a body of this many bytes, made up as it is sent
    bool chunked = false;    // the huge body comes in chunks, its length never announced
    int times = 1;           // how many requests it applies to; -1 for all
};

class Stand
{
public:
    struct Options
    {
        std::string dataDir;
        std::vector<std::string> trusted; // certificates that signatures are checked against
        bool allowEmptyKeys = false;      // demo: services that want an API key take none
    };

    Stand(httplib::Server& server, Options options);

    httplib::Server& server() { return m_server; }
    const Options& options() const { return m_options; }
    CmsVerifier& verifier() { return *m_verifier; }

    // Journal: every request but those that manage the stand.
    void record(const httplib::Request& req);
    QJsonArray journal();
    void clearJournal();

    void addFault(const Fault& f);
    void clearFaults();
    // Applies a due fault; true when it answered the request itself.
    bool applyFault(const httplib::Request& req, httplib::Response& res);

    // State that services keep: guarded by this lock.
    std::mutex& lock() { return m_stateLock; }

    // Tokens the sign-in endpoints issued: the access token of GIS MT and the client tokens of
    // the order station, each bound to the participant INN it was issued for.
    std::string issueToken(const std::string& inn, const std::string& kind);
    // The INN a token was issued for under kind ("gismt" or "suz"), empty when unknown.
    std::string tokenInn(const std::string& token, const std::string& kind);
    // The INN of the request's "Authorization: Bearer ..." access token, empty when unknown.
    std::string bearerInn(const httplib::Request& req);
    // Answers 401 as GIS MT does when the request carries no valid access token; returns the
    // INN otherwise.
    std::string requireBearer(const httplib::Request& req, httplib::Response& res);
    // Forgets every token of kind issued for inn (a client token gone stale).
    void revokeTokens(const std::string& inn, const std::string& kind);

private:
    void loadTokens();
    void saveTokens(); // under m_tokenLock

    httplib::Server& m_server;
    Options m_options;
    std::shared_ptr<CmsVerifier> m_verifier;
    std::mutex m_lock;
    std::mutex m_stateLock;
    QJsonArray m_journal;
    std::vector<Fault> m_faults;
    std::mutex m_tokenLock;
    std::map<std::string, std::pair<std::string, std::string>> m_tokens; // token -> kind, INN
};

// The code register shared with the order station (callers hold Stand::lock()): the registered
// code a report's code (identification part and key) stands for, empty when none; and a new
// status for a registered code.
QString registeredCodeOf(const QString& reported);
QString registeredStatus(const QString& cis);
void setRegisteredStatus(const QString& cis, const QString& status);

// Helpers for handlers.
QJsonObject requestAsJson(const httplib::Request& req);
void replyJson(httplib::Response& res, const QJsonObject& o, int status = 200);
void replyText(httplib::Response& res, const QByteArray& text, const char* contentType, int status = 200);
QByteArray readDataFile(const Stand& stand, const std::string& relative, bool* found);

// Endpoint groups, one file each.
void registerControl(Stand& stand);
void registerDadata(Stand& stand);
void registerVendor(Stand& stand);
void registerAuth(Stand& stand);
void registerCodes(Stand& stand);
void registerDocuments(Stand& stand);
void registerSuz(Stand& stand);
void registerNationalCatalogue(Stand& stand);
void registerEdo(Stand& stand);
void registerPlaces(Stand& stand);
