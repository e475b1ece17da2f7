#include "net/CurlTransport.h"

#include <QFile>
#include <QUrl>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>

namespace net {

namespace {

struct CurlGlobal
{
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

struct Exchange
{
    QByteArray body;
    qint64 maxBody = 0;
    bool tooLarge = false;
    QList<QByteArray> headerLines;
    const Transport* owner = nullptr;
    std::function<bool()> aborted;
    QByteArray extraCa; // PEM text of the extra CA file
};

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* ex = static_cast<Exchange*>(user);
    if (ex->body.size() + qint64(size * count) > ex->maxBody) {
        ex->tooLarge = true;
        return 0; // curl stops reading
    }
    ex->body.append(data, qsizetype(size * count));
    return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* ex = static_cast<Exchange*>(user);
    QByteArray line(data, qsizetype(size * count));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/"))
        ex->headerLines.clear(); // a new status line: 100 Continue or a fresh answer
    else if (!line.isEmpty())
        ex->headerLines << line;
    return size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Exchange*>(user)->aborted() ? 1 : 0;
}

// Adds the extra CA certificates to the store OpenSSL already filled with the system's.
CURLcode onSslContext(CURL*, void* sslCtx, void* user)
{
    auto* ex = static_cast<Exchange*>(user);
    if (ex->extraCa.isEmpty())
        return CURLE_OK;
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslCtx));
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(ex->extraCa.constData(), int(ex->extraCa.size())), BIO_free);
    int added = 0;
    while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, cert) == 1)
            ++added;
        X509_free(cert);
    }
    ERR_clear_error();
    return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

} // namespace

CurlTransport::CurlTransport(Options options) : m_options(std::move(options))
{
    static CurlGlobal global;
}

CurlTransport::~CurlTransport() = default;

QStringList CurlTransport::transportHeaders(const ApiCall& call)
{
    QStringList lines;
    if (!call.body.isEmpty()) {
        lines << QStringLiteral("Content-Type: ") + call.contentType;
        lines << QStringLiteral("Content-Length: ") + QString::number(call.body.size());
    } else if (call.method != QLatin1String("GET")) {
        // A POST without a body still says so: a server may otherwise wait for one.
        lines << QStringLiteral("Content-Length: 0");
    }
    if (call.keepAlive == kConnectionClose) {
        lines << QStringLiteral("Connection: close");
    } else {
        lines << QStringLiteral("Connection: keep-alive");
        lines << QStringLiteral("Keep-Alive: ") + QString::number(call.keepAlive);
    }
    return lines;
}

ApiResult CurlTransport::exchange(const ApiCall& call)
{
    const Options options = m_provider ? m_provider() : m_options;
    Exchange ex;
    ex.aborted = [this] { return abortRequested(); };
    if (!options.extraCaFile.isEmpty()) {
        QFile f(options.extraCaFile);
        if (!f.open(QIODevice::ReadOnly))
            return {}; // a named CA file that cannot be read trusts nothing more, and says so by failing
        ex.extraCa = f.readAll();
    }

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return {};
    CURL* h = curl.get();

    const QByteArray url = call.url.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &ex);
    // Give up when nothing arrives for the time-out, and in any case when the whole exchange
    // has taken that long: a server trickling a byte now and then must not hold us for ever.
    const long timeout = qMax(1, options.readTimeoutSec);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, timeout);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeout);
    ex.maxBody = qMax<qint64>(1, options.maxAnswerBytes);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(ex.maxBody));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ex);

    const QByteArray method = call.method.toUtf8();
    if (method == "GET" && call.body.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        if (method == "POST") {
            curl_easy_setopt(h, CURLOPT_POST, 1L);
        } else {
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.constData());
        }
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(call.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, call.body.constData());
    }

    // Exactly our lines: curl's own Accept, Expect, Content-Type and Content-Length are
    // switched off unless we send them.
    QList<QByteArray> lines;
    for (const QString& l : transportHeaders(call))
        lines << l.toUtf8();
    for (const QString& l : call.headers)
        lines << l.toUtf8();
    auto hasHeader = [&lines](const QByteArray& name) {
        for (const QByteArray& l : lines)
            if (l.toLower().startsWith(name.toLower() + ':'))
                return true;
        return false;
    };
    for (const char* name : {"Accept", "Expect", "Content-Type", "Content-Length"})
        if (!hasHeader(name))
            lines << QByteArray(name) + ':';
    curl_slist* list = nullptr;
    for (const QByteArray& l : lines)
        list = curl_slist_append(list, l.constData());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(list, curl_slist_free_all);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);

    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        ApiResult failed;
        long sentBytes = 0;
        curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &sentBytes);
        failed.requestSent = sentBytes > 0;
        char* effective = nullptr;
        curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
        const QString host = QUrl(QString::fromUtf8(effective ? effective : url.constData())).host();
        if (ex.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            failed.failure = QStringLiteral("Ответ сервера %1 больше %2 МБ, приём прерван")
                                 .arg(host)
                                 .arg(qMax<qint64>(1, ex.maxBody >> 20));
        else if (code == CURLE_PEER_FAILED_VERIFICATION)
            failed.failure =
                QStringLiteral("Сертификат сервера %1 не признан доверенным, соединение не установлено")
                    .arg(host);
        return failed;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status <= 0)
        return {};
    ApiResult r;
    r.status = int(status);
    r.body = QString::fromUtf8(ex.body);
    r.raw = ex.body;
    for (const QByteArray& l : ex.headerLines)
        r.headers += QString::fromUtf8(l) + QStringLiteral("\r\n");
    return r;
}

} // namespace net
