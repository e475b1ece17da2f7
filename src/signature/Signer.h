#pragma once
#include <QByteArray>
#include <QString>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;
struct stack_st_X509;

// A certificate with its private key and the certificates above it, as opened from the
// certificate folder for one signing operation. Owns its OpenSSL objects; the key is freed
// (and wiped by OpenSSL) when the object goes.
class SigningKey
{
public:
    SigningKey() = default;
    SigningKey(X509* certificate, EVP_PKEY* key, stack_st_X509* chain); // takes ownership
    SigningKey(SigningKey&& other) noexcept;
    SigningKey& operator=(SigningKey&& other) noexcept;
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;
    ~SigningKey();

    bool isNull() const { return !m_cert || !m_key; }
    X509* certificate() const { return m_cert; }
    EVP_PKEY* key() const { return m_key; }
    stack_st_X509* chain() const { return m_chain; } // may be null

private:
    void reset();
    X509* m_cert = nullptr;
    EVP_PKEY* m_key = nullptr;
    stack_st_X509* m_chain = nullptr;
};

// CAdES-BES signatures: CMS SignedData with the signed attributes content-type, message-digest,
// signing-time and signing-certificate-v2, the signer's certificate and its chain included.
// The digest is the key's own (GOST R 34.11-2012 for GOST R 34.10-2012 keys, SHA-256 for RSA
// and EC), so any key type OpenSSL can sign with works.
class Signer
{
public:
    // Loads the gost engine into this process once and makes its algorithms available to
    // every later OpenSSL call. Without it GOST keys cannot be read; reason says why.
    static bool loadGostEngine(QString* reason = nullptr);

    // DER of the signature over exactly data; attached holds the data, detached does not.
    // Empty with *error on failure.
    static QByteArray signDer(const SigningKey& key, const QByteArray& data, bool detached,
                              QString* error = nullptr);
    // The same as Base64 on one line (no CR or LF).
    static QString sign(const SigningKey& key, const QByteArray& data, bool detached,
                        QString* error = nullptr);

    // Text of the last OpenSSL errors (emptying OpenSSL's error queue), for details in messages.
    static QString opensslErrors();
};
