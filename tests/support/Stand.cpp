/*
 * Runs the HTTPS test stand as a child process and wraps calls to it. start launches the stand on
 * port 0 and reads the port it chose from its output. control sends requests to the stand's
 * /control paths, and journal, fault and the clearing calls are built on it. writeHosts points a
 * settings file at the stand. RawHttpsRecorder is an in-process TLS server that stores each
 * complete request and answers with a fixed reply.
 */
#include "support/Stand.h"

#include "core/IniFile.h"
#include "net/CurlTransport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QThread>

namespace testutil {

TestCerts makeTestCerts(const QString& dir)
{
    TestCerts c;
    c.dir = dir;
    c.caCert = dir + QStringLiteral("/ca.crt");
    c.serverCert = dir + QStringLiteral("/server.crt");
    c.serverKey = dir + QStringLiteral("/server.key");
    QProcess p;
    p.start(QStringLiteral("sh"), {QStringLiteral(TARVENKOL_SCRIPTS "/make-tls-certs.sh"), dir});
    // Success needs the script to finish within 60 s with status 0 and the key file to exist. The
    // paths are filled in either way.
    c.ok = p.waitForFinished(60000) && p.exitCode() == 0 && QFile::exists(c.serverKey);
    return c;
}

StandProcess::~StandProcess()
{
    stop();
}

bool StandProcess::start(const TestCerts& certs, const QString& dataDir, const QStringList& trust)
{
    // Starting again first stops any running stand, so one object owns at most one process.
    stop();
    m_certs = certs;
    m_process = std::make_unique<QProcess>();
    QStringList args{QStringLiteral("--port"), QStringLiteral("0"),         QStringLiteral("--tls-cert"),
                     certs.serverCert,         QStringLiteral("--tls-key"), certs.serverKey};
    if (!dataDir.isEmpty())
        args << QStringLiteral("--data") << dataDir;
    // The stand goes with the test process even when that one dies without cleaning up, so a
    // crashed test never leaves a server holding the test runner's output open.
    args << QStringLiteral("--watch-pid") << QString::number(QCoreApplication::applicationPid());
    if (!trust.isEmpty())
        args << QStringLiteral("--trust") << trust;
    // The stand's stderr goes to the test's stderr; stdout is kept here for reading the port.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(TARVENKOL_STAND_EXE), args);
    if (!m_process->waitForStarted(10000))
        return false;
    // The stand prints "... listening on https://127.0.0.1:PORT" once it listens.
    static const QRegularExpression listening(QStringLiteral("listening on https://127\\.0\\.0\\.1:(\\d+)"));
    // Output is accumulated because the line may arrive split across reads. The match runs on
    // everything read so far.
    QByteArray out;
    QDeadlineTimer deadline(15000);
    // Gives up after 15 s or when the process exits, then stops it and returns false.
    while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
        m_process->waitForReadyRead(100);
        out += m_process->readAllStandardOutput();
        const auto m = listening.match(QString::fromUtf8(out));
        if (m.hasMatch()) {
            m_port = m.captured(1).toInt();
            return true;
        }
    }
    stop();
    return false;
}

void StandProcess::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        // Asks the process to end first, and kills it if it hasn't ended within 5 s.
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
    // The port is reset, so origin() no longer names the old stand.
    m_port = 0;
}

bool StandProcess::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString StandProcess::origin() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

net::ApiResult StandProcess::control(const QString& method, const QString& path, const QByteArray& body)
{
    // Some control calls make large fixtures (thousands of codes): allow them a long deadline.
    net::CurlTransport t({120, m_certs.caCert});
    net::ApiCall call;
    call.method = method;
    call.url = origin() + path;
    call.body = body;
    // Never logging keeps control calls out of the program's request log.
    call.log = net::LogWhen::Never;
    return t.ApiRequest(call);
}

QJsonArray StandProcess::journal()
{
    // A body that isn't a JSON array gives an empty array.
    return QJsonDocument::fromJson(
               control(QStringLiteral("GET"), QStringLiteral("/control/requests")).body.toUtf8())
        .array();
}

