#pragma once
// JSON reading and writing shared by the code information exchanges.
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace gismt::json {

inline const QString kCrLf = QStringLiteral("\r\n");

inline QString str(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isDouble()) // numbers that some answers send unquoted (INNs, GTINs)
        return QString::number(v.toDouble(), 'f', 0);
    return {};
}

// The code a result answers for: its cis, or the one asked when the register has none.
inline QString answeredCis(const QJsonObject& info)
{
    const QString cis = str(info, "cis");
    return cis.isEmpty() ? str(info, "requestedCis") : cis;
}

inline QString escapeQuotes(QString s)
{
    return s.replace(QLatin1Char('"'), QLatin1String("\\\""));
}

inline QString jsonString(const QString& s)
{
    QString out = s;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return QLatin1Char('"') + escapeQuotes(out) + QLatin1Char('"');
}

inline QJsonDocument parse(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8());
}

inline bool blankAnswer(const QString& s)
{
    const QString t = s.trimmed();
    return t.isEmpty() || t == QLatin1String("{}");
}

// The price member: kopecks as a number or a numeric text; nullopt-like flag when absent.
inline bool readPrice(const QJsonObject& o, double* kopecks)
{
    const QJsonValue v = o.value(QLatin1String("maxRetailPrice"));
    if (v.isUndefined() || v.isNull())
        return false;
    if (v.isDouble())
        *kopecks = v.toDouble();
    else
        *kopecks = v.toString().toDouble(); // 0 when not a number
    return true;
}

} // namespace gismt::json
