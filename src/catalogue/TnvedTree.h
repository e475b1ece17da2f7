#pragma once
// The TN VED directory of the tobacco and nicotine-containing goods subject to marking, as the
// reference window and the introduction's code check use it: heading nodes ("2402: ...") with
// code leaves ("2402209000: ...").
#include <QList>
#include <QString>
#include <QStringList>

namespace catalogue {

struct TnvedHeading
{
    QString text;
    QStringList leaves;
};
// Headings 2402, 2403 and 2404 with their codes; every code of the card form's TN VED list is
// among the leaves.
const QList<TnvedHeading>& tnvedTree();
// The read-only text above the tree (it describes headings 2403 and 2404).
const QString& tnvedReferenceText();

// What double-clicking a node takes: the first 10 characters, or empty for a heading node.
QString tnvedNodeCode(const QString& nodeText);
// The entry of the card form's TN VED list a code picks (the last one for any other code).
int tnvedEntryForCode(const QString& code10);

} // namespace catalogue
