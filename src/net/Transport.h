#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

namespace net {

class RequestLog;

inline const QString kJsonContentType = QStringLiteral("application/json; charset=UTF-8");

// Keep-alive seconds by call kind; kConnectionClose sends "Connection: close" instead.
constexpr int kKeepAliveDefault = 300;
constexpr int kKeepAliveShort =
    100; // sign-in, SUZ token/ping/profile/status, doc creation and by id, code search
constexpr int kKeepAliveCodeInfo = 120; // full code information and code history
constexpr int kConnectionClose = 0;     // certificate-key request, balance request

// When the exchange is written to GridLog.txt.
enum class LogWhen {
    Never,         // e.g. the update check
    WhenEnabled,   // while "Показывать протокол обмена" is ticked
    WhenFileExists // sign-in requests: whenever GridLog.txt exists
};

// How the request entry lays out the body.
enum class LogLayout {
    Standard,         // "Document: " + body before the header lines
    BodyAfterHeaders, // sign-in: "Body: " + body after the header lines
    DocumentCreation  // "JSON: " + logJson before the header lines, "Document: " + body after them
};

struct ApiCall
{
    QString method = QStringLiteral("GET");
    QString url;
    QStringList headers; // "Name: value" lines, sent in this order
    QByteArray body;     // UTF-8; empty for most GET requests
    QString contentType = kJsonContentType;
    int keepAlive = kKeepAliveDefault;
    LogWhen log = LogWhen::WhenEnabled;
    LogLayout layout = LogLayout::Standard;
    QString logJson; // the unsigned document for LogLayout::DocumentCreation
};

struct ApiResult
{
    ApiResult() = default;
    ApiResult(int status_, QString body_, QString headers_ = {}, QByteArray raw_ = {})
        : status(status_), body(std::move(body_)), headers(std::move(headers_)), raw(std::move(raw_))
    {
    }

    int status = 0;  // 0: no answer (no connection, TLS failure, time-out, broken answer)
    QString body;    // decoded from UTF-8; empty when status is 0
    QString headers; // response header lines, each followed by CR LF
    QByteArray raw;  // the body as it came (archives and other binary answers)
    // With status 0: why, when the caller's own "no answer" text would mislead (an untrusted
    // server certificate, an answer over the size limit); empty otherwise.
    QString failure;
    // With status 0: the request had gone out before the exchange failed, so the server may
    // have acted on it (a document created) without its answer reaching us.
    bool requestSent = false;
    bool answered() const { return status != 0; }
    QByteArray bytes() const { return raw.isEmpty() ? body.toUtf8() : raw; }
};

// The single network operation of the program. ApiRequest never throws; it writes the request
// log when the call asks for it and keeps one exchange in flight at a time: a call made while
// another waits (say, from a timer that fired during the wait) starts when that one has ended.
class Transport
{
public:
    virtual ~Transport() = default;

    ApiResult ApiRequest(const ApiCall& call);
    ApiResult ApiRequest(const QString& method, const QString& url, const QStringList& headers,
                         const QByteArray& body, const QString& contentType = kJsonContentType,
                         int keepAlive = kKeepAliveDefault);

    void setLog(RequestLog* log) { m_log = log; }
    RequestLog* log() const { return m_log; }

    // Asks the running exchange to give up (status 0); safe from any thread.
    void abort() { m_abort = true; }

protected:
    // One exchange, no logging. Runs on a worker thread when runsOnWorker() is true.
    virtual ApiResult exchange(const ApiCall& call) = 0;
    virtual bool runsOnWorker() const { return false; }
    bool abortRequested() const { return m_abort; }

private:
    RequestLog* m_log = nullptr;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_inFlight{false};
};

// The text for a call that got no answer: the transport's reason when it has one, else the
// caller's own text.
inline QString noAnswerText(const ApiResult& r, const QString& callerText)
{
    return r.failure.isEmpty() ? callerText : r.failure;
}

// The request entry text of the log for a call.
QString requestLogText(const ApiCall& call);

// TLS comes from the system's OpenSSL here, not from library files beside the program, so
// there is nothing to download.
bool CheckDll();

} // namespace net
