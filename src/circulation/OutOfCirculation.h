#pragma once
#include <QString>
#include <QStringList>

class CodeTable;

// What the withdrawal, write-off and correction documents share: the codes they carry and the
// EAEU countries they name.
namespace circulation {

// The code column of the table in table order; rows without a code are left out (a blank row
// in the middle must not become an empty code in the document).
QStringList documentCodes(const CodeTable& table);

// The refusal of a table without codes.
extern const QString kMsgNothingToWithdraw;

// OKSM numeric code of an EAEU country by its position in the lists (Беларусь, Киргизия,
// Казахстан, Армения); empty for another position.
QString oksmCode(int country);

// "yyyy-mm-dd" of a date shown as "dd.mm.yyyy".
QString isoDate(const QString& shown);

} // namespace circulation
