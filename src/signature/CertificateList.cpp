/*
 * Turns stored certificates into the parallel lists of the signing window and compares
 * thumbprints. fillCertificateLists skips any certificate whose expiry is invalid or not after
 * now, and appends one entry to each of the four lists per kept certificate. It then selects the
 * remembered thumbprint's index, else the first entry.
 */
#include "signature/CertificateList.h"

#include "signature/CertificateSubject.h"

namespace {
const QString kUntil = QStringLiteral("   до ");

QString normalised(const QString& t)
{
    QString out;
    for (const QChar c : t)
        if (!c.isSpace())
            out += c.toUpper();
    return out;
}
} // namespace

bool sameThumbprint(const QString& a, const QString& b)
{
    const QString na = normalised(a);
    // An empty thumbprint never matches anything; "ab 12" and "AB12" compare equal.
    return !na.isEmpty() && na == normalised(b);
}

QString certificateListText(const StoredCertificate& c)
{
    const QString date = c.notAfter.toLocalTime().date().toString(QStringLiteral("dd.MM.yyyy"));
    const QString owner = cert::ownerText(c.subject);
    if (owner.isEmpty())
        return QStringLiteral("Иванов Иван Иванович    до ") + date;
    return owner + kUntil + date;
}

QString certificateOwnerName(const QString& listText)
{
    const int at = int(listText.indexOf(kUntil));
    // A text without the separator is returned whole.
    return at < 0 ? listText : listText.left(at);
}

CertificateLists fillCertificateLists(const QList<StoredCertificate>& certificates, const QString& remembered,
                                      const QDateTime& now)
{
    CertificateLists l;
    int rememberedAt = -1;
    for (const StoredCertificate& c : certificates) {
        if (!c.notAfter.isValid() || c.notAfter <= now)
            continue;
        if (sameThumbprint(c.thumbprint, remembered))
            rememberedAt = int(l.thumbprints.size());
        l.certificates << certificateListText(c);
        l.thumbprints << c.thumbprint;
        l.inns << cert::innText(c.subject);
        l.persons << cert::personText(c.subject);
    }
    l.selected = rememberedAt >= 0 ? rememberedAt : (l.certificates.isEmpty() ? -1 : 0);
    return l;
}
