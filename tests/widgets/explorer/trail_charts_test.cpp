// The trail charts probed offscreen: the axis steps, the reference lines of the elevation chart,
// the axis titles with their blank ends, the speed chart's range, the empty chart and the tooltip
// that follows the mouse.

#include "widgets/explorer/trail_charts.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include "widgets/common/theme.h"

namespace {

QStringList titleTexts(const QList<TrailChart::Title>& titles) {
  QStringList texts;
  for (const TrailChart::Title& title : titles) texts << title.text;
  return texts;
}

// A profile of `count` evenly spaced points over `metres`, the values given by `value`.
TrailProfile evenProfile(double metres, int count, const std::function<double(int)>& value) {
  TrailProfile profile;
  for (int i = 0; i < count; ++i) profile.append({metres * i / (count - 1), value(i)});
  return profile;
}

}  // namespace

namespace trail_charts_test_shots {

QImage shotOf(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  widget.render(&image);
  return image;
}

}  // namespace trail_charts_test_shots

TEST(TrailChartsTest, NiceIntervals) {
  const std::pair<double, double> table[] = {{60, 10},   {25, 5}, {13, 5},  {8, 2},
                                             {3.2, 1},   {12, 2}, {58, 10}, {35, 10},
                                             {400, 100}, {0, 1},  {-3, 1}};
  for (const auto& [range, step] : table) EXPECT_EQ(_niceInterval(range), step) << range;
}

TEST(TrailChartsTest, ElevationReferenceLinesAndAxisTitles) {
  // 300 to 305 m: a difference of exactly 5 draws no reference lines.
  TrailElevationChart level(evenProfile(2400, 6, [](int i) { return 300.0 + i; }));
  EXPECT_TRUE(level.referenceLines().isEmpty());
  EXPECT_EQ(level.minY(), 299);  // floor(300 − 0.5)
  EXPECT_EQ(level.maxY(), 306);  // ceil(305 + 0.5)
  // 2.4 km: a step of 1 km and the axis ends blank.
  EXPECT_EQ(level.xStep(), 1);
  EXPECT_EQ(titleTexts(level.bottomTitles()), (QStringList{"1.0 km", "2.0 km"}));

  TrailElevationChart hilly(evenProfile(35'000, 8, [](int i) { return i % 2 ? 420.0 : 380.4; }));
  ASSERT_EQ(hilly.referenceLines().size(), 2);
  EXPECT_EQ(hilly.referenceLines()[0].label, QStringLiteral("▲ 420 m"));
  EXPECT_EQ(hilly.referenceLines()[1].label, QStringLiteral("▼ 380 m"));
  // 35 km: every 10 km, without decimals.
  EXPECT_EQ(titleTexts(hilly.bottomTitles()), (QStringList{"10 km", "20 km", "30 km"}));

  // Equal altitudes: the zero range's step 1.
  TrailElevationChart flat(evenProfile(500, 3, [](int) { return 250.0; }));
  EXPECT_TRUE(flat.referenceLines().isEmpty());
  EXPECT_EQ(flat.yStep(), 1);
  EXPECT_EQ(titleTexts(flat.leftTitles()), QStringList{"250 m"});
}

TEST(TrailChartsTest, SpeedRangeFromZeroAboveTheFastest) {
  TrailSpeedChart chart(evenProfile(3000, 4, [](int i) { return i == 2 ? 6.0 : 4.0; }));
  EXPECT_EQ(chart.minY(), 0);
  EXPECT_EQ(chart.maxY(), 7);  // ceil(6.9)
  EXPECT_EQ(chart.yStep(), 2);
  EXPECT_EQ(titleTexts(chart.leftTitles()), (QStringList{"0 km/h", "2 km/h", "4 km/h", "6 km/h"}));
  EXPECT_TRUE(chart.referenceLines().isEmpty());
}

TEST(TrailChartsTest, AnEmptyProfileIsAZeroSizeBox) {
  TrailElevationChart elevation({});
  TrailSpeedChart speed({});
  for (TrailChart* chart :
       {static_cast<TrailChart*>(&elevation), static_cast<TrailChart*>(&speed)}) {
    EXPECT_TRUE(chart->isEmpty());
    EXPECT_EQ(chart->sizeHint(), QSize(0, 0));
    chart->show();
    EXPECT_EQ(chart->size(), QSize(0, 0));
  }
}

TEST(TrailChartsTest, TheTooltipFollowsTheMouseWithItsTwoLines) {
  const TrailProfile profile{{0, 312.4}, {1200, 318.6}, {2400, 305.0}};
  TrailElevationChart elevation(profile);
  elevation.resize(360, 180);
  elevation.show();
  const QRectF area = elevation.plotArea();
  QTest::mouseMove(&elevation, QPoint(int(area.center().x()), int(area.center().y())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return elevation.hoveredSpot().has_value(); }, 5000));
  EXPECT_EQ(*elevation.hoveredSpot(), 1);
  EXPECT_EQ(elevation.tooltipLines(1), (QStringList{"319 m", "1.2 km"}));
  QTest::mouseMove(&elevation, QPoint(int(area.right()) - 1, int(area.center().y())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return elevation.hoveredSpot() == 2; }, 5000));

  TrailSpeedChart speed({{0, 4.0}, {450, 4.27}});
  EXPECT_EQ(speed.tooltipLines(1), (QStringList{"4.3 km/h", "450 m"}));

  // Painting with the tooltip shown stays within the widget (no crash, something drawn).
  QImage image(elevation.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  elevation.render(&image);
  EXPECT_NE(image.pixel(int(area.center().x()), int(area.bottom()) - 2),
            QColor(Qt::transparent).rgba());
}

TEST(TrailChartsTest, AChartShownAgainAfterAResizeOrThemeChangeIsDrawnForThem) {
  // A chart keeps its picture between frames; after a new size or theme it looks as a chart made
  // under them does, and a hover over it leaves the picture beneath as it was.
  using trail_charts_test_shots::shotOf;
  const TrailProfile profile =
      evenProfile(3000, 200, [](int i) { return 400 + 30 * std::sin(i / 9.0); });
  Theme::instance().setMode(ThemeMode::light);
  TrailElevationChart chart(profile);
  chart.resize(320, 180);
  const QImage first = shotOf(chart);
  struct Step {
    QSize size;
    ThemeMode mode;
  };
  for (const Step& step : {Step{{480, 220}, ThemeMode::light}, Step{{480, 220}, ThemeMode::dark},
                           Step{{300, 160}, ThemeMode::dark}, Step{{320, 180}, ThemeMode::light}}) {
    SCOPED_TRACE(testing::Message()
                 << step.size.width() << " dark " << (step.mode == ThemeMode::dark));
    Theme::instance().setMode(step.mode);
    chart.resize(step.size);
    TrailElevationChart made(profile);
    made.resize(step.size);
    EXPECT_EQ(shotOf(chart), shotOf(made));
  }
  EXPECT_EQ(shotOf(chart), first);
  QMouseEvent move(QEvent::MouseMove, QPointF(160, 90), QPointF(160, 90), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&chart, &move);
  ASSERT_TRUE(chart.hoveredSpot().has_value());
  EXPECT_NE(shotOf(chart), first);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&chart, &leave);
  EXPECT_EQ(shotOf(chart), first);
}
