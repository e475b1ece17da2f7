// The gost engine is reached through OpenSSL's ENGINE interface, which OpenSSL 3 keeps but
// marks deprecated; the engine has no provider form in Debian 12.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "signature/Signer.h"
#include "signature/OpenSslPtr.h"

#include <QStringList>

#include <openssl/cms.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>

SigningKey::SigningKey(X509* certificate, EVP_PKEY* key, stack_st_X509* chain)
    : m_cert(certificate), m_key(key), m_chain(chain)
{
}

SigningKey::SigningKey(SigningKey&& other) noexcept
    : m_cert(other.m_cert), m_key(other.m_key), m_chain(other.m_chain)
{
    // The moved-from object is left null, so its destructor frees nothing.
    other.m_cert = nullptr;
    other.m_key = nullptr;
    other.m_chain = nullptr;
}

SigningKey& SigningKey::operator=(SigningKey&& other) noexcept
{
    if (this != &other) {
        // This object's own objects are freed first. Swapping then hands the other's pointers here
        // and leaves the other holding the nulls that reset set.
        reset();
        std::swap(m_cert, other.m_cert);
        std::swap(m_key, other.m_key);
        std::swap(m_chain, other.m_chain);
    }
    return *this;
}

SigningKey::~SigningKey()
{
    reset();
}

void SigningKey::reset()
{
    // Each of these OpenSSL frees accepts null, so reset works on an empty or moved-from key.
    // sk_X509_pop_free frees every certificate in the chain as well as the stack.
    X509_free(m_cert);
    EVP_PKEY_free(m_key);
    sk_X509_pop_free(m_chain, X509_free);
    m_cert = nullptr;
    m_key = nullptr;
    m_chain = nullptr;
}

QString Signer::opensslErrors()
{
    QStringList parts;
    unsigned long e;
    // Drains the thread's OpenSSL error queue, so a second call right after returns empty; the
    // entries are joined with "; ".
    while ((e = ERR_get_error()) != 0) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        parts << QString::fromLatin1(buf);
    }
    return parts.join(QLatin1String("; "));
}

bool Signer::loadGostEngine(QString* reason)
{
    // The statics cache the first attempt's result: a failed load is not retried, and every later
    // call returns the same flag and reason.
    static std::once_flag once;
    static bool loaded = false;
    static QString why;
    std::call_once(once, [] {
        // ENGINE_by_id finds the shared module in OpenSSL's engines folder (or OPENSSL_ENGINES).
        ENGINE* e = ENGINE_by_id("gost");
        if (!e) {
            why = QStringLiteral("Не найден модуль ГОСТ-криптографии OpenSSL (gost engine): ") +
                  opensslErrors();
            return;
        }
        // ENGINE_by_id gave a structural reference and ENGINE_init adds the functional one; each
        // failure path releases what was taken so far.
        if (!ENGINE_init(e)) {
            why = QStringLiteral("Не удалось запустить модуль ГОСТ-криптографии OpenSSL: ") + opensslErrors();
            ENGINE_free(e);
            return;
        }
        // Key formats, signatures, digests and ciphers (the ciphers for GOST-protected PKCS#12).
        if (!ENGINE_set_default(e, ENGINE_METHOD_PKEY_METHS | ENGINE_METHOD_PKEY_ASN1_METHS |
                                       ENGINE_METHOD_DIGESTS | ENGINE_METHOD_CIPHERS)) {
            why =
                QStringLiteral("Не удалось подключить модуль ГОСТ-криптографии OpenSSL: ") + opensslErrors();
            ENGINE_finish(e);
            ENGINE_free(e);
            return;
        }
        // The functional reference from ENGINE_init stays for the life of the process.
        ENGINE_free(e);
        loaded = true;
    });
    if (reason)
        *reason = why;
    return loaded;
}

namespace {

using ossl::BioPtr;
using ossl::CmsPtr;

bool fail(QString* error, const QString& text)
{
    // Reading the details empties the error queue. With a null error the queue is left for a later
    // call.
    if (error) {
        const QString details = Signer::opensslErrors();
        *error = details.isEmpty() ? text : text + QStringLiteral(": ") + details;
    }
    return false;
}

const EVP_MD* digestFor(EVP_PKEY* key)
{
    int nid = NID_undef;
    // A failed query or an undefined digest falls back to SHA-256, as does a digest NID that
    // OpenSSL cannot resolve.
    if (EVP_PKEY_get_default_digest_nid(key, &nid) <= 0 || nid == NID_undef)
        nid = NID_sha256;
    // Keys that sign without a separate digest (Ed25519) report "undef"; CMS needs one anyway.
    const EVP_MD* md = EVP_get_digestbynid(nid);
    return md ? md : EVP_sha256();
}

} // namespace

QByteArray Signer::signDer(const SigningKey& key, const QByteArray& data, bool detached, QString* error)
{
    // Stale errors from earlier calls are cleared so that the details in a failure message belong
    // to this signing.
    ERR_clear_error();
    if (key.isNull()) {
        fail(error, QStringLiteral("Нет закрытого ключа для подписи"));
        return {};
    }
    // CMS_BINARY: the bytes are signed exactly as given, no MIME line-end conversion.
    // CMS_CADES with a non-SHA-1 digest adds signing-certificate-v2 over the same digest.
    const unsigned flags =
        CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP | CMS_CADES | (detached ? CMS_DETACHED : 0u);
    // CMS_PARTIAL makes CMS_sign return an unfinished structure with no signer, so the signer and
    // the extra certificates can be added before CMS_final.
    CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
    if (!cms) {
        fail(error, QStringLiteral("Не удалось создать подпись"));
        return {};
    }
    const EVP_MD* md = digestFor(key.key());
    if (!CMS_add1_signer(cms.get(), key.certificate(), key.key(), md, flags)) {
        fail(error, QStringLiteral("Не удалось создать подпись ключом сертификата"));
        return {};
    }
    // The signer's own certificate is skipped because CMS_add1_signer already put it in. The rest
    // of the chain follows in stack order.
    if (stack_st_X509* chain = key.chain()) {
        for (int i = 0; i < sk_X509_num(chain); ++i)
            if (X509_cmp(sk_X509_value(chain, i), key.certificate()) != 0 &&
                !CMS_add1_cert(cms.get(), sk_X509_value(chain, i))) {
                fail(error, QStringLiteral("Не удалось добавить цепочку сертификатов"));
                return {};
            }
    }
    BioPtr in(BIO_new_mem_buf(data.constData(), int(data.size())));
    // CMS_final reads the data, computes the digest and the signature, and embeds the bytes when
    // the signature is attached.
    if (!in || !CMS_final(cms.get(), in.get(), nullptr, flags)) {
        fail(error, QStringLiteral("Не удалось подписать данные"));
        return {};
    }
    // i2d is called twice: with a null output it returns the length, then it writes into a buffer
    // of that size.
    const int len = i2d_CMS_ContentInfo(cms.get(), nullptr);
    if (len <= 0) {
        fail(error, QStringLiteral("Не удалось записать подпись"));
        return {};
    }
    QByteArray der(len, Qt::Uninitialized);
    auto* p = reinterpret_cast<unsigned char*>(der.data());
    i2d_CMS_ContentInfo(cms.get(), &p);
    return der;
}

QString Signer::sign(const SigningKey& key, const QByteArray& data, bool detached, QString* error)
{
    const QByteArray der = signDer(key, data, detached, error);
    // QByteArray::toBase64 writes no line breaks, so the result is one line. An empty DER means
    // failure and gives an empty string.
    return der.isEmpty() ? QString() : QString::fromLatin1(der.toBase64());
}
