/*
 * Finds signing certificates in a folder and opens them with their private keys through OpenSSL.
 * certificates() lists the folder's .pfx/.p12, .pem and .crt/.cer files, rereading a file through
 * readFile only when its size or time changed; it de-duplicates by thumbprint and collects
 * messages for containers that would not open. open() rereads the chosen file, gets key and
 * certificate, checks that they match and builds the chain from the container's CA certificates
 * and the folder's extra certificates. Password prompts go through Dialogs only while m_mayAsk
 * allows; otherwise a protected container is deferred to a later listing.
 */
#include "signature/CertificateStore.h"
#include "signature/OpenSslPtr.h"

#include "core/AtomicFile.h"
#include "core/IniFile.h"
#include "platform/Dialogs.h"
#include "signature/CertificateSubject.h"
#include "signature/CryptoSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <vector>

namespace {

using ossl::BioPtr;
using ossl::CertsPtr;
using ossl::KeyPtr;
using ossl::P12Ptr;
using ossl::X509Ptr;

// Larger files are read as empty, like unopenable ones, and every caller treats empty bytes as
// nothing usable.
constexpr qint64 kMaxFileSize = 1 << 20; // certificate files are a few kilobytes
constexpr int kPasswordAttempts = 3;

const QString kPasswordTitle = QStringLiteral("Пароль контейнера");

QByteArray readSmallFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileSize)
        return {};
    return f.readAll();
}

BioPtr memBio(const QByteArray& bytes)
{
    // The memory BIO reads the array's storage without copying it, so the bytes must outlive the
    // BIO, as they do in each caller.
    return BioPtr(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
}

QByteArray certDer(X509* x)
{
    // The first call with a null output only measures the encoding; the second writes into the
    // buffer and advances p.
    const int len = i2d_X509(x, nullptr);
    if (len <= 0)
        return {};
    QByteArray der(len, Qt::Uninitialized);
    auto* p = reinterpret_cast<unsigned char*>(der.data());
    i2d_X509(x, &p);
    return der;
}

X509Ptr certFromDer(const QByteArray& der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &p, long(der.size())));
}

QDateTime asn1Time(const ASN1_TIME* t)
{
    struct tm tm = {};
    // A null or unparsable time gives an invalid QDateTime, which fillCertificateLists treats as
    // expired.
    if (!t || !ASN1_TIME_to_tm(t, &tm))
        return {};
    // struct tm counts years from 1900 and months from 0; certificate times are UTC.
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                     QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC);
}

StoredCertificate describe(X509* x, StoredCertificate::Container container, const QString& file,
                           const QString& keyFile = {})
{
    StoredCertificate c;
    c.container = container;
    c.file = file;
    c.keyFile = keyFile;
    c.der = certDer(x);
    c.subject = cert::renderSubject(X509_get_subject_name(x));
    c.thumbprint = ossl::thumbprintOf(x);
    c.notBefore = asn1Time(X509_get0_notBefore(x));
    c.notAfter = asn1Time(X509_get0_notAfter(x));
    return c;
}

bool isPem(const QByteArray& bytes)
{
    return bytes.contains("-----BEGIN ");
}

// Every certificate in a PEM file (any number) or a DER file (one).
std::vector<X509Ptr> readCertificates(const QByteArray& bytes)
{
    std::vector<X509Ptr> out;
    if (isPem(bytes)) {
        BioPtr bio = memBio(bytes);
        // Each call returns the file's next certificate, so a file holding a key, a leaf and its
        // chain yields all its certificates in file order.
        while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
            out.emplace_back(x);
    } else if (X509Ptr x = certFromDer(bytes)) {
        out.push_back(std::move(x));
    }
    ERR_clear_error(); // the end of a PEM file reads as an error
    return out;
}

bool hasPemKey(const QByteArray& bytes)
{
    // Any "... PRIVATE KEY-----" line counts, which covers plain, encrypted and algorithm-specific
    // key headers.
    return bytes.contains("PRIVATE KEY-----");
}

// Wipes a password as far as we hold it.
void wipe(QByteArray& b)
{
    if (!b.isEmpty())
        OPENSSL_cleanse(b.data(), size_t(b.size()));
    b.clear();
}
void wipe(QString& s)
{
    s.fill(QChar(0));
    s.clear();
}

