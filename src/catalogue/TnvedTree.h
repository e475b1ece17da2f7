#pragma once
// The TN VED codes of nicotine-containing goods subject to marking, as the reference window
// shows them: heading nodes ("2403: ...") with code leaves ("2403999008: ...").
#include <QList>
#include <QString>
#include <QStringList>

namespace catalogue {

struct TnvedHeading
{
    QString text;
    QStringList leaves;
};
extern const QList<TnvedHeading> kTnvedTree;
extern const QString kTnvedReferenceText; // the read-only text above the tree

// What double-clicking a node takes: the first 10 characters, or empty for a heading node.
QString tnvedNodeCode(const QString& nodeText);
// The entry of the card form's TN VED list a code picks (the last one for any other code).
int tnvedEntryForCode(const QString& code10);

} // namespace catalogue
