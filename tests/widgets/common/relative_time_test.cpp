/*
 * Checks the label that tells how long ago a moment was, followed by its time or date in brackets.
 * The fixture replaces the program's clock with one that stands at 20 May 2026, 15:30, so the
 * relative texts come out the same on each run. The tests compare the plain text with the rich
 * text that is drawn, and search the rich text for the sizes and colours of its two spans.
 */
#include "widgets/common/relative_time.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTextDocument>

#include "utils/clock.h"

namespace {

class RelativeTimeTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::install(&clock); }
  // The installed pointer leads to a member of the fixture, so it is taken back before the fixture
  // is destroyed.
  void TearDown() override { Clock::install(nullptr); }

  FixedClock clock{QDateTime(QDate(2026, 5, 20), QTime(15, 30))};
};

TEST_F(RelativeTimeTest, RelativeTextThenTheAbsoluteTimeInBrackets) {
  RelativeTime today(QDateTime(QDate(2026, 5, 20), QTime(15, 25)));
  EXPECT_EQ(today.plainText(), QStringLiteral("před 5 min  (15:25)"));
  // 2 May is 18 days back, which counts as two full weeks. As it is another day, the brackets hold
  // the date as well as the time.
  RelativeTime earlier(QDateTime(QDate(2026, 5, 2), QTime(9, 0)), std::nullopt, std::nullopt,
                       /*twoLines=*/true);
  EXPECT_EQ(earlier.plainText(), QStringLiteral("před 2 týdny\n(2.5.2026 09:00)"));

  // What is drawn is the same text.
  QTextDocument rendered;
  rendered.setHtml(earlier.text());
  EXPECT_EQ(rendered.toPlainText(), QStringLiteral("před 2 týdny\n(2.5.2026 09:00)"));
  EXPECT_EQ(earlier.accessibleName(), earlier.plainText());
}

TEST_F(RelativeTimeTest, SecondarySpanIsSmallAndGreyByDefault) {
  RelativeTime view(QDateTime(QDate(2026, 5, 20), QTime(15, 0)));
  EXPECT_TRUE(view.text().contains(QStringLiteral("font-size:11px")));
  EXPECT_TRUE(view.text().contains(QStringLiteral("color:#9e9e9e")));
  EXPECT_TRUE(view.text().contains(QStringLiteral("font-size:14px")));

  view.resize(view.sizeHint());
  QImage image(view.size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  view.render(&image);
  bool grey = false;
  for (int y = 0; y < image.height() && !grey; ++y) {
    for (int x = 0; x < image.width() && !grey; ++x) {
      const QColor c = image.pixelColor(x, y);
      // Equal channels between 121 and 199 count as grey; the default #9e9e9e has 158 in each, and
      // the white background falls outside.
      grey = c.red() == c.green() && c.green() == c.blue() && c.red() > 120 && c.red() < 200;
    }
  }
  EXPECT_TRUE(grey);
}

TEST_F(RelativeTimeTest, GivenStylesReplaceTheDefaults) {
  QFont big;
  big.setPixelSize(20);
  big.setBold(true);
  RelativeTime view(QDateTime(QDate(2026, 5, 20), QTime(15, 0)),
                    RelativeTime::Style{big, QColor(Qt::red)},
                    RelativeTime::Style{big, std::nullopt});
  EXPECT_TRUE(view.text().contains(QStringLiteral("font-size:20px")));
  EXPECT_FALSE(view.text().contains(QStringLiteral("font-size:11px")));
  EXPECT_TRUE(view.text().contains(QStringLiteral("color:#ff0000")));
  // The second style gives a font but no colour, and still the default grey must not come back.
  EXPECT_FALSE(view.text().contains(QStringLiteral("#9e9e9e")));
}

}  // namespace
