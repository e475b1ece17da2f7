#pragma once
#include "core/AppPaths.h"
#include "net/CurlTransport.h"
#include "net/Hosts.h"
#include "net/RequestLog.h"
#include "net/SecretStore.h"

#include <memory>

class Clock;

namespace net {

// What the program's windows share for the network: the transport with its settings read from
// Tarvenkol.ini, the request log in the program folder and the secret store.
struct Network
{
    Network(const AppPaths& paths, const Clock& clock,
            std::unique_ptr<SecretStore> secretStore = makeSecretStore());

    const AppPaths paths;
    RequestLog log;
    CurlTransport transport;
    std::unique_ptr<SecretStore> secrets; // the secrets of this program folder
};

} // namespace net
