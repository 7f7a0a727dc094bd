#pragma once
// Camp points as the diary shows them, and their colours.

#include <QColor>
#include <QString>
#include <QVariant>

#include "utils/decimal_text.h"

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
