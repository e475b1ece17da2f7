/*
 * Signs with a PEM Ed25519 key through OpenSSL's one-shot EVP_DigestSign, passing no digest type
 * because Ed25519 hashes internally.
 */
#pragma once
#include <QByteArray>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace testutil {

// A raw Ed25519 signature (64 bytes) of data with a PEM private key; empty on failure.
inline QByteArray ed25519Sign(const QByteArray& data, const QByteArray& privateKeyPem)
{
    BIO* bio = BIO_new_mem_buf(privateKeyPem.constData(), int(privateKeyPem.size()));
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    // The key is fully parsed by now, so the BIO can be freed before signing.
    BIO_free(bio);
    if (!key)
        return {};
    QByteArray sig(64, '\0');
    size_t len = size_t(sig.size());
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok =
        ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size())) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    // Trimmed to the length OpenSSL reports; any failure gives an empty array.
    return ok ? sig.left(qsizetype(len)) : QByteArray();
}

} // namespace testutil
