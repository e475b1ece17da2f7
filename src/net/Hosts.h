#pragma once
#include <QString>

class IniFile;

namespace net {

// Endpoint bases and connection settings: section "Hosts" of Tarvenkol.ini, each key with its
// production default when absent or empty. Tests and the demo point them at the local stand.
struct Hosts
{
    static inline const QString kSection = QStringLiteral("Hosts");

    QString gismt;         // GISMT_HOST
    QString gismtAlt;      // GISMT_ALT_HOST
    QString gismtLegacy;   // GISMT_LEGACY_HOST (explicit port 443)
    QString suz;           // SUZ_HOST
    QString edo;           // EDO_HOST
    QString nk;            // NK_HOST: a host name, possibly internationalised
    QString dadata;        // DADATA_HOST
    QString vendor;        // VENDOR_HOST
    QString maps;          // MAPS_HOST
    QString cadesSignPage; // CADES_SIGN_PAGE
    QString tspUrl;        // TSP_URL
    QString caFile;        // CAFile: an extra CA certificate file to trust
    int timeoutSec = 90;   // TimeoutSec: read time-out and deadline of every request
    int maxAnswerMiB = 64; // MaxAnswerMiB: the longest answer read

    static Hosts defaults();
    static Hosts read(const IniFile& ini);
};

} // namespace net
