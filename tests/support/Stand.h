#pragma once
#include "net/Transport.h"

#include <QByteArray>
#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <memory>

class QSslServer;

namespace testutil {

// A test CA with a TLS server certificate for 127.0.0.1 and localhost, made by
// scripts/make-tls-certs.sh into dir (an existing CA there is reused).
struct TestCerts
{
    QString dir;
    QString caCert;
    QString serverCert;
    QString serverKey;
    bool ok = false;
};
TestCerts makeTestCerts(const QString& dir);

// The service stand as a child process on a free port: start() waits until it listens,
// stop() (and the destructor) ends it.
class StandProcess
{
public:
    ~StandProcess();
    bool start(const TestCerts& certs, const QString& dataDir = {}, const QStringList& trust = {});
    void stop();
    bool running() const;

    int port() const { return m_port; }
    QString origin() const;                                                 // https://127.0.0.1:N
    QString base(const QString& prefix) const { return origin() + prefix; } // base("/dadata")
    const TestCerts& certs() const { return m_certs; }

    // Managing the stand through its /control endpoints.
    net::ApiResult control(const QString& method, const QString& path, const QByteArray& body = {});
    QJsonArray journal();
    void clearJournal();
    // {"path": ..., "delayMs": ..., "status": ..., "truncate": ..., "close": ..., "times": ...}
    void fault(const QByteArray& json);
    void clearFaults();

    // Writes Tarvenkol.ini's Hosts section pointing every endpoint base at this stand.
    bool writeHosts(const QString& iniPath, int timeoutSec = 90) const;

private:
    std::unique_ptr<QProcess> m_process;
    TestCerts m_certs;
    int m_port = 0;
};

// A TLS listener that records the raw bytes of one request and answers a fixed reply, for
// checking header lines byte for byte (the stand parses headers and so loses their order).
class RawHttpsRecorder
{
public:
    explicit RawHttpsRecorder(const TestCerts& certs);
    ~RawHttpsRecorder();
    bool listening() const;
    int port() const;
    QString origin() const;

    QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    QList<QByteArray> requests; // each: request line, header lines and body as received

private:
    std::unique_ptr<QSslServer> m_server;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();

} // namespace testutil
