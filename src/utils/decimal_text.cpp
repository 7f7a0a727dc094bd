#include "utils/decimal_text.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

QString jsToFixed(double value, int digits) {
  digits = std::clamp(digits, 0, 100);
  if (std::isnan(value)) return QStringLiteral("NaN");
  const bool negative = value < 0;  // -0 is written without a sign, as JavaScript does
  const double magnitude = std::fabs(value);
  if (std::isinf(value)) return negative ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
  if (magnitude >= 1e21) {
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    return QString::fromLatin1(buffer, end - buffer);
  }

  // The exact decimal expansion of the double (glibc prints every digit; no double has more than
  // 1074 fractional digits), cut after one digit beyond the kept ones. Rounding on that digit half
  // up, on the magnitude, is JavaScript's "pick the larger n" on exact ties and plain nearest
  // otherwise.
  char expansion[1200];
  const int length = std::snprintf(expansion, sizeof expansion, "%.1080f", magnitude);
  std::string text(expansion, length);
  const auto point = text.find('.');
  text.resize(point + 1 + digits + 1);
  const char last = text.back();
  text.pop_back();
  if (digits == 0) text.pop_back();  // the decimal point
  if (last >= '5') {
    // Carry from the last kept digit leftwards, over the point.
    int i = static_cast<int>(text.size()) - 1;
    for (; i >= 0; --i) {
      if (text[i] == '.') continue;
      if (text[i] == '9') {
        text[i] = '0';
        continue;
      }
      ++text[i];
      break;
    }
    if (i < 0) text.insert(text.begin(), '1');
  }
  if (negative) text.insert(text.begin(), '-');
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString shortestPlainDecimal(double value, WholeNumber whole) {
  QString out = QString::number(value, 'f', QLocale::FloatingPointShortest);
  if (whole == WholeNumber::withPoint && !out.contains(u'.') && std::isfinite(value))
    out += QStringLiteral(".0");
  return out;
}

QString shortestDoubleText(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value))
    return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
  if (value == 0) return QStringLiteral("0.0");
  // The shortest round-trip digits d.ddde±x, then placed by the rules of String(x).
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                          std::chars_format::scientific);
  (void)error;  // 64 bytes hold every double
  const std::string scientific(buffer, end);
  const size_t e = scientific.find('e');
  std::string digits = scientific.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int k = int(digits.size());
  const int n = std::stoi(scientific.substr(e + 1)) + 1;
  std::string text;
  bool whole = false;
  if (k <= n && n <= 21) {
    text = digits + std::string(size_t(n - k), '0');
    whole = true;
  } else if (0 < n && n <= 21) {
    text = digits.substr(0, size_t(n)) + "." + digits.substr(size_t(n));
  } else if (-6 < n && n <= 0) {
    text = "0." + std::string(size_t(-n), '0') + digits;
  } else {
    text = digits.substr(0, 1);
    if (k > 1) text += "." + digits.substr(1);
    text += (n - 1 < 0 ? "e-" : "e+") + std::to_string(std::abs(n - 1));
  }
  if (whole) text += ".0";
  if (value < 0) text.insert(text.begin(), '-');
  return QString::fromStdString(text);
}
