#pragma once
#include "signature/Signer.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

class Dialogs;
class IniFile;

// One certificate with a private key in the certificate folder.
struct StoredCertificate
{
    enum class Container { Pkcs12, Pem, Pair };
    Container container = Container::Pkcs12;
    QString file;        // the container; for a pair the certificate file
    QString keyFile;     // for a pair: NAME.key
    QByteArray der;      // the certificate
    QString subject;     // as the Windows store renders it
    QString thumbprint;  // SHA-1 of the certificate, upper-case hex
    QDateTime notBefore; // UTC
    QDateTime notAfter;  // UTC
};

// The user's certificates with private keys, kept as files in one folder (key CertDir of the
// section Crypto; by default the folder "certs" in the program folder):
//   NAME.pfx / NAME.p12      PKCS#12 container;
//   NAME.pem                 certificate(s) and a private key in one PEM file;
//   NAME.crt (or .cer)       certificate, with its key in NAME.key beside it (PEM or DER).
// Certificates without a key in the folder (a CA's ca.crt) complete the chains.
// Container and key passwords are asked through Dialogs for the one operation that needs
// them and are wiped afterwards; nothing secret is kept by this object.
class CertificateStore
{
public:
    enum class Status { Ready, NoEngine, NoFolder };

    CertificateStore(QString folder, Dialogs& dialogs);

    static QString configuredFolder(const IniFile& ini, const QString& programDir);

    const QString& folder() const { return m_folder; }
    Status status() const;
    QString statusText() const; // Russian, empty when ready

    // Every certificate with a key, in store order (files by name), each certificate once.
    // A PKCS#12 container whose certificates are encrypted asks for its password once per
    // change of the file; a refused prompt leaves that container out.
    QList<StoredCertificate> certificates();
    // Why containers were left out of the last listing (a wrong password), one text each.
    QStringList unopened() const { return m_unopened; }

    // The private key and chain of a listed certificate, asking for a password when the key is
    // protected. Null with *error (Russian) when it cannot be opened or the user cancelled.
    SigningKey open(const StoredCertificate& certificate, QString* error = nullptr,
                    bool* cancelled = nullptr);

    // Whether passwords may be asked now. When not, protected keys and containers stay closed
    // (open() reports *cancelled) and no prompt appears; listing asks for them later.
    void setPromptsAllowed(bool allowed) { m_mayAsk = allowed; }
    bool promptsAllowed() const { return m_mayAsk; }

    // Copies a PKCS#12 file into the folder (created when missing) after checking that it opens
    // with its password and holds a certificate with its key. *thumbprint is the certificate's.
    bool addPkcs12(const QString& path, QString* error = nullptr, QString* thumbprint = nullptr,
                   bool* cancelled = nullptr);

private:
    struct Cached
    {
        qint64 size = -1;
        QDateTime modified;
        QList<StoredCertificate> certificates;
        QString unopened; // why the file gave no certificate, when a password was wrong
    };
    QList<StoredCertificate> readFile(const QString& path, const QString& fileName, bool* deferred,
                                      QString* unopened);
    QList<QByteArray> chainPool() const; // DER of keyless certificates in the folder

    QString m_folder;
    Dialogs& m_dialogs;
    QHash<QString, Cached> m_cache;
    bool m_mayAsk = true;
    QStringList m_unopened;
};
