#include "net/RequestLog.h"

#include "core/Clock.h"
#include "core/Cp1251.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace net {

RequestLog::RequestLog(QString path, const Clock& clock) : m_path(std::move(path)), m_clock(clock) {}

bool RequestLog::fileExists() const
{
    return QFileInfo(m_path).isFile();
}

bool RequestLog::applies(LogWhen when) const
{
    switch (when) {
    case LogWhen::Never:
        return false;
    case LogWhen::WhenEnabled:
        return m_enabled;
    case LogWhen::WhenFileExists:
        return m_enabled || fileExists();
    }
    return false;
}

void RequestLog::printlog(const QString& text, bool outgoing)
{
    QFile f(m_path);
    // Entries hold request data (documents, names): a new file is for its owner only.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    f.write(cp1251::encode(logEntry(m_clock.now(), maskSecrets(text), outgoing)));
}

QString logEntry(const QDateTime& when, const QString& text, bool outgoing)
{
    return when.toString(QStringLiteral("dd.MM.yyyy  hh:mm:ss")) +
           (outgoing ? QStringLiteral(" --> ") : QStringLiteral(" <-- ")) + text + QStringLiteral("\r\n") +
           QString(33, outgoing ? QLatin1Char('=') : QLatin1Char('-')) + QStringLiteral("\r\n\r\n");
}

QString maskSecrets(const QString& text)
{
    using RE = QRegularExpression;
    static const RE authorization(
        QStringLiteral(R"re((Authorization:[ \t]*(?:Bearer|Token)[ \t]+)[^\r\n]+)re"),
        RE::CaseInsensitiveOption);
    static const RE clientToken(QStringLiteral(R"re((\bclientToken:[ \t]*)[^\r\n]+)re"),
                                RE::CaseInsensitiveOption);
    static const RE apikey(QStringLiteral(R"re(([?&]apikey=)[^&#\s]+)re"), RE::CaseInsensitiveOption);
    static const RE tokenMember(QStringLiteral(R"re(("(?:token|clientToken)"\s*:\s*")(?:[^"\\]|\\.)*")re"),
                                RE::CaseInsensitiveOption);
    QString s = text;
    s.replace(authorization, QStringLiteral("\\1***"));
    s.replace(clientToken, QStringLiteral("\\1***"));
    s.replace(apikey, QStringLiteral("\\1***"));
    s.replace(tokenMember, QStringLiteral("\\1***\""));
    return s;
}

} // namespace net
