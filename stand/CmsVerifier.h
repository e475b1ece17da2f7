#pragma once
#include <memory>
#include <string>
#include <vector>

// Checks CMS SignedData (CAdES-BES) the program sends: the signature itself, and the signer's
// chain against the certificates the stand trusts. GOST keys go through the gost engine.
struct CmsResult
{
    bool ok = false;
    std::string error;         // why it failed, for the answer
    std::string content;       // the signed content (attached signatures)
    std::string signerSubject; // one line, RFC 2253
    std::string signerInn;     // the organisation's INN (1.2.643.100.4), else the person's
    bool badSignature = false; // the signature itself is wrong (not only its chain)
};

class CmsVerifier
{
public:
    explicit CmsVerifier(const std::vector<std::string>& trustedPemFiles);
    ~CmsVerifier();

    // der: the signature in DER (decode Base64 first). detached: the content of a detached
    // signature, or nullptr for an attached one.
    CmsResult verify(const std::string& der, const std::string* detached) const;
    // The same for Base64 text (line breaks allowed).
    CmsResult verifyBase64(const std::string& base64, const std::string* detached) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
