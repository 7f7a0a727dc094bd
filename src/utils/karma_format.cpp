/*
 * Grades a karma value by descending thresholds and prepares the text and background tint shown
 * with it.
 */
#include "utils/karma_format.h"

#include "utils/number_formatter.h"

QColor karmaColor(double karma) {
  // Only this bound is exclusive: exactly 120 is green.
  if (karma > 120) return karma_colors::amber;
  if (karma >= 80) return karma_colors::green;
  if (karma >= 30) return karma_colors::blue;
  if (karma >= 0) return karma_colors::orange;
  return karma_colors::red;
}

QString karmaText(double value) { return jsToFixed(value, 1); }

QColor karmaTint(const QColor& color, double alpha) {
  QColor tint = color;
  tint.setAlphaF(static_cast<float>(alpha));
  return tint;
}
