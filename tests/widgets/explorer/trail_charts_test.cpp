// The trail charts probed offscreen: the axis steps, the reference lines of the elevation chart,
// the axis titles with their blank ends, the speed chart's range, the empty chart, the tooltip
// that follows the mouse, the kept picture, and the line of more spots than pixel columns (a
// single spot's spike still drawn, its ends and order kept).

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

namespace trail_charts_test_columns {

// Whether a pixel of `image` within the box around `at` is drawn in `line`'s colour (allowing for
// the smoothing of the edges).
bool lineNear(const QImage& image, QPoint at, int dx, int dy, const QColor& line) {
  for (int x = at.x() - dx; x <= at.x() + dx; ++x)
    for (int y = at.y() - dy; y <= at.y() + dy; ++y) {
      if (!image.rect().contains(x, y)) continue;
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - line.red()) + std::abs(c.green() - line.green()) +
              std::abs(c.blue() - line.blue()) <
          60)
        return true;
    }
  return false;
}

}  // namespace trail_charts_test_columns

TEST(TrailChartsTest, ALineOfMoreSpotsThanColumnsStillDrawsASingleSpotSpikeToItsEnd) {
  // 3,600 spots over a plot about 300 pixels wide: the line is drawn through a few per column,
  // and the one spot that leaves the others must be drawn where it lies, up or down.
  using trail_charts_test_columns::lineNear;
  using trail_charts_test_shots::shotOf;
  Theme::instance().setMode(ThemeMode::light);
  struct Case {
    const char* name;
    bool elevation;
    double level;
    int spike;
    double value;
  };
  const Case cases[] = {
      {"peak in the middle", true, 400, 1800, 460},
      {"peak near the start", true, 400, 7, 460},
      {"dip", true, 400, 2333, 340},
      {"speed burst", false, 5, 1201, 24},
      {"speed stop", false, 5, 2900, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TrailProfile profile =
        evenProfile(6000, 3600, [&](int i) { return i == c.spike ? c.value : c.level; });
    std::unique_ptr<TrailChart> chart;
    if (c.elevation)
      chart = std::make_unique<TrailElevationChart>(profile);
    else
      chart = std::make_unique<TrailSpeedChart>(profile);
    chart->resize(360, 180);
    const QImage image = shotOf(*chart);
    const QRectF area = chart->plotArea();
    ASSERT_GT(profile.size(), 2 * area.width());
    const QPointF spot = chart->spots()[c.spike];
    const double x = area.left() + spot.x() / chart->maxX() * area.width();
    const double y = area.bottom() -
                     (spot.y() - chart->minY()) / (chart->maxY() - chart->minY()) * area.height();
    const double level =
        area.bottom() - (c.level - chart->minY()) / (chart->maxY() - chart->minY()) * area.height();
    ASSERT_GT(std::abs(y - level), 20);
    const QColor line = c.elevation ? QColor(0x43, 0xA0, 0x47) : QColor(0x21, 0x96, 0xF3);
    // The spike's end, a pixel inside the line's width towards the level, is drawn.
    const int inward = y < level ? 1 : -1;
    EXPECT_TRUE(lineNear(image, QPoint(int(x), int(std::round(y)) + inward), 1, 1, line));
    // Half way along the spike too; and the level line away from it.
    EXPECT_TRUE(lineNear(image, QPoint(int(x), int((y + level) / 2)), 2, 0, line));
    const double away = c.spike < 1800 ? 0.8 : 0.2;
    EXPECT_TRUE(
        lineNear(image, QPoint(int(area.left() + area.width() * away), int(level)), 0, 1, line));
    // Nothing of the line beyond the spike's end.
    EXPECT_FALSE(lineNear(image, QPoint(int(x), int(std::round(y)) - 5 * inward), 3, 1, line));
  }
}

TEST(TrailChartsTest, TheColumnsKeepTheEndsTheOrderAndAtMostTwoPointsEach) {
  const TrailProfile profile =
      evenProfile(4000, 3600, [](int i) { return 400 + 30 * std::sin(i / 40.0) + (i % 7 == 0); });
  TrailElevationChart chart(profile);
  chart.resize(360, 180);
  const QRectF area = chart.plotArea();
  for (const qreal dpr : {1.0, 2.0}) {
    SCOPED_TRACE(dpr);
    const QPolygonF kept = chart._columnExtremes(area, dpr);
    const int columns = int(std::ceil(area.width() * dpr));
    EXPECT_LE(kept.size(), 2 * (columns + 1) + 2);
    // A wavy line keeps more than one point in the columns where it climbs or falls steeply.
    EXPECT_GT(kept.size(), columns);
    ASSERT_GE(kept.size(), 2);
    EXPECT_NEAR(kept.first().x(), area.left(), 1e-9);
    EXPECT_NEAR(kept.last().x(), area.right(), 1e-9);
    const double spanY = chart.maxY() - chart.minY();
    EXPECT_NEAR(kept.first().y(),
                area.bottom() - (chart.spots().first().y() - chart.minY()) / spanY * area.height(),
                1e-9);
    EXPECT_NEAR(kept.last().y(),
                area.bottom() - (chart.spots().last().y() - chart.minY()) / spanY * area.height(),
                1e-9);
    for (qsizetype i = 1; i < kept.size(); ++i) ASSERT_GE(kept[i].x(), kept[i - 1].x()) << i;
    // The line's highest and lowest points are the spots' own.
    double top = INFINITY, bottom = -INFINITY;
    for (const QPointF& p : kept) {
      top = std::min(top, p.y());
      bottom = std::max(bottom, p.y());
    }
    double highest = -INFINITY, lowest = INFINITY;
    for (const QPointF& s : chart.spots()) {
      highest = std::max(highest, s.y());
      lowest = std::min(lowest, s.y());
    }
    EXPECT_NEAR(top, area.bottom() - (highest - chart.minY()) / spanY * area.height(), 0.5);
    EXPECT_NEAR(bottom, area.bottom() - (lowest - chart.minY()) / spanY * area.height(), 0.5);
  }
}
