#pragma once
// The UPD as the tax service's exchange file, format 5.03 (or the older 5.01), encoded in
// Windows-1251.
#include "edo/Upd.h"

#include <QByteArray>
#include <QDateTime>

namespace edo {

// The ИдФайл value for the document's format, GUID and EDO ids.
QString fileId(const UpdDocument& doc, const QString& guid);

struct UpdFile
{
    QString fileName; // ИдФайл + ".xml"
    QByteArray bytes; // Windows-1251
    QString text;     // the same text before encoding
};
// now: the moment of building (ДатаИнфПр, ВремИнфПр); guid: lower case, without braces.
UpdFile buildUpdXml(const UpdDocument& doc, const QDateTime& now, const QString& guid);
// The turnover entry a document of the format names by its code; empty for none.
QString turnoverOfCode(const QString& format, const QString& code);
// A fresh GUID in the form the file name carries.
QString newFileGuid();

// & " < > ' replaced, in this order.
QString xmlText(const QString& value);
// A marking code as it is listed: up to its first GS, without the bracket form's brackets.
QString listedCode(const QString& code);

} // namespace edo
