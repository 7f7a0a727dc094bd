/*
 * Checks the points label by its text and by its pixels, rendered off screen: red above zero,
 * green below, blue for a value shown as zero, even under an application style sheet that colours
 * labels otherwise.
 */
#include "widgets/common/formatted_points.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "utils/number_formatter.h"

namespace {

// One exactly equal pixel is enough; glyph edges blended with the white fill do not match, so a
// fully covered one must exist.
bool drawsIn(QWidget& view, const QColor& colour) {
  view.ensurePolished();
  view.resize(view.sizeHint());
  QImage image(view.size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  view.render(&image);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == colour) return true;
    }
  }
  return false;
}

TEST(FormattedPoints, ShowsTheFormattedValueAndSuffixInThePointsColour) {
  FormattedPoints positive(QStringLiteral("1.5"), QStringLiteral("b"));
  EXPECT_EQ(positive.text(), QStringLiteral("+1,50 b"));
  EXPECT_TRUE(drawsIn(positive, points_colors::red));

  FormattedPoints negative(-2.0);
  EXPECT_EQ(negative.text(), QStringLiteral("-2,00"));
  EXPECT_TRUE(drawsIn(negative, points_colors::green));

  // 0.004 is positive but rounds to 0,00 at two decimals, so blue is expected, not red.
  negative.setPoints(0.004);
  EXPECT_EQ(negative.text(), QStringLiteral("+0,00"));
  EXPECT_TRUE(drawsIn(negative, points_colors::blue));
  EXPECT_FALSE(drawsIn(negative, points_colors::green));
}

TEST(FormattedPoints, KeepsItsColourUnderAnApplicationStyleSheet) {
  qApp->setStyleSheet(QStringLiteral("QLabel { color: #123456; }"));
  FormattedPoints view(3.0, QStringLiteral("b"));
  EXPECT_TRUE(drawsIn(view, points_colors::red));
  // The sheet is application-wide, so leaving it set would restyle later tests in this process.
  qApp->setStyleSheet(QString());
}

}  // namespace
