#pragma once
#include "net/Transport.h"

#include <QList>

namespace net {

// A transport for tests: answers from a queue (status 0 when it runs dry) and records every
// call. Logging and the one-in-flight rule are the real ones of Transport.
class ScriptedTransport final : public Transport
{
public:
    void queue(int status, const QString& body, const QString& headers = {})
    {
        m_answers.append(ApiResult{status, body, headers, {}});
    }
    void queueNoAnswer() { m_answers.append(ApiResult{}); }

    QList<ApiCall> calls;
    int pending() const { return int(m_answers.size()); }

protected:
    ApiResult exchange(const ApiCall& call) override
    {
        calls.append(call);
        return m_answers.isEmpty() ? ApiResult{} : m_answers.takeFirst();
    }

private:
    QList<ApiResult> m_answers;
};

} // namespace net
