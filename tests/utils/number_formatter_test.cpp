/*
 * Checks the number texts and colours shown for points. jsToFixed must agree with JavaScript's
 * toFixed, so nodeToFixed has Node format a whole list of doubles in one run and expectSameAsNode
 * compares the answers one by one; without Node those tests are skipped. formatPoints and
 * getPointsColor are checked against fixed tables instead, with values given as numbers, texts or
 * nothing at all.
 */
#include "utils/number_formatter.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Asks Node for `x.toFixed(digits)` of every value; none when Node is not installed.
std::optional<QStringList> nodeToFixed(const std::vector<double>& values, int digits) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty()) return std::nullopt;
  QStringList literals;
  // Each value becomes a JavaScript literal. NaN and the infinities are spelled out because Qt
  // writes them as "nan" and "inf", which JavaScript does not know.
  for (double v : values) {
    if (std::isnan(v)) {
      literals << QStringLiteral("NaN");
    } else if (std::isinf(v)) {
      literals << (v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
    } else {
      // 17 significant digits read back as the same double in JavaScript.
      literals << QString::number(v, 'g', 17);
    }
  }
  QProcess process;
  // The values go through map instead of a direct call on each literal, since in JavaScript
  // -2.5.toFixed(0) negates the resulting text and yields a number. Node is started without a
  // shell, so the script needs no quoting.
  process.start(node,
                {QStringLiteral("-e"),
                 QStringLiteral("process.stdout.write([%1].map(x => x.toFixed(%2)).join('\\n'))")
                     .arg(literals.join(u','))
                     .arg(digits)});
  if (!process.waitForFinished(30000) || process.exitCode() != 0) {
    ADD_FAILURE() << process.readAllStandardError().toStdString();
    // An empty list, unlike std::nullopt, means that Node is there but failed; the caller's size
    // check then fails too instead of skipping the test.
    return QStringList();
  }
  // The script writes no final newline, so the split gives one text for each value.
  return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
}

void expectSameAsNode(const std::vector<double>& values, int digits) {
  const auto expected = nodeToFixed(values, digits);
  // Skipping, like the fatal check below, returns from this helper only, so a caller's loop goes
  // on to its next call.
  if (!expected) GTEST_SKIP() << "node is not installed";
  ASSERT_EQ(expected->size(), static_cast<qsizetype>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(jsToFixed(values[i], digits), expected->at(static_cast<qsizetype>(i)))
        << QString::number(values[i], 'g', 17).toStdString() << " with " << digits << " digits";
  }
}

TEST(JsToFixed, MatchesNodeOnTiesNearTiesAndExtremes) {
  // 0.125 is an exact tie and gives 0.13 with two digits, whereas 1.005 is stored slightly below
  // its decimal form and gives 1.00. From 1e21 on, toFixed switches to the exponent form, so
  // values on both sides of that bound are listed.
  const std::vector<double> values = {0.125,
                                      0.375,
                                      -0.125,
                                      2.5,
                                      0.5,
                                      1.005,
                                      2.675,
                                      1.115,
                                      -1.115,
                                      0.995,
                                      9.995,
                                      99.995,
                                      0.004,
                                      -0.004,
                                      0.005,
                                      -0.005,
                                      0.0049999999999999999,
                                      0.015,
                                      0.045,
                                      1234567.125,
                                      0.12499999999999999,
                                      0.125000000000000028,
                                      1.5,
                                      -2,
                                      0,
                                      -0.0,
                                      123.456,
                                      1e-7,
                                      5e-324,
                                      999999999999999.875,
                                      99999999999999999999.0,
                                      1e21,
                                      -1e21,
                                      1.2345678901234567e21,
                                      1e300,
                                      std::numeric_limits<double>::max(),
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity()};
  for (int digits : {0, 1, 2, 3, 20}) expectSameAsNode(values, digits);
}

TEST(JsToFixed, MatchesNodeOnEveryHundredthAndEighthUpToTwenty) {
  // Hundredths are never exact in binary, eighths always are: both sides of the rounding rule.
  std::vector<double> values;
  // Adding 0.005 puts each value at a seeming tie, such as 1.005 for i = 100; which way it rounds
  // depends on the stored binary value.
  for (int i = -2000; i <= 2000; ++i) values.push_back(i / 100.0 + 0.005);
  // Odd multiples of an eighth, such as 0.125 or 0.375, are true ties at two digits.
  for (int i = -160; i <= 160; ++i) values.push_back(i / 8.0);
  for (int i = 0; i <= 2000; ++i) values.push_back(i / 1000.0);
  expectSameAsNode(values, 2);
}

// The sign follows the value before rounding, so 0.004 gives "+0,00" while 0 has no plus. Texts
// may have blanks around the number; unreadable texts, missing values and booleans all count as
// zero.
TEST(FormatPoints, TwoDecimalsWithACommaAndAPlusAboveZero) {
  const std::pair<QVariant, const char*> cases[] = {
      {1.5, "+1,50"},
      {-2, "-2,00"},
      {0, "0,00"},
      {0.004, "+0,00"},
      {0.125, "+0,13"},
      {-0.125, "-0,13"},
      {QStringLiteral("2.5"), "+2,50"},
      {QStringLiteral(" -3 "), "-3,00"},
      {QStringLiteral("abc"), "0,00"},
      {QStringLiteral("1,5"), "0,00"},  // a decimal point is expected, not a comma
      {QString(), "0,00"},
      {QVariant(), "0,00"},
      {QVariant(true), "0,00"},
      {qint64(12), "+12,00"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(formatPoints(value), QString::fromUtf8(text)) << value.toString().toStdString();
  }
}

// Both edges, 0.1 and -0.1, still belong to blue. NaN is expected to be green although it is not
// below zero, so reordering the comparisons in getPointsColor may change its colour. An unreadable
// text counts as zero and is blue.
TEST(GetPointsColor, BlueAroundZeroRedAboveGreenBelow) {
  const std::pair<QVariant, QColor> cases[] = {
      {0.1, points_colors::blue},
      {-0.1, points_colors::blue},
      {0, points_colors::blue},
      {0.004, points_colors::blue},
      {0.11, points_colors::red},
      {5, points_colors::red},
      {-0.11, points_colors::green},
      {QStringLiteral("-3"), points_colors::green},
      {QStringLiteral("abc"), points_colors::blue},
      {std::numeric_limits<double>::quiet_NaN(), points_colors::green},
  };
  for (const auto& [value, colour] : cases) {
    EXPECT_EQ(getPointsColor(value), colour) << value.toString().toStdString();
  }
}

}  // namespace
