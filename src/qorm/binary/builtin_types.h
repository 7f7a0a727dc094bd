// Value types that the engine stores through its built-in adapters (ids 16, 17, 18, 20).
//
// Contract:
// - DateTime: a point in time as microseconds since 1970-01-01T00:00:00Z plus a flag saying whether
//   it is expressed in UTC or in local time. millisecondsSinceEpoch() divides by 1,000 toward
//   negative infinity (-1 us gives -1 ms). Representable range: +-8,640,000,000,000,000 ms
//   (kMaxDateTimeMilliseconds); the adapters refuse anything outside it with RangeError.
// - DateTimeWithoutTZ: a DateTime read from an id-16 payload (always local); it is a DateTime, but
//   an exact match for the id-16 adapter, so it is written as 16 again.
// - BigInt: an arbitrary-precision integer held as its canonical decimal text ("-123", "0").
//   parse() accepts an optional sign and decimal digits and throws FormatError otherwise.
// - Duration: a signed span of microseconds. inMilliseconds() truncates toward zero.
// Equality compares all fields; a DateTime never equals a DateTimeWithoutTZ.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qorm {

inline constexpr std::int64_t kMaxDateTimeMilliseconds = 8640000000000000LL;

struct DateTime {
  std::int64_t microsecondsSinceEpoch = 0;
  bool isUtc = false;

  static DateTime utc(std::int64_t microseconds) { return {microseconds, true}; }
  static DateTime local(std::int64_t microseconds) { return {microseconds, false}; }
  // Throws RangeError outside +-kMaxDateTimeMilliseconds.
  static DateTime fromMillisecondsSinceEpoch(std::int64_t milliseconds, bool isUtc);

  std::int64_t millisecondsSinceEpoch() const;
  // "1970-01-01 00:00:00.001Z" (UTC) or "1970-01-01 01:00:00.001" (local, in the process's zone).
  std::string toString() const;

  bool operator==(const DateTime&) const = default;
};

struct DateTimeWithoutTZ : DateTime {
  DateTimeWithoutTZ() = default;
  explicit DateTimeWithoutTZ(std::int64_t microseconds) : DateTime{microseconds, false} {}
  bool operator==(const DateTimeWithoutTZ&) const = default;
};

class BigInt {
 public:
  BigInt() : _decimal("0") {}
  explicit BigInt(std::int64_t value);
  static BigInt parse(std::string_view text);

  const std::string& toString() const { return _decimal; }
  bool isNegative() const { return _decimal.front() == '-'; }
  bool operator==(const BigInt&) const = default;

 private:
  std::string _decimal;
};

struct Duration {
  std::int64_t microseconds = 0;

  static Duration fromMilliseconds(std::int64_t ms);  // throws RangeError when it overflows
  std::int64_t inMilliseconds() const { return microseconds / 1000; }
  // "0:00:00.001500", "-1:30:00.000000"
  std::string toString() const;
  bool operator==(const Duration&) const = default;
};

}  // namespace qorm
