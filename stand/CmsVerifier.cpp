// The gost engine is reached through OpenSSL's ENGINE interface, deprecated in OpenSSL 3 but
// the only form Debian 12 ships.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "CmsVerifier.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <mutex>

namespace {

// Runs at most once per process. When the engine is absent the verifier is still built, and
// GOST-signed documents then fail in verify. A successful ENGINE_init keeps a functional
// reference, so the engine stays set as default after ENGINE_free releases the one from
// ENGINE_by_id.
void loadGostEngine()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ENGINE* e = ENGINE_by_id("gost");
        if (!e) {
            fprintf(stderr, "tarvenkol-stand: gost engine not found; GOST signatures cannot be checked\n");
            ERR_clear_error();
            return;
        }
        if (ENGINE_init(e))
            ENGINE_set_default(e, ENGINE_METHOD_PKEY_METHS | ENGINE_METHOD_PKEY_ASN1_METHS |
                                      ENGINE_METHOD_DIGESTS);
        ENGINE_free(e);
        // Clears the queue so that leftovers from loading are not later reported by opensslErrors
        // as part of a signature failure.
        ERR_clear_error();
    });
}

// Drains this thread's OpenSSL error queue into one line joined by "; ". It returns an empty
// string when the queue is empty.
std::string opensslErrors()
{
    std::string s;
    while (unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!s.empty())
            s += "; ";
        s += buf;
    }
    return s;
}

} // namespace

struct CmsVerifier::Impl
{
    X509_STORE* store = nullptr;
};

// An unreadable file is reported and skipped. Every certificate in a multi-certificate PEM is
// added. The store keeps its own reference, so each parsed certificate is freed right away.
CmsVerifier::CmsVerifier(const std::vector<std::string>& trustedPemFiles) : m(std::make_unique<Impl>())
{
    loadGostEngine();
    m->store = X509_STORE_new();
    // Qualified certificates differ in their key usages; the chain to a trusted CA is what counts.
    X509_STORE_set_purpose(m->store, X509_PURPOSE_ANY);
    for (const std::string& path : trustedPemFiles) {
        FILE* f = fopen(path.c_str(), "r");
        if (!f) {
            fprintf(stderr, "tarvenkol-stand: cannot read %s\n", path.c_str());
            continue;
        }
        while (X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr)) {
            X509_STORE_add_cert(m->store, cert);
            X509_free(cert);
        }
        fclose(f);
        // PEM_read_X509 ends each file by failing at end of input, which leaves an error queued.
        // That error is cleared here.
        ERR_clear_error();
    }
}

CmsVerifier::~CmsVerifier()
{
    X509_STORE_free(m->store);
}

namespace {

// The OID is taken in numeric form only (no_name 1), and only the first matching entry is read.
// The result is empty when the OID, the entry or the UTF-8 conversion is missing.
std::string entryText(X509_NAME* name, const char* oid)
{
    ASN1_OBJECT* obj = OBJ_txt2obj(oid, 1);
    const int idx = obj ? X509_NAME_get_index_by_OBJ(name, obj, -1) : -1;
    ASN1_OBJECT_free(obj);
    if (idx < 0)
        return {};
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, idx)));
    if (n < 0)
        return {};
    std::string v(reinterpret_cast<char*>(utf8), size_t(n));
    OPENSSL_free(utf8);
    return v;
}

std::string subjectInn(X509_NAME* name)
{
    std::string inn = entryText(name, "1.2.643.100.4");
    if (inn.empty())
        inn = entryText(name, "1.2.643.3.131.1.1");
    // A 12-character value beginning with "00" is cut to 10, so "007712345678" becomes
    // "7712345678". Other lengths are kept as they are.
    if (inn.size() == 12 && inn.compare(0, 2, "00") == 0)
        inn = inn.substr(2);
    return inn;
}

} // namespace

// Input that fails to parse as CMS counts as a bad signature. A null detached pointer passes no
// content BIO, and CMS_verify then uses the attached content. CMS_BINARY stops any text
// translation of the content.
CmsResult CmsVerifier::verify(const std::string& der, const std::string* detached) const
{
    CmsResult r;
    BIO* in = BIO_new_mem_buf(der.data(), int(der.size()));
    CMS_ContentInfo* cms = d2i_CMS_bio(in, nullptr);
    BIO_free(in);
    if (!cms) {
        r.error = "not a CMS structure: " + opensslErrors();
        r.badSignature = true;
        return r;
    }
    BIO* content = detached ? BIO_new_mem_buf(detached->data(), int(detached->size())) : nullptr;
    BIO* out = BIO_new(BIO_s_mem());
    if (CMS_verify(cms, nullptr, m->store, content, out, CMS_BINARY) == 1) {
        r.ok = true;
        char* data = nullptr;
        const long n = BIO_get_mem_data(out, &data);
        r.content.assign(data, size_t(n));
        // The signer list comes from a get0 call, so sk_X509_free releases only the stack and not
        // the certificates. Only the first signer's subject and INN are reported.
        STACK_OF(X509)* signers = CMS_get0_signers(cms);
        if (signers && sk_X509_num(signers) > 0) {
            BIO* name = BIO_new(BIO_s_mem());
            X509_NAME_print_ex(name, X509_get_subject_name(sk_X509_value(signers, 0)), 0,
                               XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
            char* text = nullptr;
            const long len = BIO_get_mem_data(name, &text);
            r.signerSubject.assign(text, size_t(len));
            BIO_free(name);
            r.signerInn = subjectInn(X509_get_subject_name(sk_X509_value(signers, 0)));
        }
        sk_X509_free(signers);
    } else {
        r.error = "signature check failed: " + opensslErrors();
        // Tell a wrong signature from a chain that ends at an untrusted CA.
        BIO* again = detached ? BIO_new_mem_buf(detached->data(), int(detached->size())) : nullptr;
        r.badSignature =
            CMS_verify(cms, nullptr, nullptr, again, nullptr, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1;
        BIO_free(again);
        ERR_clear_error();
    }
    BIO_free(out);
    BIO_free(content);
    CMS_ContentInfo_free(cms);
    return r;
}

// Only CR, LF and space are removed. Tabs or other characters stay in and make decoding fail,
// which returns "not Base64" with badSignature left false.
CmsResult CmsVerifier::verifyBase64(const std::string& base64, const std::string* detached) const
{
    std::string clean;
    for (char c : base64)
        if (c != '\r' && c != '\n' && c != ' ')
            clean += c;
    // EVP_DecodeBlock writes 3 bytes for every 4 characters, so the input length is always enough
    // room for the output.
    std::string der(clean.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(der.data()),
                                  reinterpret_cast<const unsigned char*>(clean.data()), int(clean.size()));
    if (n < 0) {
        CmsResult r;
        r.error = "not Base64";
        return r;
    }
    // EVP_DecodeBlock counts the padding as zero bytes. Each trailing '=' therefore removes one
    // byte: "QUI=" decodes to 3 bytes and is cut to 2.
    size_t len = size_t(n);
    if (clean.size() >= 1 && clean[clean.size() - 1] == '=')
        --len;
    if (clean.size() >= 2 && clean[clean.size() - 2] == '=')
        --len;
    der.resize(len);
    return verify(der, detached);
}
