#pragma once
#include "net/Transport.h"

#include <functional>

namespace net {

// HTTPS over libcurl: a new easy handle per request (no connection reuse), HTTP/1.1, no
// proxy, no redirects, no retries. The server certificate is verified against the system's CA
// store plus the optional extra CA file.
class CurlTransport final : public Transport
{
public:
    struct Options
    {
        int readTimeoutSec = 90;            // also the deadline of the whole exchange
        QString extraCaFile;                // PEM; empty for the system store alone
        qint64 maxAnswerBytes = 64LL << 20; // a longer answer is refused, not read on
    };

    explicit CurlTransport(Options options);
    ~CurlTransport() override;

    void setOptions(const Options& options) { m_options = options; }
    // Settings read afresh for every request (they live in Tarvenkol.ini, read at each use).
    void setOptionsProvider(std::function<Options()> provider) { m_provider = std::move(provider); }

    // The header lines the transport sends for a call, before the caller's lines.
    static QStringList transportHeaders(const ApiCall& call);

protected:
    ApiResult exchange(const ApiCall& call) override;
    bool runsOnWorker() const override { return true; }

private:
    Options m_options;
    std::function<Options()> m_provider;
};

} // namespace net
