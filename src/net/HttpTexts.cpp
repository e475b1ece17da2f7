#include "net/HttpTexts.h"

#include <QByteArray>
#include <QStringList>

namespace net {

QString HttpStatusMessage(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("Ошибка в параметрах запроса");
    case 401:
        return QStringLiteral("Не авторизован, в запросе отсутствует apikey/token");
    case 403:
        return QStringLiteral("Нет доступа к запрашиваемой информации");
    case 404:
        return QStringLiteral("Запрашиваемая информация не найдена");
    case 413:
        return QStringLiteral("Размер запроса превышает лимит");
    case 429:
        return QStringLiteral("Превышен лимит запросов к API");
    case 500:
        return QStringLiteral("Внутренняя ошибка сервера");
    case 501:
        return QStringLiteral("Метод не существует");
    case 503:
        return QStringLiteral("Сервис недоступен, техническое обслуживание");
    default:
        return QStringLiteral("Неизвестный ответ");
    }
}

int retryAfterSeconds(const QString& headers)
{
    for (const QString& line : headers.split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 &&
            line.left(colon).trimmed().compare(QLatin1String("retry-after"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int s = line.mid(colon + 1).trimmed().toInt(&ok);
            return ok && s >= 0 ? s : 0;
        }
    }
    return 0;
}

QString XMLtoString(const QString& text)
{
    static const struct
    {
        const char* ref;
        const char* ch;
    } passes[] = {
        {"&lt;", "<"},  {"&#60;", "<"},  {"&gt;", ">"},  {"&#62;", ">"},   {"&amp;", "&"},
        {"&#38;", "&"}, {"&apos;", "'"}, {"&#39;", "'"}, {"&quot;", "\""}, {"&#34;", "\""},
    };
    QString s = text;
    for (const auto& p : passes)
        s.replace(QLatin1String(p.ref), QLatin1String(p.ch));
    return s;
}

QString percentEncode(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString percentDecode(const QString& text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toLatin1()));
}

QString percentEncodeCode(const QString& code)
{
    static const struct
    {
        QChar ch;
        const char* enc;
    } order[] = {
        {u'%', "%25"}, {u'!', "%21"}, {u'\\', "%5C"}, {u'"', "%22"}, {u'&', "%26"}, {u'\'', "%27"},
        {u'*', "%2A"}, {u'+', "%2B"}, {u'-', "%2D"},  {u'.', "%2E"}, {u'/', "%2F"}, {u'_', "%5F"},
        {u',', "%2C"}, {u':', "%3A"}, {u';', "%3B"},  {u'=', "%3D"}, {u'<', "%3C"}, {u'>', "%3E"},
        {u'?', "%3F"}, {u'(', "%28"}, {u')', "%29"},
    };
    QString s = code;
    for (const auto& o : order)
        s.replace(o.ch, QLatin1String(o.enc));
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString xmlEscape(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return s;
}

} // namespace net