// Asks a password through Dialogs; false when cancelled or when asking is not allowed now
// (dialogs null).
bool askPassword(Dialogs* dialogs, const QString& fileName, bool again, QByteArray* utf8)
{
    if (!dialogs)
        return false;
    const QString prompt = (again ? QStringLiteral("Неверный пароль.\n") : QString()) +
                           QStringLiteral("Введите пароль контейнера закрытого ключа «%1»:").arg(fileName);
    bool ok = false;
    QString text = dialogs->password(kPasswordTitle, prompt, &ok);
    if (!ok) {
        wipe(text);
        return false;
    }
    *utf8 = text.toUtf8();
    wipe(text);
    return true;
}

// Shared between readPrivateKey and the OpenSSL callback. asked tells whether a password was
// requested at all, cancelled whether the user declined, and again whether an earlier try failed.
struct PasswordContext
{
    Dialogs* dialogs;
    QString fileName;
    bool again = false;
    bool asked = false;
    bool cancelled = false;
};

int pemPasswordCallback(char* buf, int size, int, void* u)
{
    auto* ctx = static_cast<PasswordContext*>(u);
    ctx->asked = true;
    QByteArray pw;
    if (!askPassword(ctx->dialogs, ctx->fileName, ctx->again, &pw)) {
        ctx->cancelled = true;
        // Returning -1 aborts the decryption; the cancelled flag lets readPrivateKey tell a cancel
        // apart from a wrong password.
        return -1;
    }
    // A password longer than OpenSSL's buffer is cut to the buffer size.
    const int n = int(qMin<qsizetype>(pw.size(), size));
    memcpy(buf, pw.constData(), size_t(n));
    wipe(pw);
    return n;
}

// A private key from PEM or DER, encrypted or not; asks for the password when it is encrypted.
KeyPtr readPrivateKey(const QByteArray& bytes, Dialogs* dialogs, const QString& fileName, QString* error,
                      bool* cancelled)
{
    PasswordContext ctx{dialogs, fileName};
    // Each try parses the bytes from the start, since a failed decryption leaves nothing to
    // resume.
    for (int attempt = 0; attempt < kPasswordAttempts; ++attempt) {
        ctx.asked = false;
        ERR_clear_error();
        EVP_PKEY* key = nullptr;
        if (isPem(bytes)) {
            BioPtr bio = memBio(bytes);
            key = PEM_read_bio_PrivateKey(bio.get(), nullptr, pemPasswordCallback, &ctx);
        } else {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
            // DER is first tried as an unencrypted key of any type; only then as encrypted PKCS#8,
            // the DER form that calls the password callback.
            key = d2i_AutoPrivateKey(nullptr, &p, long(bytes.size()));
            if (!key) {
                BioPtr bio = memBio(bytes);
                key = d2i_PKCS8PrivateKey_bio(bio.get(), nullptr, pemPasswordCallback, &ctx);
            }
        }
        if (key) {
            ERR_clear_error();
            return KeyPtr(key);
        }
        if (ctx.cancelled) {
            if (cancelled)
                *cancelled = true;
            if (error)
                *error = QStringLiteral("Ввод пароля отменен");
            return {};
        }
        if (!ctx.asked)
            break; // not a password problem: the file itself is unreadable
        ctx.again = true;
    }
    // again is set only after a prompted try failed, so it separates a wrong password from a file
    // that never asked for one.
    if (error)
        *error = ctx.again ? QStringLiteral("Неверный пароль закрытого ключа «%1»").arg(fileName)
                           : QStringLiteral("Не удалось прочитать закрытый ключ «%1»: %2")
                                 .arg(fileName, Signer::opensslErrors());
    return {};
}

