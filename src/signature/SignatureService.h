#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

class CertificateStore;
class Clock;
class Dialogs;

// The three signing operations every exchange uses. Each picks its certificate by thumbprint,
// opens the key for this one operation, signs exactly the bytes given and returns the Base64
// signature on one line, or empty. A certificate that is not in the folder (or has expired)
// gets the operation's message; any other failure is left to the caller to report, with the
// reason in lastError().
class SignatureService
{
public:
    enum class Outcome { None, Signed, NotFound, Failed, Cancelled };

    SignatureService(CertificateStore& store, Dialogs& dialogs, const Clock& clock, QString iniPath);

    // Where the thumbprint selected in the GIS MT window comes from (cmbThumbprint).
    void setSelectedThumbprintSource(std::function<QString()> source) { m_selected = std::move(source); }
    void setSelectedThumbprint(const QString& thumbprint);
    QString selectedThumbprint() const { return m_selected ? m_selected() : QString(); }

    // Attached signature; the certificate of CRPT/ThumbPrint when fromConfig, else the selected one.
    QString CreateSignTached(const QByteArray& data, bool fromConfig);
    // Detached signature with the selected certificate, or CRPT/ThumbPrint when none is selected.
    QString CreateSign(const QByteArray& data);
    // Detached signature of a SUZ request body with the selected certificate; also kept as
    // the request's X-Signature.
    QString Create_X_Signature(const QByteArray& body);
    const QString& xSignature() const { return m_xSignature; }

    // Whether a key password may be asked. Background work (token renewal by the timer) turns
    // it off so that no prompt pops up unasked; a protected key then ends in Cancelled.
    void setPromptsAllowed(bool allowed) { m_promptsAllowed = allowed; }
    bool promptsAllowed() const { return m_promptsAllowed; }

    Outcome lastOutcome() const { return m_outcome; }
    const QString& lastError() const { return m_error; }

private:
    QString rememberedThumbprint() const;
    QString signWith(const QString& thumbprint, const QByteArray& data, bool detached,
                     const QString& notFound);

    CertificateStore& m_store;
    Dialogs& m_dialogs;
    const Clock& m_clock;
    QString m_iniPath;
    std::function<QString()> m_selected;
    QString m_xSignature;
    bool m_promptsAllowed = true;
    Outcome m_outcome = Outcome::None;
    QString m_error;
};
