#pragma once
#include <QString>
#include <QStringList>

// The subject of a certificate as the Windows certificate store renders it, and the values the
// program reads out of that text (owner, person, INN for the certificate list).
//
// Rendering: relative names from the most specific to the least (the reverse of the encoded
// order), "NAME=value" joined by ", ", several values of one relative name joined by " + ".
// A value holding , + = " < > # ; or a line break, or with a blank at either end, is enclosed in
// quotes with its inner quotes doubled.

typedef struct X509_name_st X509_NAME;

namespace cert {

// Windows name of an attribute type given as a dotted OID ("2.5.4.3" -> "CN"); "OID.x.y.z" for
// types Windows does not name.
QString attributeName(const QString& oid);
QString quoteValue(const QString& value);
QString renderSubject(const X509_NAME* name);

struct SubjectAttribute
{
    QString type;  // as rendered: "CN", "SN", "OID.1.2.643.100.4", ...
    QString value; // quotes removed, doubled quotes made single
};
// Splits a rendered subject into its attributes; commas inside quoted values do not split.
QList<SubjectAttribute> parseSubject(const QString& subject);
// The first value of the attribute type (matched without regard to case), or empty.
QString subjectValue(const QString& subject, const QString& type);

// What the certificate list shows and keeps for a subject.
QString ownerText(const QString& subject);  // CN, or empty when there is none
QString personText(const QString& subject); // SN + " " + G
QString innText(const QString& subject);    // the organisation's INN or "777744444446"

inline constexpr auto kNoInn = "777744444446";

} // namespace cert
