#pragma once
// A board's JSON scalar in its text form: a string as it is, a boolean as "true" or "false", a
// whole number without a fraction (as the server's ids and marks are written); anything else
// empty, for the caller to decide.

#include <QJsonValue>
#include <QString>
#include <cmath>

inline QString boardScalarText(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String:
      return value.toString();
    case QJsonValue::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
      const double number = value.toDouble();
      return number == std::trunc(number) && std::abs(number) < 1e15
                 ? QString::number(static_cast<qint64>(number))
                 : QString::number(number);
    }
    default:
      return QString();
  }
}
