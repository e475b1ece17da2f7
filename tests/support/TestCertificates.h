#pragma once
// Small certificates made on the fly for the certificate folder tests: EC P-256 keys (fast to
// make), any subject, any validity, optionally issued by another test certificate.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <utility>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace testcert {

struct Cert
{
    X509* cert = nullptr;
    EVP_PKEY* key = nullptr;
    Cert() = default;
    Cert(const Cert&) = delete;
    Cert& operator=(const Cert&) = delete;
    Cert(Cert&& o) noexcept : cert(o.cert), key(o.key)
    {
        o.cert = nullptr;
        o.key = nullptr;
    }
    Cert& operator=(Cert&& o) noexcept
    {
        std::swap(cert, o.cert);
        std::swap(key, o.key);
        return *this;
    }
    ~Cert()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// Entries in encoded order: {type (short name or dotted OID), value, set index or -1 for a new set}.
struct Entry
{
    QString type;
    QString value;
    bool sameSet = false; // joins the previous entry's relative name
};

inline X509_NAME* makeName(const QList<Entry>& entries)
{
    X509_NAME* name = X509_NAME_new();
    for (const Entry& e : entries) {
        const QByteArray t = e.type.toLatin1();
        const QByteArray v = e.value.toUtf8();
        ASN1_OBJECT* obj = OBJ_txt2obj(t.constData(), 0);
        X509_NAME_add_entry_by_OBJ(name, obj, MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(v.constData()), int(v.size()), -1,
                                   e.sameSet ? -1 : 0);
        ASN1_OBJECT_free(obj);
    }
    return name;
}

inline Cert make(const QList<Entry>& subject, int notBeforeDays, int notAfterDays,
                 const Cert* issuer = nullptr, bool ca = false)
{
    Cert c;
    c.key = EVP_EC_gen("P-256");
    c.cert = X509_new();
    X509_set_version(c.cert, 2);
    static long serial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(c.cert), serial++);
    X509_gmtime_adj(X509_getm_notBefore(c.cert), long(notBeforeDays) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(c.cert), long(notAfterDays) * 86400);
    X509_NAME* name = makeName(subject);
    X509_set_subject_name(c.cert, name);
    X509_set_issuer_name(c.cert, issuer ? X509_get_subject_name(issuer->cert) : name);
    X509_NAME_free(name);
    X509_set_pubkey(c.cert, c.key);
    if (ca) {
        X509V3_CTX ctx;
        X509V3_set_ctx(&ctx, c.cert, c.cert, nullptr, nullptr, 0);
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "critical,CA:TRUE");
        X509_add_ext(c.cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(c.cert, issuer ? issuer->key : c.key, EVP_sha256());
    return c;
}

inline QByteArray certPem(const Cert& c)
{
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, c.cert);
    char* p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    QByteArray out(p, int(n));
    BIO_free(b);
    return out;
}

inline QByteArray certDer(const Cert& c)
{
    unsigned char* p = nullptr;
    const int n = i2d_X509(c.cert, &p);
    QByteArray out(reinterpret_cast<char*>(p), n);
    OPENSSL_free(p);
    return out;
}

// PKCS#8 PEM, encrypted with AES-256 when a password is given.
inline QByteArray keyPem(const Cert& c, const QByteArray& password = {})
{
    BIO* b = BIO_new(BIO_s_mem());
    if (password.isEmpty())
        PEM_write_bio_PrivateKey(b, c.key, nullptr, nullptr, 0, nullptr, nullptr);
    else
        PEM_write_bio_PKCS8PrivateKey(b, c.key, EVP_aes_256_cbc(), password.constData(), int(password.size()),
                                      nullptr, nullptr);
    char* p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    QByteArray out(p, int(n));
    BIO_free(b);
    return out;
}

inline QByteArray pkcs12(const Cert& c, const QByteArray& password, const Cert* ca = nullptr)
{
    STACK_OF(X509)* cas = nullptr;
    if (ca) {
        cas = sk_X509_new_null();
        X509_up_ref(ca->cert);
        sk_X509_push(cas, ca->cert);
    }
    PKCS12* p12 = PKCS12_create(password.constData(), "test", c.key, c.cert, cas, 0, 0, 0, 0, 0);
    sk_X509_pop_free(cas, X509_free);
    unsigned char* p = nullptr;
    const int n = i2d_PKCS12(p12, &p);
    QByteArray out(reinterpret_cast<char*>(p), n);
    OPENSSL_free(p);
    PKCS12_free(p12);
    return out;
}

} // namespace testcert
