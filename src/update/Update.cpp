#include "update/Update.h"
#include "update/ReleaseKey.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace update {

namespace {

constexpr int kSignatureBytes = 64;

net::ApiCall vendorGet(const QString& url)
{
    net::ApiCall call;
    call.url = url;
    call.keepAlive = net::kKeepAliveDefault;
    call.log = net::LogWhen::Never;
    return call;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QString fourNumbers(const QString& version)
{
    QStringList parts = version.split(QLatin1Char('.'));
    QStringList out;
    for (int i = 0; i < 4; ++i)
        out << QString::number(parts.value(i).toUInt());
    return out.join(QLatin1Char('.'));
}

QString ownVersion()
{
    return fourNumbers(QStringLiteral(TARVENKOL_VERSION));
}

QString versionUrl(const net::Hosts& hosts)
{
    return hosts.vendor + QStringLiteral("/files/Version") + kProgram + QStringLiteral(".txt");
}
QString programUrl(const net::Hosts& hosts)
{
    return hosts.vendor + QStringLiteral("/files/") + kProgram + QStringLiteral(".exe");
}
QString signatureUrl(const net::Hosts& hosts)
{
    return programUrl(hosts) + QStringLiteral(".sig");
}
QString changeListUrl(const net::Hosts& hosts)
{
    return hosts.vendor + QStringLiteral("/changelog/");
}

VersionCheck checkVersion(net::Transport& transport, const net::Hosts& hosts)
{
    VersionCheck c;
    const net::ApiResult r = transport.ApiRequest(vendorGet(versionUrl(hosts)));
    if (r.status != 200)
        return c;
    c.published = r.body;
    c.own = ownVersion();
    c.result = c.published == c.own ? VersionCheck::Current : VersionCheck::Differs;
    return c;
}

QByteArray trustedKey(const QString& publicKeyFile, QString* error)
{
    if (publicKeyFile.isEmpty())
        return QByteArray(kReleaseKey);
    QFile f(publicKeyFile);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Не удалось прочитать открытый ключ обновлений ") + publicKeyFile;
        return {};
    }
    return f.readAll();
}

bool signatureVerifies(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKeyPem)
{
    if (signature.size() != kSignatureBytes || publicKeyPem.isEmpty())
        return false;
    BIO* bio = BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size()));
    if (!bio)
        return false;
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key)
        return false;
    bool ok = false;
    if (EVP_PKEY_get_id(key) == EVP_PKEY_ED25519) {
        if (EVP_MD_CTX* ctx = EVP_MD_CTX_new()) {
            ok = EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                 EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.constData()),
                                  size_t(signature.size()),
                                  reinterpret_cast<const unsigned char*>(data.constData()),
                                  size_t(data.size())) == 1;
            EVP_MD_CTX_free(ctx);
        }
    }
    EVP_PKEY_free(key);
    return ok;
}

Fetched fetchProgram(net::Transport& transport, const net::Hosts& hosts, const QByteArray& publicKeyPem,
                     const std::function<void(int value, int maximum)>& progress)
{
    Fetched f;
    net::ApiCall call = vendorGet(programUrl(hosts));
    call.headers << kAcceptProgram;
    net::ApiResult program = transport.ApiRequest(call);
    if (program.status != 200) {
        f.why = program.status == 0 ? noAnswerText(program, QStringLiteral("нет ответа"))
                                    : QStringLiteral("ответ ") + QString::number(program.status);
        return f;
    }
    const QByteArray body = program.bytes();
    program = {};
    if (progress) {
        // The bar counts hundreds of bytes, as far as the body goes.
        const int maximum = int(body.size() / 100);
        const int step = std::max(1, maximum / 100);
        for (int v = 0; v < maximum; v += step)
            progress(v, maximum);
        progress(maximum, maximum);
    }
    const net::ApiResult signature = transport.ApiRequest(vendorGet(signatureUrl(hosts)));
    if (signature.status != 200) {
        f.why = QStringLiteral("нет подписи программы");
        return f;
    }
    if (!signatureVerifies(body, signature.bytes(), publicKeyPem)) {
        f.why = QStringLiteral("подпись программы не верна");
        return f;
    }
    f.ok = true;
    f.program = body;
    return f;
}

bool installProgram(const QString& programPath, const QByteArray& program, QString* why)
{
    const QFileInfo exe(programPath);
    const QString dir = exe.absolutePath();
    const QByteArray target = QFile::encodeName(exe.absoluteFilePath());
    const QByteArray fresh = QFile::encodeName(dir + QLatin1Char('/') + kNewFile);
    const QByteArray kept = QFile::encodeName(dir + QLatin1Char('/') + kOldFile + QStringLiteral(".part"));
    const QByteArray old = QFile::encodeName(dir + QLatin1Char('/') + kOldFile);
    struct stat st;
    if (::stat(target.constData(), &st) != 0) {
        *why = QStringLiteral("программа не найдена: ") + programPath;
        return false;
    }
    const auto undo = [&](const QString& reason) {
        ::unlink(fresh.constData());
        ::unlink(kept.constData());
        *why = reason;
        return false;
    };

    ::unlink(fresh.constData());
    const int fd = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (fd < 0)
        return undo(QStringLiteral("не удалось создать ") + kNewFile);
    const bool written = writeAll(fd, program) && ::fchmod(fd, st.st_mode & 07777) == 0 && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written)
        return undo(QStringLiteral("не удалось записать ") + kNewFile);

    // The running program stays reachable under its own name throughout: a second name for it
    // first, then the new file renamed over the name in one step.
    ::unlink(kept.constData());
    if (::link(target.constData(), kept.constData()) != 0 &&
        !QFile::copy(QFile::decodeName(target), QFile::decodeName(kept)))
        return undo(QStringLiteral("не удалось сохранить прежнюю программу"));
    if (::rename(fresh.constData(), target.constData()) != 0)
        return undo(QStringLiteral("не удалось заменить программу"));
    // Only now the older previous program goes, replaced by the one just kept.
    if (::rename(kept.constData(), old.constData()) != 0)
        ::unlink(kept.constData());
    return true;
}

} // namespace update
