#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// Checks a CMS signature (Base64 or DER) as the national services do: the signature over the
// content is valid and the signer's certificate leads to one of the trusted certificates (a CA,
// or the participant's own certificate trusted directly). Used by the service stand and tests.
struct VerifiedSignature
{
    bool ok = false;
    QString error;         // why not, in English for logs
    QByteArray content;    // the signed bytes (from the signature when attached)
    QString signerSubject; // as the Windows store renders it
    QString signerThumbprint;
};

// trusted: certificates in PEM or DER. detachedContent: the bytes a detached signature covers;
// empty for an attached signature.
VerifiedSignature verifySignature(const QByteArray& signature, const QList<QByteArray>& trusted,
                                  const QByteArray& detachedContent = {});
