// A small JSON value with a strict parser and a compact writer, for the lock file and the
// inspector protocol (the engine uses the standard library only).
//
// Contract:
// - parse accepts exactly one JSON text (RFC 8259) surrounded by optional white space and throws
//   JsonError otherwise; nesting deeper than 256 levels is refused. Integers without fraction or
//   exponent that fit 64 bits stay integers; other numbers become doubles.
// - Objects keep their members in the order they were parsed or added; a repeated name keeps the
//   last value.
// - dump writes compact JSON without spaces; texts are escaped as JSON requires, non-ASCII UTF-8
//   is written as it is. Non-finite doubles are written as null.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qorm {

class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  using Object = std::vector<std::pair<std::string, JsonValue>>;

  JsonValue() : _data(nullptr) {}
  JsonValue(std::nullptr_t) : _data(nullptr) {}
  JsonValue(bool b) : _data(b) {}
  JsonValue(int i) : _data(static_cast<std::int64_t>(i)) {}
  JsonValue(std::int64_t i) : _data(i) {}
  JsonValue(double d) : _data(d) {}
  JsonValue(const char* s) : _data(std::string(s)) {}
  JsonValue(std::string s) : _data(std::move(s)) {}
  JsonValue(Array a) : _data(std::move(a)) {}
  JsonValue(Object o) : _data(std::move(o)) {}

  static JsonValue parse(std::string_view text);
  std::string dump() const;

  bool isNull() const { return std::holds_alternative<std::nullptr_t>(_data); }
  bool isBool() const { return std::holds_alternative<bool>(_data); }
  bool isInt() const { return std::holds_alternative<std::int64_t>(_data); }
  bool isDouble() const { return std::holds_alternative<double>(_data); }
  bool isString() const { return std::holds_alternative<std::string>(_data); }
  bool isArray() const { return std::holds_alternative<Array>(_data); }
  bool isObject() const { return std::holds_alternative<Object>(_data); }

  bool asBool() const { return std::get<bool>(_data); }
  std::int64_t asInt() const { return std::get<std::int64_t>(_data); }
  double asDouble() const { return std::get<double>(_data); }
  const std::string& asString() const { return std::get<std::string>(_data); }
  const Array& asArray() const { return std::get<Array>(_data); }
  const Object& asObject() const { return std::get<Object>(_data); }
  Array& asArray() { return std::get<Array>(_data); }
  Object& asObject() { return std::get<Object>(_data); }

  // The member of an object, or null when this is no object or has no such member.
  const JsonValue* find(std::string_view name) const;
  // Adds or replaces a member; this must be an object.
  JsonValue& set(std::string name, JsonValue value);

  bool operator==(const JsonValue&) const = default;

 private:
  std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, Array, Object> _data;
};

// Appends text as a JSON string literal (with the quotes) to out.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace qorm
