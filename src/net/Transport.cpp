#include "net/Transport.h"

#include "net/RequestLog.h"
#include "net/Responsive.h"

namespace net {

ApiResult Transport::ApiRequest(const QString& method, const QString& url, const QStringList& headers,
                                const QByteArray& body, const QString& contentType, int keepAlive)
{
    ApiCall call;
    call.method = method;
    call.url = url;
    call.headers = headers;
    call.body = body;
    call.contentType = contentType;
    call.keepAlive = keepAlive;
    return ApiRequest(call);
}

ApiResult Transport::ApiRequest(const ApiCall& call)
{
    // A timer may fire while an exchange waits; its request starts when that one has ended.
    waitKeepingWindowAlive([this] {
        bool idle = false;
        return m_inFlight.compare_exchange_strong(idle, true);
    });
    m_abort = false;

    const bool logIt = m_log && m_log->applies(call.log);
    if (logIt)
        m_log->printlog(requestLogText(call), true);

    ApiResult result;
    auto work = [&] {
        try {
            result = exchange(call);
        } catch (...) {
            result = {};
        }
        if (result.status == 0) {
            ApiResult failed;
            failed.failure = result.failure;
            failed.requestSent = result.requestSent;
            result = failed;
        } else if (logIt) {
            m_log->printlog(result.headers, false);
            m_log->printlog(result.body, false);
        }
        m_inFlight = false;
    };
    if (runsOnWorker())
        runKeepingWindowAlive(work);
    else
        work();
    return result;
}

QString requestLogText(const ApiCall& call)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString body = QString::fromUtf8(call.body);
    QString t = QStringLiteral("Method: ") + call.method + crlf + QStringLiteral("Request: ") + call.url +
                crlf + QStringLiteral("Content-Type: ") + call.contentType + crlf +
                QStringLiteral("Connection: keep-alive") + crlf;
    if (call.layout == LogLayout::Standard && !body.isEmpty())
        t += QStringLiteral("Document: ") + body + crlf;
    if (call.layout == LogLayout::DocumentCreation)
        t += QStringLiteral("JSON: ") + call.logJson + crlf;
    t += QStringLiteral("Headers: ");
    for (const QString& h : call.headers)
        t += h + crlf;
    if (call.layout == LogLayout::BodyAfterHeaders && !body.isEmpty())
        t += QStringLiteral("Body: ") + body;
    if (call.layout == LogLayout::DocumentCreation)
        t += QStringLiteral("Document: ") + body;
    return t;
}

bool CheckDll()
{
    return true;
}

} // namespace net
