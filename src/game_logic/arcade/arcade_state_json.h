#pragma once
// Reading and writing the games' saved states. The states are written by hand, so the keys keep the
// order the saved games have always had (a JSON object of Qt's sorts them); reading checks every
// type and fails with ArcadeRestoreError, naming the key.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLocale>
#include <QString>
#include <cmath>
#include <limits>
#include <type_traits>

#include "game_logic/arcade/arcade_restore_error.h"

namespace arcade_json {

[[noreturn]] inline void fail(const QString& what) { throw ArcadeRestoreError(what.toStdString()); }

inline QJsonObject parseObject(const QString& text) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    fail(QStringLiteral("the saved game is not a JSON object"));
  return document.object();
}

// For states that hold only integers (and texts): a number written with a fraction or an exponent
// ("3.0", "3e0") anywhere outside a text fails, as the JSON reader keeps no difference between
// 3 and 3.0.
inline void requireIntegersOnly(const QString& text) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar ch = text.at(i);
    if (ch == u'"') {
      for (++i; i < n && text.at(i) != u'"'; ++i)
        if (text.at(i) == u'\\') ++i;
      continue;
    }
    if (ch != u'-' && !ch.isDigit()) continue;
    for (; i < n; ++i) {
      const QChar in = text.at(i);
      if (in == u'.' || in == u'e' || in == u'E')
        fail(QStringLiteral("the saved game holds a number that is not an integer"));
      if (in != u'-' && in != u'+' && !in.isDigit()) break;
    }
    --i;
  }
}

inline QJsonValue required(const QJsonObject& object, const QString& key) {
  const auto it = object.constFind(key);
  if (it == object.constEnd()) fail(QStringLiteral("\"%1\" is missing").arg(key));
  return *it;
}

inline QString readString(const QJsonObject& object, const QString& key) {
  const QJsonValue value = required(object, key);
  if (!value.isString()) fail(QStringLiteral("\"%1\" is not a text").arg(key));
  return value.toString();
}

inline bool isWholeNumber(const QJsonValue& value, qint64 low, qint64 high) {
  if (!value.isDouble()) return false;
  const double number = value.toDouble();
  return std::isfinite(number) && std::floor(number) == number && number >= double(low) &&
         number <= double(high);
}

// An integer in [low, high].
inline qint64 readInt(const QJsonObject& object, const QString& key, qint64 low, qint64 high) {
  const QJsonValue value = required(object, key);
  if (!isWholeNumber(value, low, high))
    fail(QStringLiteral("\"%1\" is not an integer from %2 to %3").arg(key).arg(low).arg(high));
  return qint64(value.toDouble());
}

// A finite number in [low, high], written as an integer or a real.
inline double readReal(const QJsonObject& object, const QString& key, double low, double high) {
  const QJsonValue value = required(object, key);
  const double number = value.toDouble();
  if (!value.isDouble() || !std::isfinite(number) || number < low || number > high)
    fail(QStringLiteral("\"%1\" is not a number from %2 to %3").arg(key).arg(low).arg(high));
  return number;
}

inline bool readBool(const QJsonObject& object, const QString& key) {
  const QJsonValue value = required(object, key);
  if (!value.isBool()) fail(QStringLiteral("\"%1\" is not true or false").arg(key));
  return value.toBool();
}

inline QJsonArray readArray(const QJsonObject& object, const QString& key) {
  const QJsonValue value = required(object, key);
  if (!value.isArray()) fail(QStringLiteral("\"%1\" is not a list").arg(key));
  return value.toArray();
}

// A list of integers, each in [low, high].
inline QList<int> readIntList(const QJsonObject& object, const QString& key, int low, int high) {
  QList<int> list;
  for (const QJsonValue& value : readArray(object, key)) {
    if (!isWholeNumber(value, low, high))
      fail(QStringLiteral("\"%1\" holds a value that is not an integer from %2 to %3")
               .arg(key)
               .arg(low)
               .arg(high));
    list << int(value.toDouble());
  }
  return list;
}

inline QList<bool> readBoolList(const QJsonObject& object, const QString& key) {
  QList<bool> list;
  for (const QJsonValue& value : readArray(object, key)) {
    if (!value.isBool())
      fail(QStringLiteral("\"%1\" holds a value that is not true or false").arg(key));
    list << value.toBool();
  }
  return list;
}

// The shortest text that reads back as the same double (0.45, not 0.45000000000000001).
inline QString real(double value) {
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

inline QString boolean(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A JSON string literal (quotes and escapes included).
inline QString quoted(const QString& text) {
  const QString array =
      QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
  return array.mid(1, array.size() - 2);
}

template <class T>
QString list(const QList<T>& values) {
  QString out = QStringLiteral("[");
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (i > 0) out += u',';
    if constexpr (std::is_same_v<T, bool>)
      out += values[i] ? QStringLiteral("true") : QStringLiteral("false");
    else
      out += QString::number(values[i]);
  }
  return out + u']';
}

}  // namespace arcade_json
