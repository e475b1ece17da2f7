#pragma once
// A card described in a text file for the command line: UTF-8 (BOM allowed, LF or CR LF), one
// key=value a line, each value what the user would put into the form's field.
#include "catalogue/Card.h"

#include <QByteArray>
#include <QString>

namespace catalogue {

struct CardFile
{
    Card card;
    QString error; // the first line that cannot be taken, empty when all were
};
// Keys left out keep the field as the window opens it; an empty value empties it.
CardFile readCardFile(const QByteArray& bytes, const QDate& today);
// Writes gtin=... into the file (replacing a gtin line, else appended), atomically.
bool writeCardGtin(const QString& path, const QString& gtin, QString* error);

} // namespace catalogue
