#include "edo/EdoSettings.h"

QString EdoSettings::roamingSupport() const
{
    const QString address = text(QStringLiteral("RoamingSupport")).trimmed();
    return address.isEmpty() ? kDefaultRoamingSupport : address;
}
