#pragma once
// Wire JSON and the tolerant readers every record uses.
//
// The server's answers are not always typed consistently: numbers arrive as texts, booleans as 0/1,
// and some members have older alternative names. The readers below take a list of keys (first
// present wins) and accept those forms; they return none for a missing, null or unreadable member
// and never throw.

#include <QDateTime>
#include <QString>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

using Json = nlohmann::ordered_json;

namespace json {

using Keys = std::initializer_list<std::string_view>;

// The first member of `object` named by `keys` that is present and not null, or nullptr.
const Json* find(const Json& object, Keys keys);

// Integers: a JSON integer, a finite double cut towards zero, or a text holding either ("12",
// " 12.7 ").
std::optional<qint64> readInt(const Json& object, Keys keys);
std::optional<qint64> toInt(const Json& value);

// Doubles: a JSON number or a text holding one; NaN and infinities are refused.
std::optional<double> readDouble(const Json& object, Keys keys);
std::optional<double> toDouble(const Json& value);

// Texts: a JSON string; numbers and booleans are given in their JSON text form.
std::optional<QString> readString(const Json& object, Keys keys);
std::optional<QString> toString(const Json& value);

// Booleans: true/false, a number (non-zero is true), or the texts "true"/"false"/"1"/"0" in any
// case.
std::optional<bool> readBool(const Json& object, Keys keys);
std::optional<bool> toBool(const Json& value);

// Date-times: an ISO-8601 text (with or without zone and fraction; a text without zone is local
// time), or a number of milliseconds since the epoch.
std::optional<QDateTime> readDateTime(const Json& object, Keys keys);
std::optional<QDateTime> toDateTime(const Json& value);

// UTC ISO-8601 with milliseconds and "Z", the form every date-time sent to the server takes.
QString toUtcIso(const QDateTime& time);

// How deep arrays and objects may nest in a parsed value. The encoder and every reader that walks
// a value recurse once per level; a value nested without bound from outside would exhaust the
// stack, so none deeper than this is ever built.
inline constexpr int kMaxDepth = 64;

enum class ParseError {
  invalid,  // not JSON
  tooDeep,  // arrays and objects nested deeper than kMaxDepth
};

// Parses a UTF-8 body; none for invalid JSON and for a value nested deeper than kMaxDepth (then
// `error`, when given, says which).
std::optional<Json> parse(const QByteArray& bytes, ParseError* error = nullptr);
std::optional<Json> parse(std::string_view text, ParseError* error = nullptr);
inline std::optional<Json> parse(const char* text, ParseError* error = nullptr) {
  return parse(std::string_view(text), error);
}
QByteArray dump(const Json& value);
// The start of dump(value), for a line of a log: the whole text when it is at most `maxBytes` long
// (then `whole` is set), else at least its first `maxBytes` bytes, the rest never written.
QByteArray dumpStart(const Json& value, qsizetype maxBytes, bool* whole = nullptr);

inline std::string str(const QString& s) { return s.toStdString(); }
inline QString qstr(const std::string& s) { return QString::fromStdString(s); }

}  // namespace json
