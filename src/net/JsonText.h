#pragma once
#include <QString>

namespace net {

// `text` as a JSON string literal, quotes included: the quote, the backslash and every control
// character escaped, so any text a user or a file brings keeps the request body valid.
QString jsonString(const QString& text);

} // namespace net
