/*
 * Holds what all the service endpoints of the test stand share: a journal of incoming requests, a
 * list of injected faults, and the issued tokens mapped to kind and INN. Each of these sits behind
 * its own mutex, and a separate state lock is handed to the endpoint files through lock(). The
 * constructor restores tokens from tokens.json in the data folder, and every issue or revocation
 * rewrites that file, so tokens survive a restart. applyFault picks the first fault whose path
 * prefix matches the request and either answers it itself (a status, a cut connection, a cut-off,
 * slow or oversized body) or only delays it. The free helpers turn a request into JSON for the
 * journal, write JSON or text replies, and read files from the data folder.
 */
#include "Stand.h"

#include "CmsVerifier.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

// m_verifier is built from m_options.trusted. This works because m_options is declared before
// m_verifier and is therefore initialised first.
Stand::Stand(httplib::Server& server, Options options)
    : m_server(server), m_options(std::move(options)),
      m_verifier(std::make_shared<CmsVerifier>(m_options.trusted))
{
    // Tokens are loaded before any handler can run, which is why no lock is taken here.
    loadTokens();
}

// tokens.json of the data folder keeps the issued tokens, so a restarted demo stand still
// knows the tokens the program holds.
void Stand::loadTokens()
{
    // A missing file leaves the map empty, and unparsable JSON yields an empty object, so it also
    // loads nothing.
    bool found = false;
    const QByteArray text = readDataFile(*this, "tokens.json", &found);
    if (!found)
        return;
    const QJsonObject o = QJsonDocument::fromJson(text).object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QJsonObject t = it.value().toObject();
        // An entry without kind or inn gets an empty string there; a token with an empty kind
        // never matches a lookup by "gismt" or "suz".
        m_tokens[it.key().toStdString()] = {t.value(QStringLiteral("kind")).toString().toStdString(),
                                            t.value(QStringLiteral("inn")).toString().toStdString()};
    }
}

void Stand::saveTokens()
{
    // Without a data folder, tokens live only in memory.
    if (m_options.dataDir.empty())
        return;
    QJsonObject o;
    for (const auto& [token, owner] : m_tokens)
        o.insert(QString::fromStdString(token),
                 QJsonObject{{QStringLiteral("kind"), QString::fromStdString(owner.first)},
                             {QStringLiteral("inn"), QString::fromStdString(owner.second)}});
    const QString path = QString::fromStdString(m_options.dataDir + "/tokens.json");
    // QSaveFile writes to a temporary file and replaces tokens.json only on commit, so a failed
    // write leaves the previous file in place. The file is readable and writable by its owner
    // only.
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
        f.commit();
    }
}

// Guarded by m_lock, not by the service state lock, so journaling does not wait on handlers that
// hold lock().
void Stand::record(const httplib::Request& req)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_journal.append(requestAsJson(req));
}

QJsonArray Stand::journal()
{
    std::lock_guard<std::mutex> g(m_lock);
    // Returns a copy, so callers can read it after the lock is released.
    return m_journal;
}

void Stand::clearJournal()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_journal = QJsonArray();
}

void Stand::addFault(const Fault& f)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_faults.push_back(f);
}

void Stand::clearFaults()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_faults.clear();
}

// Faults are tried in the order they were added. The first whose pathPrefix begins req.path wins,
// and an empty prefix matches every path.
bool Stand::applyFault(const httplib::Request& req, httplib::Response& res)
{
    Fault f;
    {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = std::find_if(m_faults.begin(), m_faults.end(), [&req](const Fault& x) {
            return req.path.compare(0, x.pathPrefix.size(), x.pathPrefix) == 0;
        });
        if (it == m_faults.end())
            return false;
        // The fault is copied so that the sleep and the answer below run without holding m_lock
        // and still work after the entry is erased.
        f = *it;
        // times counts down only while positive. With times 2 the fault answers two requests and
        // is then erased; with 0 or -1 it stays for ever.
        if (it->times > 0 && --it->times == 0)
            m_faults.erase(it);
    }
    // The delay comes before any of the answers below, so it also slows each of them.
    if (f.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(f.delayMs));
    if (f.close) {
        // Cut the connection under the server's feet: the client gets no answer at all.
        if (req.ssl)
            ::shutdown(SSL_get_fd(const_cast<SSL*>(req.ssl)), SHUT_RDWR);
        // A request without TLS has no socket shut down here and receives this 500 status.
        res.status = 500;
        return true;
    }
    if (f.truncate) {
        // Example: with no body given, the announced length is 2000 bytes. The first call writes
        // 1000, and returning false ends the provider, so the other 1000 never arrive.
        const std::string body = f.body.empty() ? std::string(2000, 'x') : f.body;
        res.status = f.status ? f.status : 200;
        res.set_content_provider(body.size(), "text/plain; charset=utf-8",
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset == 0)
                                         sink.write(body.data(), body.size() / 2);
                                     return false; // the rest never comes
                                 });
        return true;
    }
    if (f.trickle > 0) {
        const std::string body = f.body.empty() ? std::string(200, 'x') : f.body;
        // f.trickle is bytes per write. Example: the 200-byte default body with trickle 50 goes
        // out in four writes of 50 bytes, with a one-second pause before each write after the
        // first, about three seconds in all.
        const size_t step = size_t(f.trickle);
        res.status = f.status ? f.status : 200;
        res.set_content_provider(body.size(), "text/plain; charset=utf-8",
                                 [body, step](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset > 0)
                                         std::this_thread::sleep_for(std::chrono::seconds(1));
                                     return sink.write(body.data() + offset,
                                                       std::min(step, body.size() - offset));
                                 });
        return true;
    }
    if (f.hugeBytes > 0) {
        // Example: hugeBytes 100000 with a known length goes out as 65536 bytes of the shared
        // chunk, then 34464.
        const size_t total = size_t(f.hugeBytes);
        res.status = f.status ? f.status : 200;
        // The body is never held in memory in full: every write repeats the same static 64 KiB of
        // 'x'.
        static const std::string chunk(1 << 16, 'x');
        if (!f.chunked) {
            res.set_content_provider(
                total, "text/plain; charset=utf-8", [total](size_t offset, size_t, httplib::DataSink& sink) {
                    return sink.write(chunk.data(), std::min(chunk.size(), total - offset));
                });
            return true;
        }
        // In the chunked form no length is sent. offset grows with each write, and sink.done()
        // ends the stream once it reaches total.
        res.set_chunked_content_provider(
            "text/plain; charset=utf-8", [total](size_t offset, httplib::DataSink& sink) {
                if (offset >= total) {
                    sink.done();
                    return true;
                }
                return sink.write(chunk.data(), std::min(chunk.size(), total - offset));
            });
        return true;
    }
    // Only a non-zero status answers here. The body is sent with a JSON content type whatever its
    // text.
    if (f.status) {
        res.status = f.status;
        res.set_content(f.body, "application/json; charset=utf-8");
        return true;
    }
    return false; // a delay alone: the service answers after it
}

