#include "edo/Money.h"

namespace edo {

namespace {

// Whole and fraction digits of a non-negative decimal, the fraction rounded to `places`.
std::optional<qint64> parseScaled(const QString& text, int places)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    if (t.isEmpty())
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    const QString fraction = dot < 0 ? QString() : t.mid(dot + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    auto digits = [](const QString& s) {
        for (QChar c : s)
            if (c < u'0' || c > u'9')
                return false;
        return true;
    };
    if (!digits(whole) || !digits(fraction) || whole.size() > 15)
        return std::nullopt;
    qint64 scale = 1;
    for (int i = 0; i < places; ++i)
        scale *= 10;
    qint64 value = whole.isEmpty() ? 0 : whole.toLongLong() * scale;
    qint64 unit = scale;
    for (qsizetype i = 0; i < fraction.size() && i < places; ++i) {
        unit /= 10;
        value += (fraction.at(i).unicode() - u'0') * unit;
    }
    if (fraction.size() > places && fraction.at(places) >= u'5')
        ++value; // half away from zero
    return value;
}

QString scaledText(qint64 value, int places, QChar sep)
{
    qint64 scale = 1;
    for (int i = 0; i < places; ++i)
        scale *= 10;
    const bool negative = value < 0;
    const qint64 a = negative ? -value : value;
    return (negative ? QStringLiteral("-") : QString()) + QString::number(a / scale) + sep +
           QStringLiteral("%1").arg(a % scale, places, 10, QLatin1Char('0'));
}

} // namespace

std::optional<qint64> parseKopecks(const QString& text)
{
    return parseScaled(text, 2);
}

std::optional<qint64> parseMilli(const QString& text)
{
    return parseScaled(text, 3);
}

QString kopecksText(qint64 kopecks, QChar sep)
{
    return scaledText(kopecks, 2, sep);
}

QString milliText(qint64 milli, QChar sep)
{
    return scaledText(milli, 3, sep);
}

qint64 mulDivRound(qint64 value, qint64 numerator, qint64 denominator)
{
    const __int128 p = static_cast<__int128>(value) * numerator;
    const __int128 half = denominator / 2;
    const __int128 r = p >= 0 ? (p + half) / denominator : -((-p + half) / denominator);
    return static_cast<qint64>(r);
}

} // namespace edo
