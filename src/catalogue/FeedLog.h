#pragma once
#include <QDateTime>
#include <QString>

// feed.ini beside the program: the feeds sent (section "active feed") and the rejection texts
// of feeds (section "errors"). Windows-1251, CR LF, one line per key.
class FeedLog
{
public:
    explicit FeedLog(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }

    // Key "dd.mm.yyyy_hh:nn:ss__feed_id" (a second feed in the same second gets "_2" after the
    // time, and so on), and key "date". False when the file could not be written.
    bool recordFeed(const QDateTime& when, const QString& feedId);
    // Key time + "__error"; a text of several lines is kept on one.
    bool recordError(const QDateTime& when, const QString& text);
    // The feed id of the newest key of "active feed", empty when none.
    QString lastFeedId() const;

private:
    QString m_path;
};
