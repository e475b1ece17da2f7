#pragma once
#include "signature/CertificateStore.h"

#include <QDateTime>
#include <QStringList>

// The certificate list of the GIS MT window: four lists kept index for index (visible text,
// thumbprint, INN, person) and the entry to select.
struct CertificateLists
{
    QStringList certificates; // cmbCertificates: owner + "   до " + expiry date
    QStringList thumbprints;  // cmbThumbprint
    QStringList inns;         // cmbINN
    QStringList persons;      // cmbPerson
    int selected = -1;        // the remembered thumbprint's entry, else 0; -1 when empty
};

// Lists the certificates still valid at now, in store order; remembered is CRPT/ThumbPrint.
CertificateLists fillCertificateLists(const QList<StoredCertificate>& certificates, const QString& remembered,
                                      const QDateTime& now);

// One entry's visible text: the subject's CN, or the placeholder name when there is none.
QString certificateListText(const StoredCertificate& certificate);

// The list text with everything from "   до " on cut away: the participant name.
QString certificateOwnerName(const QString& listText);

// Thumbprints are compared as the program compares them: as text, ignoring letter case and
// blanks that a copy from a certificate viewer brings along.
bool sameThumbprint(const QString& a, const QString& b);
