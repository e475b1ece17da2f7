#pragma once
#include <QString>

namespace net {

// Russian explanation of an HTTP status for error texts.
QString HttpStatusMessage(int status);

// The seconds of a "retry-after" header line (any case), 0 when absent or not a number.
int retryAfterSeconds(const QString& headers);

// Decodes the five XML character references, one pass per reference over the whole text, in
// the program's fixed order (so "&amp;lt;" stays "&lt;" but "&amp;quot;" becomes a quote).
QString XMLtoString(const QString& text);

// RFC 3986 percent-encoding of the UTF-8 bytes; unreserved characters stay.
QString percentEncode(const QString& text);
QString percentDecode(const QString& text);

// The encoding of a marking code placed into the history query: the listed characters in the
// program's order, then control characters and blanks, which cannot stand in a URL as they are.
QString percentEncodeCode(const QString& code);

// Characters that may not stand raw in XML text.
QString xmlEscape(const QString& text);

} // namespace net
