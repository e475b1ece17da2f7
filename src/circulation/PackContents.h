#pragma once
#include <functional>

class CodeTable;
class Dialogs;
namespace gismt {
struct GisLink;
}

namespace circulation {

// "Просмотр КМ в упаковках": the table sorted by code; its packs (codes of 18, 20 or 25
// characters) replaced by their contents from GIS MT, one pack after the other, and the other
// codes after them, rows numbered anew. Messages go through dialogs; false when the table holds
// nothing to look at (the table then stays as it was).
bool showPackContents(const gismt::GisLink& link, CodeTable& table, Dialogs& dialogs,
                      const std::function<void(int done, int total)>& progress = {});

} // namespace circulation
