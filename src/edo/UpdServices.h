#pragma once
// The UPD's outside services through a GIS MT session: the suggestion service (its key from
// the secret store), the EDO id lookup of GIS MT and the catalogue's product names.
#include "edo/Counterparty.h"

namespace gismt {
class GisSession;
}

namespace edo {

UpdServices servicesOf(gismt::GisSession& session);

// The lookup's path under GISMT_HOST.
QString edoIdPath(const QString& inn);

} // namespace edo
