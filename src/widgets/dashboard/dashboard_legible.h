#pragma once
// The dashboard shows some colours for what they mean (a quick action's own colour, the points
// blue, the events orange). Those Material shades are mid tones that do not read as text on the
// light surfaces nor on the dark ones, so they are drawn in the nearest tone of the same hue that
// does: darker on a light background, lighter on a dark one.

#include <QColor>
#include <algorithm>
#include <cmath>

namespace dashboard_legible {

inline double relativeLuminance(const QColor& color) {
  const auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
         0.0722 * channel(color.blueF());
}

inline double contrast(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `color` itself when it reads on `background` at `ratio`, else the same hue and saturation with
// the lightness moved away from the background's until it does (black or white at the end).
inline QColor legible(const QColor& color, const QColor& background, double ratio) {
  if (contrast(color, background) >= ratio) return color;
  const bool darken = relativeLuminance(background) > 0.18;
  float h = 0, s = 0, l = 0, a = 0;
  color.toHsl().getHslF(&h, &s, &l, &a);
  for (int i = 0; i < 100; ++i) {
    l = darken ? std::max(0.0f, l - 0.01f) : std::min(1.0f, l + 0.01f);
    const QColor candidate = QColor::fromHslF(h, s, l, a).toRgb();
    // A small margin: the screen's anti-aliasing and the background's rounding cost a little.
    if (contrast(candidate, background) >= ratio + 0.1) return candidate;
  }
  return darken ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace dashboard_legible