// The certificates of a PKCS#12 container that can be read without its password: those in
// unencrypted bags. The owner's is the one with a local key id (or the only one).
X509Ptr pkcs12PublicCertificate(PKCS12* p12)
{
    STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(p12);
    if (!safes)
        return {};
    std::vector<X509Ptr> plain;
    X509Ptr owner;
    // Only unencrypted data safes are read; encrypted ones need the password and are skipped. The
    // loop ends once an owner is found.
    for (int i = 0; i < sk_PKCS7_num(safes) && !owner; ++i) {
        PKCS7* p7 = sk_PKCS7_value(safes, i);
        if (OBJ_obj2nid(p7->type) != NID_pkcs7_data)
            continue;
        STACK_OF(PKCS12_SAFEBAG)* bags = PKCS12_unpack_p7data(p7);
        for (int j = 0; bags && j < sk_PKCS12_SAFEBAG_num(bags); ++j) {
            const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, j);
            if (PKCS12_SAFEBAG_get_nid(bag) != NID_certBag ||
                PKCS12_SAFEBAG_get_bag_nid(bag) != NID_x509Certificate)
                continue;
            X509Ptr x(PKCS12_SAFEBAG_get1_cert(bag));
            if (!x)
                continue;
            // A local key id marks the certificate paired with the container's key.
            if (PKCS12_SAFEBAG_get0_attr(bag, NID_localKeyID)) {
                owner = std::move(x);
                break;
            }
            plain.push_back(std::move(x));
        }
        sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    }
    sk_PKCS7_pop_free(safes, PKCS7_free);
    ERR_clear_error();
    // With no marked certificate, a single readable one is taken. With several, none is returned,
    // and readFile then opens the container with the password.
    if (!owner && plain.size() == 1)
        owner = std::move(plain.front());
    return owner;
}

struct Pkcs12Content
{
    KeyPtr key;
    X509Ptr cert;
    CertsPtr ca;
};

// Opens a PKCS#12 container: first without a password, then asking for it.
bool openPkcs12(PKCS12* p12, Dialogs* dialogs, const QString& fileName, Pkcs12Content* out, QString* error,
                bool* cancelled)
{
    QByteArray pw;
    // A container without a MAC, or whose MAC verifies with no password or an empty one, opens
    // without a prompt; pw then stays empty.
    bool found =
        !PKCS12_mac_present(p12) || PKCS12_verify_mac(p12, nullptr, 0) || PKCS12_verify_mac(p12, "", 0);
    for (int attempt = 0; !found && attempt < kPasswordAttempts; ++attempt) {
        if (!askPassword(dialogs, fileName, attempt > 0, &pw)) {
            if (cancelled)
                *cancelled = true;
            if (error)
                *error = QStringLiteral("Ввод пароля отменен");
            return false;
        }
        // The MAC check tests the password before anything is decrypted; a wrong one is wiped at
        // once, a right one is kept for PKCS12_parse.
        found = PKCS12_verify_mac(p12, pw.constData(), int(pw.size()));
        if (!found)
            wipe(pw);
    }
    ERR_clear_error();
    if (!found) {
        if (error)
            *error = QStringLiteral("Неверный пароль контейнера «%1»").arg(fileName);
        return false;
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    const int ok = PKCS12_parse(p12, pw.isEmpty() ? "" : pw.constData(), &key, &cert, &ca);
    wipe(pw);
    // Whatever PKCS12_parse returned is owned by out even on failure, so partial results are
    // freed.
    out->key.reset(key);
    out->cert.reset(cert);
    out->ca.reset(ca);
    if (!ok || !key || !cert) {
        if (error)
            *error = QStringLiteral("Контейнер «%1» не содержит сертификата с закрытым ключом (%2)")
                         .arg(fileName, Signer::opensslErrors());
        return false;
    }
    return true;
}

P12Ptr readPkcs12(const QByteArray& bytes)
{
    BioPtr bio = memBio(bytes);
    P12Ptr p12(d2i_PKCS12_bio(bio.get(), nullptr));
    // Parse errors are cleared from OpenSSL's queue; a null result just means the bytes are not
    // PKCS#12.
    ERR_clear_error();
    return p12;
}

// The chain above cert, from the given certificates (DER), the root included.
CertsPtr buildChain(X509* cert, const QList<QByteArray>& pool)
{
    CertsPtr chain(sk_X509_new_null());
    std::vector<X509Ptr> candidates;
    for (const QByteArray& der : pool)
        if (X509Ptr x = certFromDer(der))
            candidates.push_back(std::move(x));
    X509* current = cert;
    // The walk stops after 10 steps, at a self-signed certificate, when no issuer is found, or at
    // an issuer already in the chain, so cross-signed loops cannot repeat.
    for (int depth = 0; depth < 10; ++depth) {
        if (X509_check_issued(current, current) == X509_V_OK)
            break; // self-signed: the root is reached
        X509* issuer = nullptr;
        for (const X509Ptr& c : candidates)
            if (X509_cmp(c.get(), current) != 0 && X509_check_issued(c.get(), current) == X509_V_OK) {
                issuer = c.get();
                break;
            }
        if (!issuer)
            break;
        bool seen = false;
        for (int i = 0; i < sk_X509_num(chain.get()); ++i)
            seen = seen || X509_cmp(sk_X509_value(chain.get(), i), issuer) == 0;
        if (seen)
            break;
        // The chain holds its own reference to each issuer, so it stays valid after candidates are
        // freed on return.
        X509_up_ref(issuer);
        sk_X509_push(chain.get(), issuer);
        current = issuer;
    }
    ERR_clear_error();
    return chain;
}

QString keyFileFor(const QFileInfo& certFile)
{
    const QDir dir = certFile.absoluteDir();
    const QString base = certFile.completeBaseName();
    // The key must be a .key file with the same base name, both compared case-insensitively:
    // sign.CER pairs with SIGN.key.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files))
        if (fi.suffix().compare(QLatin1String("key"), Qt::CaseInsensitive) == 0 &&
            fi.completeBaseName().compare(base, Qt::CaseInsensitive) == 0)
            return fi.absoluteFilePath();
    return {};
}

enum class FileKind { Pkcs12, Pem, CertWithKey, Other };

FileKind kindOf(const QFileInfo& fi)
{
    const QString ext = fi.suffix().toLower();
    // The kind comes from the extension alone; the content decides later whether a certificate is
    // listed.
    if (ext == QLatin1String("pfx") || ext == QLatin1String("p12"))
        return FileKind::Pkcs12;
    if (ext == QLatin1String("pem"))
        return FileKind::Pem;
    if (ext == QLatin1String("crt") || ext == QLatin1String("cer"))
        return FileKind::CertWithKey;
    return FileKind::Other;
}

} // namespace

