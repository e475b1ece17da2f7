// tarvenkol-stand --port N --tls-cert F --tls-key F --trust CERT... --data DIR
// One HTTPS origin for every service the program talks to, under path prefixes.
#include "Stand.h"

#include <cerrno>
#include <chrono>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Starts the test stand: it parses the command line, opens a TLS server, wraps every service
// request in a fault hook and a journal hook, registers each service's routes and serves until a
// stop signal arrives or the watched process ends. usage prints the help and returns 2, which main
// returns for an unknown option or a missing required one. The Stand object is built over the
// server and options before any register function runs, so all routes are installed before binding
// and listening. The chosen address and port are printed on one flushed line once the socket is
// bound.
int usage()
{
    fprintf(stderr,
            "usage: tarvenkol-stand --port N --tls-cert FILE --tls-key FILE [--trust CERT...] [--data DIR] "
            "[--host ADDR] [--watch-pid PID] [--allow-empty-keys]\n"
            "       --port 0 picks a free port; the chosen one is printed.\n"
            "       --watch-pid: stop when that process ends. --allow-empty-keys: the suggestion\n"
            "       service answers without an API key (for the demo).\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int port = -1;
    std::string cert, key, host = "127.0.0.1";
    int watchPid = 0;
    Stand::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Returns the following argument and advances i, or an empty string when the option is
        // last; so a trailing "--port" gives atoi("") = 0, which asks for a free port.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        // atoi yields 0 for text that is not a number, so "--port abc" also means any free port.
        if (a == "--port")
            port = std::atoi(next().c_str());
        else if (a == "--tls-cert")
            cert = next();
        else if (a == "--tls-key")
            key = next();
        else if (a == "--data")
            options.dataDir = next();
        else if (a == "--host")
            host = next();
        else if (a == "--watch-pid")
            watchPid = std::atoi(next().c_str());
        else if (a == "--allow-empty-keys")
            options.allowEmptyKeys = true;
        else if (a == "--trust") {
            // Takes every following argument up to the next one starting with "--": "--trust a.crt
            // b.crt --data d" adds two files, and "--trust" followed directly by "--data" adds
            // none.
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                options.trusted.push_back(argv[++i]);
        } else
            return usage();
    }
    // port starts at -1, so leaving out --port ends here with the usage text.
    if (port < 0 || cert.empty() || key.empty())
        return usage();

    // SIGTERM and SIGINT stop the server from a thread of their own, not inside a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // The mask is set before any thread exists; threads created later inherit it, so SIGTERM and
    // SIGINT reach the process only through sigwait in the stop thread below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    httplib::SSLServer server(cert.c_str(), key.c_str());
    if (!server.is_valid()) {
        fprintf(stderr, "tarvenkol-stand: cannot use the TLS certificate %s and key %s\n", cert.c_str(),
                key.c_str());
        return 1;
    }
    Stand stand(server, options);

    // Every service request may meet an injected fault first, and is journalled (after its
    // handler, when the body has been read).
    auto managing = [](const httplib::Request& req) {
        // A prefix test via rfind at position 0: management routes under /control/ skip faults and
        // the journal, while /control/echo is treated like a service and can be faulted and
        // journalled.
        return req.path.rfind("/control/", 0) == 0 && req.path != "/control/echo";
    };
    server.set_pre_routing_handler([&stand, managing](const httplib::Request& req, httplib::Response& res) {
        // applyFault returning true means it has already filled the response, so routing and the
        // real handler are skipped.
        if (!managing(req) && stand.applyFault(req, res))
            return httplib::Server::HandlerResponse::Handled;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_post_routing_handler([&stand, managing](const httplib::Request& req, httplib::Response&) {
        // Post-routing runs after the handler, so the journalled request carries the body the
        // handler read.
        if (!managing(req))
            stand.record(req);
    });
    server.set_keep_alive_max_count(100);
    server.set_read_timeout(120);

    registerControl(stand);
    registerDadata(stand);
    registerVendor(stand);
    registerAuth(stand);
    registerCodes(stand);
    registerDocuments(stand);
    registerSuz(stand);
    registerNationalCatalogue(stand);
    registerEdo(stand);
    registerPlaces(stand);

    if (port == 0)
        port = server.bind_to_any_port(host.c_str());
    else if (!server.bind_to_port(host.c_str(), port))
        port = -1;
    if (port <= 0) {
        fprintf(stderr, "tarvenkol-stand: cannot listen on %s\n", host.c_str());
        return 1;
    }
    // The server is captured by reference; it stays alive because main is blocked in
    // listen_after_bind until stop() makes that call return, after which main returns 0.
    std::thread([&server, stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        server.stop();
    }).detach();
    if (watchPid > 0) {
        // The demo stand lives as long as the program it serves.
        std::thread([&server, watchPid] {
            // Signal 0 only probes for the process; the loop goes on while the probe succeeds or
            // fails for any reason other than ESRCH, polling every 500 ms.
            while (kill(watchPid, 0) == 0 || errno != ESRCH)
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            server.stop();
        }).detach();
    }
    printf("tarvenkol-stand listening on https://%s:%d\n", host.c_str(), port);
    // Flushing matters when stdout is a pipe: a parent waiting for the chosen port sees the line
    // before the server blocks.
    fflush(stdout);
    server.listen_after_bind();
    return 0;
}
