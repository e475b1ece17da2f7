#include "catalogue/FeedLog.h"

#include "core/IniFile.h"

#include <QRegularExpression>

namespace {

const QString kActive = QStringLiteral("active feed");
const QString kErrors = QStringLiteral("errors");

// A key that no earlier entry of section holds: the time, then "_2", "_3"... before the suffix.
QString freshKey(const IniFile& ini, const QString& section, const QString& time, const QString& suffix)
{
    QString key = time + suffix;
    for (int n = 2; ini.hasKey(section, key); ++n)
        key = time + QLatin1Char('_') + QString::number(n) + suffix;
    return key;
}

} // namespace

bool FeedLog::recordFeed(const QDateTime& when, const QString& feedId)
{
    IniFile ini(m_path);
    const QString time = when.toString(QStringLiteral("dd.MM.yyyy_hh:mm:ss"));
    return ini.writeString(kActive, freshKey(ini, kActive, time, QStringLiteral("__feed_id")), feedId) &&
           ini.writeString(kActive, QStringLiteral("date"),
                           when.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
}

bool FeedLog::recordError(const QDateTime& when, const QString& text)
{
    IniFile ini(m_path);
    const QString time = when.toString(QStringLiteral("dd.MM.yyyy_hh:mm:ss"));
    QString line = text;
    line.replace(QRegularExpression(QStringLiteral("\\s*[\\r\\n]+\\s*")), QStringLiteral(" "));
    return ini.writeString(kErrors, freshKey(ini, kErrors, time, QStringLiteral("__error")), line.trimmed());
}

QString FeedLog::lastFeedId() const
{
    IniFile ini(m_path);
    QString id;
    for (const QString& key : ini.keys(kActive))
        if (key.endsWith(QLatin1String("__feed_id")))
            id = ini.readString(kActive, key);
    return id;
}
