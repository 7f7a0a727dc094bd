#pragma once
// Camp points as the diary shows them, and JavaScript-style fixed-point text.

#include <QColor>
#include <QString>
#include <QVariant>

// `value.toFixed(digits)` as JavaScript writes it: the exact binary value rounded to `digits`
// decimals with ties away from zero (0.125 → "0.13", where printf gives "0.12"); a negative value
// keeps its sign even when it rounds to zero ("-0.00"); NaN, "Infinity", and for magnitudes from
// 1e21 on, the shortest exponent form
// ("1e+21"). `digits` runs from 0 to 100.
QString jsToFixed(double value, int digits);

// The shortest text that reads back as the same double, laid out as JavaScript's String(x) lays
// it out (plain digits from 1e-6 up to below 1e21, else "1.5e-7", "1e+21"), with ".0" after a
// whole number written without exponent: 5 → "5.0", 2.5 → "2.5", -0.1 → "-0.1". NaN and the
// infinities give "NaN", "Infinity" and "-Infinity".
QString shortestDoubleText(double value);

// The shortest decimal that reads back as `value`, never in exponent form ("0.00001", not
// "1e-05"), for the outside services that read plain decimals only. `withPoint` keeps ".0" on a
// whole number (15 → "15.0") for those that want a number with a point.
enum class WholeNumber { asIs, withPoint };
QString shortestPlainDecimal(double value, WholeNumber whole = WholeNumber::asIs);

// The points as a number: a number as it is, a text parsed as a decimal number with a point; a text
// that does not parse and anything else count as 0.
double pointsValue(const QVariant& points);

// Two decimals, a decimal comma, "+" before a value above 0: 1.5 → "+1,50", -2 → "-2,00", 0 →
// "0,00".
QString formatPoints(const QVariant& points);

// Blue from -0.1 to 0.1 inclusive, red above, green below (and for a value that is not a number).
QColor getPointsColor(const QVariant& points);

namespace points_colors {
inline const QColor blue{0x21, 0x96, 0xF3};
inline const QColor red{0xF4, 0x43, 0x36};
inline const QColor green{0x4C, 0xAF, 0x50};
}  // namespace points_colors
