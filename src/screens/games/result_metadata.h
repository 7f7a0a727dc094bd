#pragma once
// Reading back what a game stored with a result for its rows in "My results" and the leaderboard.
// The values are the game's own, but a row may come from an older version or another device, so
// a missing key or a value of another kind reads as none and never throws.

#include <QString>
#include <optional>

#include "utils/json.h"

namespace stored_result {

// A JSON integer.
std::optional<qint64> integer(const Json& metadata, const char* key);
// Any JSON number.
std::optional<double> number(const Json& metadata, const char* key);
// A JSON integer, or any other finite number rounded half away from zero.
std::optional<qint64> rounded(const Json& metadata, const char* key);
// A JSON string, or a JSON integer in digits.
std::optional<QString> text(const Json& metadata, const char* key);
// The integer in digits, or "—".
QString integerOrDash(const Json& metadata, const char* key);

}  // namespace stored_result
