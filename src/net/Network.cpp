#include "net/Network.h"

#include "core/AppPaths.h"
#include "core/IniFile.h"

namespace net {

namespace {
CurlTransport::Options optionsFrom(const AppPaths& paths)
{
    const Hosts h = Hosts::read(IniFile(paths.iniFile()));
    CurlTransport::Options o;
    o.readTimeoutSec = h.timeoutSec;
    o.maxAnswerBytes = qint64(h.maxAnswerMiB) << 20;
    o.extraCaFile = h.caFile;
    return o;
}
} // namespace

Network::Network(const AppPaths& appPaths, const Clock& clock, std::unique_ptr<SecretStore> secretStore)
    : paths(appPaths), log(appPaths.requestLog(), clock), transport(optionsFrom(appPaths)),
      secrets(std::make_unique<ScopedSecretStore>(std::move(secretStore), appPaths.iniFile()))
{
    transport.setLog(&log);
    transport.setOptionsProvider([this] { return optionsFrom(paths); });
    log.setEnabled(log.fileExists());
}

} // namespace net
