#pragma once
#include "core/IniSection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// SSCC codes of transport packs: built from the company prefix (GCP), the extension digit and
// a serial number, with the GS1 check digit, and the per-participant numbering that makes the
// next run go on where the last one stopped.
namespace circulation {

// Section "Agregation <INN>": the SSCC numbering of one participant.
class SsccSettings : public IniSection
{
public:
    SsccSettings(IniFile ini, const QString& inn)
        : IniSection(std::move(ini), QStringLiteral("Agregation ") + inn)
    {
    }
    QString prefix() const { return text(QStringLiteral("GCP")); } // GCP, ""
    int extension() const;                                         // SRN, 0 (0..9)
    qint64 nextNumber() const;                                     // Namber, 1 (0 or unreadable: 1)
    bool setPrefix(const QString& v) { return setText(QStringLiteral("GCP"), v); }
    bool setExtension(int v) { return setInteger(QStringLiteral("SRN"), v); }
    bool setNextNumber(qint64 v) { return setText(QStringLiteral("Namber"), QString::number(v)); }
};

// The largest serial the six places of an SSCC hold.
inline constexpr qint64 kMaxSsccSerial = 999999;

// "00" + extension + prefix padded with "0" to 10 + serial padded to 6 + check digit. The
// caller has checked the prefix (8 to 10 digits), the extension (0..9) and the serial.
QString buildSscc(const QString& prefix, int extension, qint64 serial);

// An SSCC as the national system knows it: 18 digits get the "00" of the application
// identifier in front; anything else is returned as it is.
QString completeSscc(const QString& code);
// 18 or 20 digits whose check digit is right.
bool isValidSscc(const QString& code);

// The checks of the SSCC panel, each returning the window's message or empty.
QString prefixProblem(const QString& prefix);      // trimmed: 8..10 characters, digits after padding
QString startNumberProblem(const QString& number); // a non-zero whole number
QString countProblem(const QString& count);        // a non-zero whole number
QString perPackProblem(const QString& count);      // a non-zero whole number

// The codes for serials start .. start + count - 1; empty with *problem when one would not fit.
QStringList ssccRange(const QString& prefix, int extension, qint64 start, int count, QString* problem);

// "SSCC_<count>шт_<dd.mm.yyyy_hh.nn.ss>.txt"
QString ssccListName(int count, const QDateTime& at);
// "dd.mm.yyyy_hh.nn.ss", the time stamp of the files the packing tab writes.
QString fileStamp(const QDateTime& at);

// The folder SSCC beside the program, made when missing; empty when it cannot be made.
QString ssccFolder(const QString& programDir);

// Writes lines (CR LF, Windows-1251) to SSCC/<name>; returns the full path, empty on failure.
QString saveInSsccFolder(const QString& programDir, const QString& name, const QStringList& lines);

} // namespace circulation

class CodeTable;

namespace circulation {

// "Проверить": how the status check left the SSCC rows. Free: not found in GIS MT. Unknown:
// GIS MT said nothing about the code, so it cannot be called free or used.
struct SsccCheck
{
    int used = 0;
    int unknown = 0;
    int free = 0;
};
SsccCheck classifySsccRows(const CodeTable& table);
// The message of the check: used codes, codes without an answer, or all free.
QString ssccCheckText(const SsccCheck& check);
// Column 1's 18-digit SSCCs get their "00" before they are asked about.
void completeSsccColumn(CodeTable& table);

} // namespace circulation
