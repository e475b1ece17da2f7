#include "update/UpdateSettings.h"

QString UpdateSettings::publicKeyFile() const
{
    return text(QStringLiteral("PublicKeyFile"));
}

int UpdateSettings::maxDownloadMiB() const
{
    const int n = integer(QStringLiteral("MaxDownloadMiB"), 256);
    return n > 0 ? n : 256;
}
