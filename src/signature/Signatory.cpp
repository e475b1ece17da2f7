/*
 * Splits a full name at runs of whitespace into surname, name and patronymic. Everything after the
 * second word, inner blanks included, becomes the patronymic: "A B C D" gives patronymic "C D".
 */
#include "signature/Signatory.h"

#include <QRegularExpression>

Signatory splitPersonName(const QString& person)
{
    Signatory s;
    const QString text = person.trimmed();
    static const QRegularExpression blank(QStringLiteral("\\s+"));
    const int first = int(text.indexOf(blank));
    // A single word, or empty text, fills only the surname.
    if (first < 0) {
        s.surname = text;
        return s;
    }
    s.surname = text.left(first);
    const QString rest = text.mid(first).trimmed();
    const int second = int(rest.indexOf(blank));
    if (second < 0) {
        s.name = rest;
        return s;
    }
    s.name = rest.left(second);
    s.patronymic = rest.mid(second).trimmed();
    return s;
}