CertificateStore::CertificateStore(QString folder, Dialogs& dialogs)
    : m_folder(std::move(folder)), m_dialogs(dialogs)
{
    Signer::loadGostEngine();
}

QString CertificateStore::configuredFolder(const IniFile& ini, const QString& programDir)
{
    const QString dir = CryptoSettings(ini).certDir().trimmed();
    if (dir.isEmpty())
        return QDir(programDir).filePath(QStringLiteral("certs"));
    // A relative setting is resolved against programDir and cleaned: "../keys" with /opt/app gives
    // /opt/keys.
    return QDir::cleanPath(QDir(programDir).absoluteFilePath(dir));
}

CertificateStore::Status CertificateStore::status() const
{
    if (!Signer::loadGostEngine())
        return Status::NoEngine;
    if (!QFileInfo(m_folder).isDir())
        return Status::NoFolder;
    return Status::Ready;
}

QString CertificateStore::statusText() const
{
    QString reason;
    switch (status()) {
    case Status::Ready:
        return {};
    case Status::NoEngine:
        // Called again only to obtain the failure's reason text.
        Signer::loadGostEngine(&reason);
        return reason;
    case Status::NoFolder:
        return QStringLiteral("Не найдена папка сертификатов ") + QDir::toNativeSeparators(m_folder);
    }
    return {};
}

QList<StoredCertificate> CertificateStore::readFile(const QString& path, const QString& fileName,
                                                    bool* deferred, QString* unopened)
{
    QList<StoredCertificate> out;
    const QFileInfo fi(path);
    const QByteArray bytes = readSmallFile(path);
    if (bytes.isEmpty())
        return out;
    switch (kindOf(fi)) {
    case FileKind::Pkcs12: {
        P12Ptr p12 = readPkcs12(bytes);
        if (!p12)
            break;
        // A certificate readable without the password is listed without a prompt; the password is
        // asked for only in open().
        if (X509Ptr x = pkcs12PublicCertificate(p12.get())) {
            out.append(describe(x.get(), StoredCertificate::Container::Pkcs12, path));
            break;
        }
        Pkcs12Content content;
        bool cancelled = false;
        QString error;
        // With asking off, askPassword fails at once and openPkcs12 reports a cancel, so the file
        // is deferred rather than reported as unopened.
        if (openPkcs12(p12.get(), m_mayAsk ? &m_dialogs : nullptr, fileName, &content, &error, &cancelled))
            out.append(describe(content.cert.get(), StoredCertificate::Container::Pkcs12, path));
        else if (cancelled && !m_mayAsk)
            *deferred = true; // ask when asking is allowed again
        else if (!cancelled)
            *unopened = error; // so that a wrong password is not reported as a missing certificate
        break;
    }
    case FileKind::Pem: {
        // A PEM without a private key is not listed; its certificates only feed chainPool.
        if (!hasPemKey(bytes))
            break;
        const std::vector<X509Ptr> certs = readCertificates(bytes);
        if (!certs.empty())
            out.append(describe(certs.front().get(), StoredCertificate::Container::Pem, path));
        break;
    }
    case FileKind::CertWithKey: {
        const QString key = keyFileFor(fi);
        // A .crt or .cer without a matching .key file is not listed.
        if (key.isEmpty())
            break;
        const std::vector<X509Ptr> certs = readCertificates(bytes);
        if (!certs.empty())
            out.append(describe(certs.front().get(), StoredCertificate::Container::Pair, path, key));
        break;
    }
    case FileKind::Other:
        break;
    }
    return out;
}

