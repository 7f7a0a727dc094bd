#pragma once
// How every karma view shows a karma value: its colour on the karma scale and its text with one
// decimal, as JavaScript's toFixed(1) writes it (87.5, -3.0).

#include <QColor>
#include <QString>

namespace karma_colors {
inline const QColor amber{0xFF, 0xC1, 0x07};
inline const QColor green{0x4C, 0xAF, 0x50};
inline const QColor blue{0x21, 0x96, 0xF3};
inline const QColor orange{0xFF, 0x98, 0x00};
inline const QColor red{0xF4, 0x43, 0x36};
}  // namespace karma_colors

// Above 120 amber, from 80 green, from 30 blue, from 0 orange, else (also NaN) red; on the value
// before it is rounded for display.
QColor karmaColor(double karma);

// One decimal with a point.
QString karmaText(double value);

// A light tint of `color` for backgrounds (the colour at `alpha` over the surface).
QColor karmaTint(const QColor& color, double alpha = 0.15);
