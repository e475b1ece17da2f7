#pragma once
#include "net/Transport.h"

#include <QDateTime>
#include <QString>

class Clock;

namespace net {

// GridLog.txt: the exchange protocol in the program folder, Windows-1251, opened for appending
// and closed for every entry, never truncated. Secrets are written as "***".
class RequestLog
{
public:
    RequestLog(QString path, const Clock& clock);

    const QString& path() const { return m_path; }
    bool fileExists() const;

    // The state of "Показывать протокол обмена"; the window ticks it when the file exists.
    void setEnabled(bool on) { m_enabled = on; }
    bool enabled() const { return m_enabled; }
    bool applies(LogWhen when) const;

    // One entry: time, arrow, text, separator. A failed write is ignored.
    void printlog(const QString& text, bool outgoing);

private:
    QString m_path;
    const Clock& m_clock;
    bool m_enabled = false;
};

// The entry as it goes to the file (before encoding).
QString logEntry(const QDateTime& when, const QString& text, bool outgoing);

// Replaces bearer and suggestion tokens, SUZ client tokens, apikey query values and token
// members of JSON answers by "***".
QString maskSecrets(const QString& text);

} // namespace net
