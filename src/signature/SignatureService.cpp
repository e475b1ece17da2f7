/*
 * Finds a certificate by thumbprint, opens its key and signs bytes through Signer, recording the
 * outcome and error text for the caller. The three public operations differ only in where the
 * thumbprint comes from and whether the signature is detached, and all of them go through
 * signWith. The selected thumbprint is read through a callable, so each call sees the current
 * choice. The remembered one is read anew from the INI file through CrptSettings on each use.
 */
#include "signature/SignatureService.h"

#include "core/Clock.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "platform/Dialogs.h"
#include "signature/CertificateList.h"
#include "signature/CertificateStore.h"

namespace {
const QString kNotFound =
    QStringLiteral("Не найден сертификат, сохраненный в настройках. Настройте связь заново.");
const QString kNotFoundX = QStringLiteral("Не найден сертификат сохраненный в настройках");
} // namespace

SignatureService::SignatureService(CertificateStore& store, Dialogs& dialogs, const Clock& clock,
                                   QString iniPath)
    : m_store(store), m_dialogs(dialogs), m_clock(clock), m_iniPath(std::move(iniPath))
{
}

void SignatureService::setSelectedThumbprint(const QString& thumbprint)
{
    // The value is captured by copy, so later calls return this thumbprint until another source is
    // set.
    m_selected = [thumbprint] { return thumbprint; };
}

QString SignatureService::rememberedThumbprint() const
{
    return CrptSettings(IniFile(m_iniPath)).thumbprint();
}

QString SignatureService::CreateSignTached(const QByteArray& data, bool fromConfig)
{
    const QString thumbprint = fromConfig ? rememberedThumbprint() : selectedThumbprint();
    return signWith(thumbprint, data, false, kNotFound);
}

QString SignatureService::CreateSign(const QByteArray& data)
{
    // An empty selection falls back to the thumbprint remembered in the settings; CreateSignTached
    // does not fall back this way.
    QString thumbprint = selectedThumbprint();
    if (thumbprint.isEmpty())
        thumbprint = rememberedThumbprint();
    return signWith(thumbprint, data, true, kNotFound);
}

QString SignatureService::Create_X_Signature(const QByteArray& body)
{
    m_xSignature = signWith(selectedThumbprint(), body, true, kNotFoundX);
    return m_xSignature;
}

QString SignatureService::signWith(const QString& thumbprint, const QByteArray& data, bool detached,
                                   const QString& notFound)
{
    m_error.clear();
    if (m_store.status() == CertificateStore::Status::NoEngine) {
        m_outcome = Outcome::Failed;
        m_error = m_store.statusText();
        return {};
    }
    // The store asks passwords only when this service may.
    struct Prompts
    {
        CertificateStore& store;
        bool before;
        ~Prompts() { store.setPromptsAllowed(before); }
    } prompts{m_store, m_store.promptsAllowed()};
    m_store.setPromptsAllowed(m_promptsAllowed);

    // The last match in store order wins; an expired certificate cannot sign any more.
    const QDateTime now = m_clock.now();
    const QList<StoredCertificate> all = m_store.certificates();
    int found = -1;
    // If two entries share a thumbprint, the later unexpired one is used. An entry whose notAfter
    // equals now counts as expired.
    for (int i = 0; i < all.size(); ++i)
        if (sameThumbprint(all[i].thumbprint, thumbprint) && all[i].notAfter > now)
            found = i;
    if (found < 0) {
        // A container that stayed closed for a wrong password is the likelier reason.
        const QStringList unopened = m_store.unopened();
        m_outcome = Outcome::NotFound;
        // Only the first unopened container's text is shown. The operation's own message is used
        // when the unopened list is empty.
        m_dialogs.error(unopened.isEmpty() ? notFound : unopened.first());
        return {};
    }
    bool cancelled = false;
    const SigningKey key = m_store.open(all[found], &m_error, &cancelled);
    if (key.isNull()) {
        // A failed or cancelled open shows no dialog; lastError holds whatever the store wrote.
        m_outcome = cancelled ? Outcome::Cancelled : Outcome::Failed;
        return {};
    }
    QString signature = Signer::sign(key, data, detached, &m_error);
    m_outcome = signature.isEmpty() ? Outcome::Failed : Outcome::Signed;
    return signature;
}
