// Error types of the box engine.
//
// Contract:
// - QormError: misuse and damaged data. message() is the bare text; what() is "QormError: " +
// message.
// - RangeError: a read past the end of a buffer ("Unexpected end of data.") and values outside a
//   representable range (date-times, durations).
// - FormatError: malformed UTF-8 and unparsable big-integer texts.
// - ConversionError: a stored number that is not a valid 64-bit integer (NaN, infinite, or outside
//   -2^63 .. 2^63-1) read as an integer.
// File-system failures are not wrapped: they pass through as whatever io/ throws.
#pragma once

#include <stdexcept>
#include <string>

namespace qorm {

class QormError : public std::runtime_error {
 public:
  explicit QormError(std::string message);
  const std::string& message() const { return _message; }

 private:
  std::string _message;
};

class RangeError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

inline constexpr const char* kUnexpectedEndOfData = "Unexpected end of data.";

class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ConversionError : public std::domain_error {
 public:
  using std::domain_error::domain_error;
};

}  // namespace qorm