void StandProcess::clearJournal()
{
    control(QStringLiteral("DELETE"), QStringLiteral("/control/requests"));
}

void StandProcess::fault(const QByteArray& json)
{
    control(QStringLiteral("POST"), QStringLiteral("/control/fault"), json);
}

void StandProcess::clearFaults()
{
    control(QStringLiteral("DELETE"), QStringLiteral("/control/fault"));
}

bool StandProcess::writeHosts(const QString& iniPath, int timeoutSec) const
{
    IniFile ini(iniPath);
    const QString s = QStringLiteral("Hosts");
    const QString o = origin();
    // Every write is attempted. The results are ANDed, so the function returns false if any one
    // failed.
    bool ok = true;
    ok &= ini.writeString(s, QStringLiteral("GISMT_HOST"), o + QStringLiteral("/gismt"));
    ok &= ini.writeString(s, QStringLiteral("GISMT_ALT_HOST"), o + QStringLiteral("/gismt-alt"));
    ok &= ini.writeString(s, QStringLiteral("GISMT_LEGACY_HOST"), o + QStringLiteral("/gismt-legacy"));
    ok &= ini.writeString(s, QStringLiteral("SUZ_HOST"), o + QStringLiteral("/suz"));
    ok &= ini.writeString(s, QStringLiteral("EDO_HOST"), o + QStringLiteral("/edo"));
    // Unlike the other hosts, NK_HOST is written without a scheme: host, port and path only.
    ok &= ini.writeString(s, QStringLiteral("NK_HOST"), QStringLiteral("127.0.0.1:%1/nk").arg(m_port));
    ok &= ini.writeString(s, QStringLiteral("DADATA_HOST"), o + QStringLiteral("/dadata"));
    ok &= ini.writeString(s, QStringLiteral("VENDOR_HOST"), o + QStringLiteral("/vendor"));
    ok &= ini.writeString(s, QStringLiteral("CAFile"), m_certs.caCert);
    ok &= ini.writeInteger(s, QStringLiteral("TimeoutSec"), timeoutSec);
    return ok;
}

RawHttpsRecorder::RawHttpsRecorder(const TestCerts& certs) : m_server(std::make_unique<QSslServer>())
{
    QFile certFile(certs.serverCert), keyFile(certs.serverKey);
    certFile.open(QIODevice::ReadOnly);
    keyFile.open(QIODevice::ReadOnly);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
    conf.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
    // Clients are not asked for certificates.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server->setSslConfiguration(conf);
    QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(), [this] {
        while (QTcpSocket* s = m_server->nextPendingConnection()) {
            // One buffer per connection, kept alive by the lambda that holds it.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                *buffer += s->readAll();
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                static const QRegularExpression length(QStringLiteral("\\r\\nContent-Length: *(\\d+)"),
                                                       QRegularExpression::CaseInsensitiveOption);
                const auto m = length.match(QString::fromLatin1(buffer->left(end + 2)));
                // Headers ending at index 100 with Content-Length: 20 give want = 100 + 4 + 20 =
                // 124. Without a Content-Length the body is taken as empty.
                const qsizetype want = end + 4 + (m.hasMatch() ? m.captured(1).toLongLong() : 0);
                if (buffer->size() < want)
                    return;
                // The whole raw request, headers and body, is stored. The fixed reply is then
                // written and the connection closed.
                requests << *buffer;
                s->write(reply);
                s->disconnectFromHost();
            });
            // Each socket deletes itself once disconnected.
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    m_server->listen(QHostAddress::LocalHost, 0);
}

RawHttpsRecorder::~RawHttpsRecorder() = default;

bool RawHttpsRecorder::listening() const
{
    return m_server->isListening();
}

int RawHttpsRecorder::port() const
{
    return m_server->serverPort();
}

QString RawHttpsRecorder::origin() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(port());
}

// Binds a free local port and releases it, so nothing listens on the returned port right after the
// call.
int closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const int port = s.serverPort();
    s.close();
    return port;
}

} // namespace testutil