std::string Stand::issueToken(const std::string& inn, const std::string& kind)
{
    // 24 random bytes encode to exactly 32 base64url characters with no padding, since 24 is a
    // multiple of 3.
    unsigned char raw[24];
    RAND_bytes(raw, sizeof raw);
    const std::string token = QByteArray(reinterpret_cast<const char*>(raw), sizeof raw)
                                  .toBase64(QByteArray::Base64UrlEncoding)
                                  .toStdString();
    std::lock_guard<std::mutex> g(m_tokenLock);
    m_tokens[token] = {kind, inn};
    // saveTokens runs while m_tokenLock is held, as its declaration requires, so two concurrent
    // issues cannot interleave their writes of the file.
    saveTokens();
    return token;
}

std::string Stand::tokenInn(const std::string& token, const std::string& kind)
{
    std::lock_guard<std::mutex> g(m_tokenLock);
    const auto it = m_tokens.find(token);
    // A token issued under another kind is treated as unknown, so a GIS MT access token cannot
    // stand in for a station client token, or the reverse.
    return it != m_tokens.end() && it->second.first == kind ? it->second.second : std::string();
}

void Stand::revokeTokens(const std::string& inn, const std::string& kind)
{
    std::lock_guard<std::mutex> g(m_tokenLock);
    for (auto it = m_tokens.begin(); it != m_tokens.end();)
        it = it->second.first == kind && it->second.second == inn ? m_tokens.erase(it) : std::next(it);
    saveTokens();
}

std::string Stand::bearerInn(const httplib::Request& req)
{
    const std::string auth = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // The scheme is matched case-sensitively and with exactly one space. Anything else, including
    // a missing header, yields an empty INN.
    if (auth.compare(0, prefix.size(), prefix) != 0)
        return {};
    return tokenInn(auth.substr(prefix.size()), "gismt");
}

std::string Stand::requireBearer(const httplib::Request& req, httplib::Response& res)
{
    std::string inn = bearerInn(req);
    // The 401 body is written into res here, so a caller that gets an empty result must stop
    // without writing another answer.
    if (inn.empty())
        replyJson(res,
                  QJsonObject{{QStringLiteral("error_message"),
                               QStringLiteral("Доступ запрещен: токен недействителен")},
                              {QStringLiteral("code"), 401}},
                  401);
    return inn;
}

QJsonObject requestAsJson(const httplib::Request& req)
{
    QJsonArray headers;
    // httplib adds these connection details as pseudo-headers. Leaving them out keeps the journal
    // to what the client sent.
    for (const auto& [name, value] : req.headers)
        if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
            headers.append(QJsonArray{QString::fromStdString(name), QString::fromStdString(value)});
    const QByteArray body = QByteArray::fromStdString(req.body);
    // The body appears twice: as UTF-8 text for reading, and as base64 so that binary bodies stay
    // exact.
    return QJsonObject{
        {QStringLiteral("method"), QString::fromStdString(req.method)},
        {QStringLiteral("target"), QString::fromStdString(req.target)},
        {QStringLiteral("path"), QString::fromStdString(req.path)},
        {QStringLiteral("version"), QString::fromStdString(req.version)},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("body"), QString::fromUtf8(body)},
        {QStringLiteral("bodyBase64"), QString::fromLatin1(body.toBase64())},
    };
}

void replyJson(httplib::Response& res, const QJsonObject& o, int status)
{
    res.status = status;
    res.set_content(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json; charset=utf-8");
}

void replyText(httplib::Response& res, const QByteArray& text, const char* contentType, int status)
{
    res.status = status;
    res.set_content(text.toStdString(), contentType);
}

QByteArray readDataFile(const Stand& stand, const std::string& relative, bool* found)
{
    *found = false;
    // Any relative path holding "..", even inside a name such as "a..b", is refused, so reads stay
    // inside the data folder. found stays false for such a path, for an unset folder and for a
    // file that cannot be opened.
    if (stand.options().dataDir.empty() || relative.find("..") != std::string::npos)
        return {};
    QFile f(QString::fromStdString(stand.options().dataDir + "/" + relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    *found = true;
    return f.readAll();
}
