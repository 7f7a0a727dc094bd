#pragma once
// Decimal texts of doubles as the outside services and the diary's peers write them: core only, so
// the readers of outside answers can use them without the GUI.

#include <QString>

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
