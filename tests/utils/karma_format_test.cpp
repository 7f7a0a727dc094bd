// The karma scale's colours at its edges and the one-decimal text every karma view writes.

#include "utils/karma_format.h"

#include <gtest/gtest.h>

#include <cmath>

// The lower bounds 80, 30 and 0 belong to their colour, while amber starts only above 120. NaN
// must come out red, and negative zero counts as zero.
TEST(KarmaFormatTest, ColoursFollowTheScaleOnTheUnroundedValue) {
  const std::pair<double, QColor> cases[] = {
      {120.01, karma_colors::amber}, {120, karma_colors::green}, {80, karma_colors::green},
      {79.99, karma_colors::blue},   {30, karma_colors::blue},   {0, karma_colors::orange},
      {-0.1, karma_colors::red},     {NAN, karma_colors::red},   {-0.0, karma_colors::orange},
  };
  for (const auto& [value, colour] : cases) EXPECT_EQ(karmaColor(value), colour) << value;
  // The cases above compare with the constants themselves, so their actual values are pinned here.
  EXPECT_EQ(karma_colors::green, QColor(0x4C, 0xAF, 0x50));
  EXPECT_EQ(karma_colors::amber, QColor(0xFF, 0xC1, 0x07));
  EXPECT_EQ(karma_colors::red, QColor(0xF4, 0x43, 0x36));
}

// 12.25 is an exact tie in binary and must round up to 12.3, where rounding half to even would
// give 12.2.
TEST(KarmaFormatTest, TextsHaveOneDecimalWithAPoint) {
  const std::pair<double, const char*> cases[] = {{87.5, "87.5"},  {-3, "-3.0"}, {0, "0.0"},
                                                  {12.25, "12.3"}, {2.5, "2.5"}, {100, "100.0"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(karmaText(value), QString::fromUtf8(text));
}