QList<StoredCertificate> CertificateStore::certificates()
{
    QList<StoredCertificate> out;
    const QDir dir(m_folder);
    if (!dir.exists())
        return out;
    QSet<QString> seen;
    m_unopened.clear();
    // Name order, ignoring case, fixes the listing order and decides which file wins when a
    // thumbprint repeats.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        if (kindOf(fi) == FileKind::Other)
            continue;
        const QString path = fi.absoluteFilePath();
        Cached& cached = m_cache[path];
        if (cached.size != fi.size() || cached.modified != fi.lastModified()) {
            cached.size = fi.size();
            cached.modified = fi.lastModified();
            bool deferred = false;
            cached.unopened.clear();
            cached.certificates = readFile(path, fi.fileName(), &deferred, &cached.unopened);
            // -1 never equals a real size, so a deferred container is read again on the next
            // listing.
            if (deferred)
                cached.size = -1;
        }
        // A cached message is reported on every listing until its file changes.
        if (!cached.unopened.isEmpty())
            m_unopened << cached.unopened;
        for (const StoredCertificate& c : cached.certificates)
            if (!c.thumbprint.isEmpty() && !seen.contains(c.thumbprint)) {
                seen.insert(c.thumbprint);
                out.append(c);
            }
    }
    return out;
}

QList<QByteArray> CertificateStore::chainPool() const
{
    QList<QByteArray> pool;
    const QDir dir(m_folder);
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        const FileKind kind = kindOf(fi);
        if (kind != FileKind::Pem && kind != FileKind::CertWithKey)
            continue;
        const QByteArray bytes = readSmallFile(fi.absoluteFilePath());
        const std::vector<X509Ptr> certs = readCertificates(bytes);
        // Files with a key contribute what follows their own certificate.
        const bool keyed = kind == FileKind::Pem ? hasPemKey(bytes) : !keyFileFor(fi).isEmpty();
        // A keyed file's first certificate is the one readFile lists, so only what follows it
        // joins the pool. For example, a PEM with key, leaf and intermediate adds just the
        // intermediate.
        for (size_t i = keyed ? 1 : 0; i < certs.size(); ++i)
            pool.append(certDer(certs[i].get()));
    }
    return pool;
}

