#include "net/Hosts.h"

#include "core/IniFile.h"

namespace net {

Hosts Hosts::defaults()
{
    Hosts h;
    h.gismt = QStringLiteral("https://markirovka.crpt.ru");
    h.gismtAlt = QStringLiteral("https://ismp.crpt.ru");
    h.gismtLegacy = QStringLiteral("https://markirovka.crpt.ru:443");
    h.suz = QStringLiteral("https://suzgrid.crpt.ru");
    h.edo = QStringLiteral("https://elk.edo.crpt.tech");
    h.nk = QStringLiteral("апи.национальный-каталог.рф");
    h.dadata = QStringLiteral("https://suggestions.dadata.ru");
    h.vendor = QStringLiteral("https://tarvenkol.ru");
    h.maps = QStringLiteral("https://yandex.ru");
    h.cadesSignPage = QStringLiteral(
        "https://www.cryptopro.ru/sites/default/files/products/cades/demopage/cades_bes_sample.html");
    h.tspUrl = QStringLiteral("http://pki.tax.gov.ru/tsp/tsp.srf");
    return h;
}

Hosts Hosts::read(const IniFile& ini)
{
    Hosts h = defaults();
    auto take = [&ini](const char* key, QString& value) {
        const QString v = ini.readString(kSection, QLatin1String(key)).trimmed();
        if (!v.isEmpty())
            value = v;
    };
    take("GISMT_HOST", h.gismt);
    take("GISMT_ALT_HOST", h.gismtAlt);
    take("GISMT_LEGACY_HOST", h.gismtLegacy);
    take("SUZ_HOST", h.suz);
    take("EDO_HOST", h.edo);
    take("NK_HOST", h.nk);
    take("DADATA_HOST", h.dadata);
    take("VENDOR_HOST", h.vendor);
    take("MAPS_HOST", h.maps);
    take("CADES_SIGN_PAGE", h.cadesSignPage);
    take("TSP_URL", h.tspUrl);
    take("CAFile", h.caFile);
    const int t = ini.readInteger(kSection, QStringLiteral("TimeoutSec"), 90);
    h.timeoutSec = t > 0 ? t : 90;
    const int m = ini.readInteger(kSection, QStringLiteral("MaxAnswerMiB"), 64);
    h.maxAnswerMiB = m > 0 ? m : 64;
    return h;
}

} // namespace net
