/*
 * Verifies a CMS signature against a set of trusted certificates with OpenSSL and returns the
 * signed content with the first signer's subject and thumbprint. The input is turned into DER and
 * parsed, then checked by CMS_verify against a store built from the trusted list. The gost engine
 * is loaded first so that GOST signatures can be read. Each failure returns early with ok false
 * and an English error.
 */
#include "signature/SignatureVerifier.h"
#include "signature/OpenSslPtr.h"

#include "signature/CertificateSubject.h"
#include "signature/Signer.h"

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace {

using ossl::BioPtr;
using ossl::CmsPtr;
using ossl::StorePtr;

BioPtr memBio(const QByteArray& bytes)
{
    // The BIO reads the QByteArray's buffer without copying, so the array must outlive it.
    return BioPtr(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
}

bool addTrusted(X509_STORE* store, const QByteArray& bytes)
{
    bool any = false;
    // A PEM input may hold several certificates, and each one is added; anything else is read as a
    // single DER certificate. The result is true when at least one was added.
    if (bytes.contains("-----BEGIN ")) {
        BioPtr bio = memBio(bytes);
        while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
            any = X509_STORE_add_cert(store, x) || any;
            X509_free(x);
        }
    } else {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        if (X509* x = d2i_X509(nullptr, &p, long(bytes.size()))) {
            any = X509_STORE_add_cert(store, x);
            X509_free(x);
        }
    }
    // Clears errors from a failed parse or a duplicate add so they do not show up in a later
    // verification message.
    ERR_clear_error();
    return any;
}

} // namespace

VerifiedSignature verifySignature(const QByteArray& signature, const QList<QByteArray>& trusted,
                                  const QByteArray& detachedContent)
{
    VerifiedSignature r;
    Signer::loadGostEngine();
    ERR_clear_error();
    // Base64 (with or without line breaks) or DER as it is.
    QByteArray der = signature;
    // Input whose first byte is not '\x30' is taken as Base64. CR, LF and spaces are removed first
    // because decoding is set to abort on any character outside the alphabet.
    if (!signature.isEmpty() && signature.front() != '\x30') {
        QByteArray compact = signature;
        compact.replace("\r", "").replace("\n", "").replace(" ", "");
        der = QByteArray::fromBase64(compact, QByteArray::AbortOnBase64DecodingErrors);
    }
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, long(der.size())));
    if (!cms) {
        r.error = QStringLiteral("not a CMS signature");
        return r;
    }
    StorePtr store(X509_STORE_new());
    for (const QByteArray& t : trusted)
        addTrusted(store.get(), t);
    // A participant certificate may be trusted on its own, without its CA.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
    X509_STORE_set_purpose(store.get(), X509_PURPOSE_ANY);

    const bool detached = CMS_is_detached(cms.get()) == 1;
    if (detached && detachedContent.isEmpty()) {
        r.error = QStringLiteral("detached signature without its content");
        return r;
    }
    BioPtr content = detached ? memBio(detachedContent) : nullptr;
    BioPtr out(BIO_new(BIO_s_mem()));
    // An attached signature gets a null content BIO, and CMS_verify reads the data from the CMS
    // itself; CMS_BINARY keeps line ends as they were signed.
    if (CMS_verify(cms.get(), nullptr, store.get(), content.get(), out.get(), CMS_BINARY) != 1) {
        r.error = QStringLiteral("verification failed: ") + Signer::opensslErrors();
        return r;
    }
    char* data = nullptr;
    const long n = BIO_get_mem_data(out.get(), &data);
    r.content = QByteArray(data, int(n));
    STACK_OF(X509)* signers = CMS_get0_signers(cms.get());
    if (signers && sk_X509_num(signers) > 0) {
        X509* s = sk_X509_value(signers, 0);
        r.signerSubject = cert::renderSubject(X509_get_subject_name(s));
        r.signerThumbprint = ossl::thumbprintOf(s);
    }
    sk_X509_free(signers);
    r.ok = true;
    return r;
}
