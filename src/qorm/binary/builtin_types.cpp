/*
 * Range checks, unit conversions and text forms for the date, big-integer and duration values.
 * Dates and durations are held in microseconds, so the millisecond factories check the range
 * before they multiply. Date text is made in two steps: the count is split into whole seconds and
 * a fraction, then the seconds become calendar fields through the helpers below. Divisions of
 * times before 1970 round down, which keeps every remainder non-negative.
 */
#include "qorm/binary/builtin_types.h"

#include <time.h>

#include <cstdio>
#include <limits>

#include "qorm/util/qorm_error.h"

namespace qorm {
namespace {

// Rounds toward negative infinity, where C++ division truncates toward zero: -1 / 1000 gives 0
// with remainder -1, the signs differ, so the result is -1. b must not be 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

struct Civil {
  std::int64_t year;
  int month, day, hour, minute, second;
};

// Days since 1970-01-01 to a proleptic Gregorian date.
void civilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
  // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last, so month
  // lengths need no leap-year case. The 146097 days of an era are one 400-year Gregorian cycle.
  z += 719468;
  const std::int64_t era = floorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March (0) to February (11). For 1970-01-01, doy is 306, so mp is 10, d
  // is 1 and m is 1; the year, still 1969 by the March count, is then raised by one.
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  if (m <= 2) ++y;
}

Civil civilFromSeconds(std::int64_t seconds) {
  Civil c{};
  const std::int64_t days = floorDiv(seconds, 86400);
  std::int64_t rest = seconds - days * 86400;
  civilFromDays(days, c.year, c.month, c.day);
  c.hour = static_cast<int>(rest / 3600);
  c.minute = static_cast<int>(rest / 60 % 60);
  c.second = static_cast<int>(rest % 60);
  return c;
}

}  // namespace

DateTime DateTime::fromMillisecondsSinceEpoch(std::int64_t milliseconds, bool isUtc) {
  if (milliseconds < -kMaxDateTimeMilliseconds || milliseconds > kMaxDateTimeMilliseconds) {
    throw RangeError("Invalid value: Not in inclusive range -8640000000000000..8640000000000000: " +
                     std::to_string(milliseconds));
  }
  // Cannot overflow: the largest accepted count times 1000 is 8.64e18, below the 64-bit limit of
  // about 9.22e18.
  return {milliseconds * 1000, isUtc};
}

std::int64_t DateTime::millisecondsSinceEpoch() const {
  return floorDiv(microsecondsSinceEpoch, 1000);
}

std::string DateTime::toString() const {
  const std::int64_t seconds = floorDiv(microsecondsSinceEpoch, 1000000);
  // Always 0 to 999999, because the seconds were rounded down: -1 us gives second -1 and 999999
  // here, printed as 23:59:59.999999 of the day before.
  const std::int64_t micros = microsecondsSinceEpoch - seconds * 1000000;
  Civil c = civilFromSeconds(seconds);
  if (!isUtc) {
    // Local wall-clock time: shift by the zone's offset at that moment, as the C library knows it.
    time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    if (localtime_r(&t, &local) != nullptr) c = civilFromSeconds(seconds + local.tm_gmtoff);
  }
  char buffer[64];
  const char* sign = c.year < 0 ? "-" : "";
  const long long absYear = c.year < 0 ? -c.year : c.year;
  int n =
      std::snprintf(buffer, sizeof buffer, "%s%04lld-%02d-%02d %02d:%02d:%02d.%03d", sign, absYear,
                    c.month, c.day, c.hour, c.minute, c.second, static_cast<int>(micros / 1000));
  std::string text(buffer, static_cast<std::size_t>(n));
  // The last three digits appear only when needed: 1500 us ends in .001500, 1000 us in .001.
  if (micros % 1000 != 0) {
    std::snprintf(buffer, sizeof buffer, "%03d", static_cast<int>(micros % 1000));
    text += buffer;
  }
  if (isUtc) text += 'Z';
  return text;
}

BigInt::BigInt(std::int64_t value) : _decimal(std::to_string(value)) {}

BigInt BigInt::parse(std::string_view text) {
  std::string_view s = text;
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Reached by blank text and by a sign with no digits after it.
  if (s.empty()) throw FormatError("Could not parse BigInt: \"" + std::string(text) + "\"");
  for (char c : s) {
    if (c < '0' || c > '9') {
      throw FormatError("Could not parse BigInt: \"" + std::string(text) + "\"");
    }
  }
  while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
  BigInt result;
  // Zero never keeps a sign, so "-000" becomes "0". Equality compares this text, so each number
  // must have just one spelling.
  result._decimal = (negative && s != "0") ? "-" + std::string(s) : std::string(s);
  return result;
}

Duration Duration::fromMilliseconds(std::int64_t ms) {
  // Both bounds truncate toward zero, so any ms within them can be multiplied by 1000 without
  // overflow.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / 1000;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min() / 1000;
  if (ms > kMax || ms < kMin) {
    throw RangeError("Duration of " + std::to_string(ms) +
                     " milliseconds is outside the representable range.");
  }
  return {ms * 1000};
}

std::string Duration::toString() const {
  // Magnitude as unsigned so that the most negative duration has one too.
  const bool negative = microseconds < 0;
  const std::uint64_t us = negative ? 0 - static_cast<std::uint64_t>(microseconds)
                                    : static_cast<std::uint64_t>(microseconds);
  char buffer[64];
  // Hours are not wrapped into days: 90000000000 us prints as 25:00:00.000000.
  int n = std::snprintf(buffer, sizeof buffer, "%s%llu:%02llu:%02llu.%06llu", negative ? "-" : "",
                        static_cast<unsigned long long>(us / 3600000000ULL),
                        static_cast<unsigned long long>(us / 60000000ULL % 60),
                        static_cast<unsigned long long>(us / 1000000ULL % 60),
                        static_cast<unsigned long long>(us % 1000000ULL));
  return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace qorm
