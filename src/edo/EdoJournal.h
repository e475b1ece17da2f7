#pragma once
// The EDO Lite journals of incoming and outgoing documents: the request (period, count), the
// rows as the journal shows them, the texts of types and statuses.
#include "edo/EdoLite.h"

#include <QDate>
#include <QList>
#include <QStringList>

namespace edo {

enum class Direction { Incoming, Outgoing };

// The count field after its corrections: not a number, empty, 0 or below -> "100"; above
// 10000 -> "10000".
QString correctedCount(const QString& text);

// The period's ends in Unix seconds, the local day taken as if it were UTC: 00:00:00 and
// 23:59:59.
qint64 periodStart(const QDate& day);
qint64 periodEnd(const QDate& day);

// Kopecks as text: 5 -> "0.05", 123 -> "1.23", 0 -> "0.00".
QString kopecksText(qint64 kopecks);
// Unix seconds (UTC) as "dd.mm.yyyy  hh:nn:ss"; incoming documents are shown 3 hours later.
QString timeText(qint64 seconds, Direction direction);

QString documentTypeText(const QString& type);
QString statusText(const QString& status, Direction direction);

// The journal's captions, and one row per document (the EDO id in column 9, the raw type of an
// incoming document in column 10).
QStringList journalCaptions(Direction direction);
QStringList journalRow(int number, const QJsonObject& item, Direction direction);

struct JournalAnswer
{
    QList<QStringList> rows;
    QString error;   // the status-line text; empty on success
    QString body;    // the last answer as it came, for the exchange panes
    QString headers; // its header lines
    bool ok() const { return error.isEmpty(); }
};

// GET the journal for the period with the corrected count; an incoming answer with no
// documents at all is asked once more without dates.
JournalAnswer readJournal(const EdoLink& link, Direction direction, const QDate& from, const QDate& to,
                          const QString& count);

} // namespace edo
