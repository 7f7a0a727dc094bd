/*
 * Reduces a loosely typed points value to a double, from which both the signed text and the colour
 * are derived.
 */
#include "utils/number_formatter.h"

double pointsValue(const QVariant& points) {
  switch (points.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return points.toDouble();
    case QMetaType::QString: {
      bool ok = false;
      // The parse expects a point: " 1.5 " gives 1.5, while "1,5" fails and counts as 0.
      const double value = points.toString().trimmed().toDouble(&ok);
      return ok ? value : 0.0;
    }
    default:
      return 0.0;
  }
}

QString formatPoints(const QVariant& points) {
  const double value = pointsValue(points);
  QString text = jsToFixed(value, 2).replace(u'.', u',');
  if (value > 0) text.prepend(u'+');
  return text;
}

QColor getPointsColor(const QVariant& points) {
  const double value = pointsValue(points);
  // Compares the unrounded value, so 0.104 is red although its text is "+0,10".
  if (value >= -0.1 && value <= 0.1) return points_colors::blue;
  if (value > 0.1) return points_colors::red;
  return points_colors::green;
}
