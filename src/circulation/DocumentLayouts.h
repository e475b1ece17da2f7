#pragma once
// How "Информация о документе" lays out the content of each document type: the head lines of
// the text panel, the code grid and what the buttons offer. One table row per type family.
#include <QJsonObject>
#include <QString>

namespace circulation {

struct DocumentView;

// A member of a JSON object as text: strings as they are, numbers without exponent, booleans
// as "true"/"false"; empty when absent.
QString jsonMember(const QJsonObject& o, const QString& name);

// Fills the view's memo lines, grid and buttons from its content by its type.
void layOutContent(DocumentView& view);

} // namespace circulation
