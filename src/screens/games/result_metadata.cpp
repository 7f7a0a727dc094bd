/*
 * Typed reads of a result's stored JSON: a value is converted only once its key is found and its
 * kind tested, so a miss comes back as nullopt. The rounding, text and dash readers try the
 * integer read first and differ in what they fall back to.
 */
#include "screens/games/result_metadata.h"

#include <cmath>

namespace stored_result {

std::optional<qint64> integer(const Json& metadata, const char* key) {
  if (!metadata.is_object()) return std::nullopt;
  const auto it = metadata.find(key);
  if (it == metadata.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<qint64>();
}

std::optional<double> number(const Json& metadata, const char* key) {
  if (!metadata.is_object()) return std::nullopt;
  const auto it = metadata.find(key);
  if (it == metadata.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::optional<qint64> rounded(const Json& metadata, const char* key) {
  // Whole numbers return before the double path, since a double is exact only up to 2^53:
  // 9007199254740993 would come back one lower.
  if (const std::optional<qint64> whole = integer(metadata, key)) return whole;
  const std::optional<double> value = number(metadata, key);
  // A value past what a qint64 holds has no rounding to give.
  if (!value || !std::isfinite(*value) || std::fabs(*value) >= 9.2e18) return std::nullopt;
  return std::llround(*value);
}

std::optional<QString> text(const Json& metadata, const char* key) {
  // A stored 7 reads as "7", while 7.5 is neither an integer nor a string and gives none.
  if (const std::optional<qint64> whole = integer(metadata, key)) return QString::number(*whole);
  if (!metadata.is_object()) return std::nullopt;
  const auto it = metadata.find(key);
  if (it == metadata.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

QString integerOrDash(const Json& metadata, const char* key) {
  const std::optional<qint64> value = integer(metadata, key);
  return value ? QString::number(*value) : QStringLiteral("—");
}

}  // namespace stored_result