SigningKey CertificateStore::open(const StoredCertificate& c, QString* error, bool* cancelled)
{
    Dialogs* asker = m_mayAsk ? &m_dialogs : nullptr;
    if (cancelled)
        *cancelled = false;
    auto failWith = [&](const QString& text) {
        if (error)
            *error = text;
        return SigningKey();
    };
    const QString fileName = QFileInfo(c.file).fileName();
    const QByteArray bytes = readSmallFile(c.file);
    if (bytes.isEmpty())
        return failWith(QStringLiteral("Не удалось прочитать файл сертификата «%1»").arg(fileName));

    // Certificates from the opened file itself are prepended below, so they are tried as issuers
    // before the folder's.
    QList<QByteArray> pool = chainPool();
    KeyPtr key;
    X509Ptr cert;
    switch (c.container) {
    case StoredCertificate::Container::Pkcs12: {
        P12Ptr p12 = readPkcs12(bytes);
        if (!p12)
            return failWith(QStringLiteral("Файл «%1» не является контейнером PKCS#12").arg(fileName));
        Pkcs12Content content;
        if (!openPkcs12(p12.get(), asker, fileName, &content, error, cancelled))
            return {};
        key = std::move(content.key);
        cert = std::move(content.cert);
        for (int i = 0; content.ca && i < sk_X509_num(content.ca.get()); ++i)
            pool.prepend(certDer(sk_X509_value(content.ca.get(), i)));
        break;
    }
    case StoredCertificate::Container::Pem:
    case StoredCertificate::Container::Pair: {
        std::vector<X509Ptr> certs = readCertificates(bytes);
        for (X509Ptr& x : certs) {
            // The certificate with the listed thumbprint signs; every other certificate in the
            // file goes to the pool.
            if (!cert && ossl::thumbprintOf(x.get()) == c.thumbprint)
                cert = std::move(x);
            else
                pool.prepend(certDer(x.get()));
        }
        const QByteArray keyBytes =
            c.container == StoredCertificate::Container::Pem ? bytes : readSmallFile(c.keyFile);
        key = readPrivateKey(
            keyBytes, asker,
            c.container == StoredCertificate::Container::Pem ? fileName : QFileInfo(c.keyFile).fileName(),
            error, cancelled);
        if (!key)
            return {};
        break;
    }
    }
    // The file may have changed since it was listed, so a missing or different certificate is
    // refused.
    if (!cert || ossl::thumbprintOf(cert.get()) != c.thumbprint)
        return failWith(
            QStringLiteral("Сертификат в файле «%1» изменился. Откройте список сертификатов заново")
                .arg(fileName));
    // Checks that the key belongs to the certificate's public key.
    if (!X509_check_private_key(cert.get(), key.get())) {
        ERR_clear_error();
        return failWith(QStringLiteral("Закрытый ключ в «%1» не соответствует сертификату").arg(fileName));
    }
    CertsPtr chain = buildChain(cert.get(), pool);
    // The SigningKey takes over the certificate, the key and the chain.
    return SigningKey(cert.release(), key.release(), chain.release());
}

bool CertificateStore::addPkcs12(const QString& path, QString* error, QString* thumbprint, bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    const QFileInfo src(path);
    const QString fileName = src.fileName();
    auto failWith = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!src.isFile() || src.size() > kMaxFileSize)
        return failWith(QStringLiteral("Файл «%1» не является контейнером PKCS#12").arg(fileName));
    const QByteArray bytes = readSmallFile(path);
    P12Ptr p12 = readPkcs12(bytes);
    if (!p12)
        return failWith(QStringLiteral("Файл «%1» не является контейнером PKCS#12").arg(fileName));
    Pkcs12Content content;
    // Here a password may always be asked, regardless of m_mayAsk.
    if (!openPkcs12(p12.get(), &m_dialogs, fileName, &content, error, cancelled))
        return false;
    const StoredCertificate described =
        describe(content.cert.get(), StoredCertificate::Container::Pkcs12, {});
    content.key.reset(); // the key was only needed to prove the password and the pair
    if (thumbprint)
        *thumbprint = described.thumbprint;

    // This call also refreshes the cache; a thumbprint already present makes the add succeed
    // without copying.
    for (const StoredCertificate& c : certificates())
        if (c.thumbprint == described.thumbprint)
            return true; // already there

    if (!QDir().mkpath(m_folder))
        return failWith(QStringLiteral("Не удалось создать папку сертификатов ") +
                        QDir::toNativeSeparators(m_folder));
    const QDir dir(m_folder);
    // The source's own name, made unique in the folder; the extension is kept as it is.
    QString target = dir.filePath(fileName);
    // With a.pfx present, the copy becomes "a (2).pfx", then "a (3).pfx".
    for (int n = 2; QFileInfo::exists(target); ++n)
        target =
            dir.filePath(QStringLiteral("%1 (%2).%3").arg(src.completeBaseName()).arg(n).arg(src.suffix()));
    const WriteResult written = writeFileAtomically(target, bytes, true);
    if (!written.ok)
        return failWith(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(target));
    // Remember what the new file holds, so listing does not ask for the password again.
    const QFileInfo fi(target);
    Cached& cached = m_cache[fi.absoluteFilePath()];
    cached.size = fi.size();
    cached.modified = fi.lastModified();
    StoredCertificate stored = described;
    // describe was given no file above, so the copy's absolute path, the cache's key, is set here.
    stored.file = fi.absoluteFilePath();
    cached.certificates = {stored};
    return true;
}
