#pragma once
// Money and quantities of the UPD held as whole numbers: kopecks and thousandths. Text in either
// decimal separator goes in; shown text uses the window's comma, the XML a point. Binary floating
// point never touches an amount, so "%.2f" rounding of halves is exact.
#include <QString>

#include <optional>

namespace edo {

// "12,5" / "12.50" / " 7 " -> kopecks (halves of a kopeck rounded away from zero); nothing when
// the text is not a non-negative decimal number.
std::optional<qint64> parseKopecks(const QString& text);
// Quantity text ("12,000") -> thousandths.
std::optional<qint64> parseMilli(const QString& text);

// 1234 -> "12,34" (sep ',') or "12.34".
QString kopecksText(qint64 kopecks, QChar sep = QLatin1Char(','));
// 12000 -> "12,000".
QString milliText(qint64 milli, QChar sep = QLatin1Char(','));

// value × numerator / denominator, rounded half away from zero.
qint64 mulDivRound(qint64 value, qint64 numerator, qint64 denominator);

} // namespace edo
