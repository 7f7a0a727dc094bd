// The trail detail page: the speed colours of the line (constant, too fast, repeated time
// stamps), a trail without times, the one-point and empty trails' camera, the heart rate tile,
// the layer toggle, the fitted camera and the page made again in the other language.

#include "screens/explorer/explorer_trail_detail_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "support/wait_until.h"
#include "widgets/explorer/trail_charts.h"

namespace {

using testing_support::waitUntil;

// Has no time zone given, so it is local time, and the title can be checked as 14:30 wherever the
// test runs.
const QDateTime kDetailStart(QDate(2026, 7, 4), QTime(14, 30));
// The colour at the middle of the speed scale, as _speedColor(0.5) below confirms.
const QColor kTrailLineGreen(0x66, 0xBB, 0x6A);

// Tiles of nothing, with the addresses asked.
class TrailDetailRecordingTiles : public TileProvider {
 public:
  // Notes the address and returns a null image at once, so no tile is fetched from the network.
  // The addresses stay in the order asked, so the last one tells which layer the map wants now.
  QCoro::Task<QImage> image(QUrl url, QString) override {
    urls << url.toString();
    co_return QImage();
  }
  QStringList urls;
};

// Points along the equator 0.001° (111 m) apart, `stepMs` apart in time (no times for 0).
ExplorerTrail detailWalk(int points, qint64 stepMs) {
  // The end lies (points - 1) steps after the start: 6 points at 79,920 ms give 399.6 s. Both
  // factors have a floor, so a trail of one point or none, or one without times, still ends at
  // least a second after it starts.
  ExplorerTrail trail(
      QStringLiteral("1783168200000"), kDetailStart, {}, {},
      kDetailStart.addMSecs(std::max<qint64>(1, points - 1) * std::max<qint64>(stepMs, 1000)));
  QList<qint64> times;
  for (int i = 0; i < points; ++i) {
    trail.lats << 0;
    trail.lngs << i * 0.001;
    times << kDetailStart.toMSecsSinceEpoch() + i * stepMs;
  }
  // With a step of 0 the time stamps stay unset, which differs from a list of equal times.
  if (stepMs > 0) trail.timestamps = times;
  return trail;
}

// Opens the page in a window of its own, with the recording tiles and a fixed heart rate. A second
// open() in one test destroys the first window and its screen, so earlier screen pointers must not
// be used after it.
class TrailDetailTest : public ::testing::Test {
 protected:
  // The spy goes before the window that holds its map. The deferred deletes are then run by hand,
  // since no event loop runs between tests to do it.
  void TearDown() override {
    ready.reset();
    window.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  ExplorerTrailDetailScreen* open(ExplorerTrail trail, std::optional<TrailHeartRate> heart = {}) {
    window = std::make_unique<QWidget>();
    // The size is fixed because the fitted camera and the width of the figure tiles depend on it.
    window->resize(480, 900);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    ExplorerTrailDetailScreen::Services services;
    services.tiles = tiles;
    // Gives the same answer whatever it is asked for; nullopt stands for a trail without heart
    // rate.
    services.heartRate = [heart](const QString&) { return heart; };
    auto* screen = new ExplorerTrailDetailScreen(std::move(trail), services, window.get());
    layout->addWidget(screen);
    // The spy has to exist before show(), or a mapReady sent while the window appears would be
    // missed. Being new for each open(), it counts from zero.
    ready = std::make_unique<QSignalSpy>(screen->map(), &MapView::mapReady);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return screen;
  }

  std::shared_ptr<TrailDetailRecordingTiles> tiles = std::make_shared<TrailDetailRecordingTiles>();
  std::unique_ptr<QWidget> window;
  std::unique_ptr<QSignalSpy> ready;
};

}  // namespace

TEST_F(TrailDetailTest, TheLineIsColouredBySpeedBetweenItsPercentiles) {
  // The speed is metres times 3.6 over seconds: 111 × 3.6 / 79.92 = 5. With one speed throughout,
  // both percentiles meet, and the range is set 2 to either side: 5 gives 3 to 7, and the capped
  // 80 gives 78 to 82.
  struct Case {
    const char* name;
    qint64 stepMs;
    double lo, hi;
  };
  // 111 m in 79.92 s is 5 km/h; in 4 s 99.9 km/h, counted as 80.
  for (const Case& c :
       {Case{"constant 5 km/h", 79'920, 3, 7}, Case{"above 80 km/h", 4'000, 78, 82}}) {
    SCOPED_TRACE(c.name);
    const TrailSpeedLines lines =
        ExplorerTrailDetailScreen::_buildPolylines(detailWalk(6, c.stepMs));
    EXPECT_NEAR(lines.lo, c.lo, 1e-9);
    EXPECT_NEAR(lines.hi, c.hi, 1e-9);
    // A trail with times is drawn as the one path with a colour per segment; `lines` is for the
    // trail without times.
    EXPECT_TRUE(lines.lines.isEmpty());
    EXPECT_EQ(lines.path.points.size(), 6);
    EXPECT_EQ(lines.path.width, 4);
    // Six points make five segments. Their speed sits in the middle of the range, hence green for
    // each.
    ASSERT_EQ(lines.path.colors.size(), 5);
    for (const QColor& color : lines.path.colors) EXPECT_EQ(color, kTrailLineGreen);
  }
  // A repeated time stamp carries the speed before it on.
  ExplorerTrail repeated = detailWalk(4, 79'920);
  (*repeated.timestamps)[2] = (*repeated.timestamps)[1];
  // Points 1 and 2 now share a time, so no speed can be worked out between them and point 2 takes
  // that of point 1. Point 0 has no segment before it and gets the speed of point 1 too.
  const TrailSpeedLines carried = ExplorerTrailDetailScreen::_buildPolylines(repeated);
  ASSERT_EQ(carried.speeds.size(), 4);
  EXPECT_NEAR(carried.speeds[2], carried.speeds[1], 1e-9);
  EXPECT_NEAR(carried.speeds[0], carried.speeds[1], 1e-9);
  // Fewer time stamps than points: the points beyond get no line.
  ExplorerTrail shortTimes = detailWalk(5, 79'920);
  shortTimes.timestamps->resize(3);
  EXPECT_EQ(ExplorerTrailDetailScreen::_buildPolylines(shortTimes).path.colors.size(), 2);
  EXPECT_EQ(ExplorerTrailDetailScreen::_buildPolylines(shortTimes).path.points.size(), 3);

  // An empty list gives 0 instead of reading past its end.
  EXPECT_EQ(ExplorerTrailDetailScreen::_percentile({}, 0.5), 0);
  // The result is a value of the list and not one in between: 0.95 of the ten steps falls at 9.5,
  // where interpolation would give 10.5, but 11 is expected.
  EXPECT_EQ(ExplorerTrailDetailScreen::_percentile({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0.95), 11);
  // Positions outside 0 to 1 still get a colour: blue below the scale, red above it.
  EXPECT_EQ(ExplorerTrailDetailScreen::_speedColor(-1), QColor(0x42, 0xA5, 0xF5));
  EXPECT_EQ(ExplorerTrailDetailScreen::_speedColor(0.5), kTrailLineGreen);
  EXPECT_EQ(ExplorerTrailDetailScreen::_speedColor(2), QColor(0xEF, 0x53, 0x50));
}

TEST_F(TrailDetailTest, ATrailWithoutTimesHasOnePurpleLineNoLegendAndNoSpeedChart) {
  ExplorerTrailDetailScreen* screen = open(detailWalk(4, 0));
  // Without times there is no speed to colour by, so the whole trail is one line in `lines`,
  // slightly see-through.
  ASSERT_EQ(screen->speedLines().lines.size(), 1);
  EXPECT_EQ(screen->speedLines().lines.first().color, QColor(0x9C, 0x27, 0xB0, 200));
  EXPECT_EQ(screen->speedLines().lines.first().points.size(), 4);
  EXPECT_FALSE(screen->speedLegend());
  EXPECT_FALSE(screen->findChild<TrailSpeedChart*>());
  EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("bottomSpacer")));
  // The tile for the top speed has to be left out, not shown with a zero.
  for (const auto& [label, value] : screen->statTiles())
    EXPECT_NE(label, QStringLiteral("Max rychlost"));
}

TEST_F(TrailDetailTest, OnePointOrNoneKeepsTheStartCamera) {
  ExplorerTrail one = detailWalk(1, 0);
  // Moves the single point away from the equator, so the camera can be seen to start at the trail
  // and not at a default.
  one.lats = {50.1};
  one.lngs = {14.4};
  ExplorerTrailDetailScreen* screen = open(one);
  // The fit runs as the map reports itself ready; after that the camera must not have moved.
  ASSERT_TRUE(waitUntil([&] { return ready->count() > 0; }, 5000));
  // A single point gets the start marker and no end marker.
  EXPECT_TRUE(screen->map()->markerWidget(QStringLiteral("start")));
  EXPECT_FALSE(screen->map()->markerWidget(QStringLiteral("end")));
  EXPECT_NEAR(screen->map()->camera().zoom, 14, 1e-9);
  EXPECT_NEAR(screen->map()->camera().center.lat, 50.1, 1e-9);
  // One point makes no segment, so neither sort of line may appear.
  EXPECT_TRUE(screen->speedLines().lines.isEmpty());
  EXPECT_TRUE(screen->speedLines().path.colors.isEmpty());

  // This replaces the window, and `screen` is gone from here on. With no point to start from, the
  // camera falls back on a fixed centre at the same zoom.
  ExplorerTrailDetailScreen* none = open(detailWalk(0, 0));
  ASSERT_TRUE(waitUntil([&] { return ready->count() > 0; }, 5000));
  EXPECT_NEAR(none->map()->camera().center.lat, 49.8, 1e-9);
  EXPECT_NEAR(none->map()->camera().center.lng, 15.5, 1e-9);
  EXPECT_NEAR(none->map()->camera().zoom, 14, 1e-9);
  EXPECT_FALSE(none->map()->markerWidget(QStringLiteral("start")));
}

TEST_F(TrailDetailTest, TheHeartRateTileAndTheFiguresOfAWalk) {
  ExplorerTrail trail = detailWalk(6, 79'920);
  // The 0 counts as a missing reading and is skipped: 300 to 305 to 310 climbs 10, 308 drops 2,
  // 309 climbs 1, so 11 m up and 2 m down. Taken as a height it would add a descent of 300 m.
  trail.altitudes = QList<double>{300, 0, 305, 310, 308, 309};
  ExplorerTrailDetailScreen* screen = open(trail, TrailHeartRate{62, 110, 151});
  const auto tiles = screen->statTiles();
  const auto valueOf = [&](const QString& label) {
    for (const auto& [l, v] : tiles)
      if (l == label) return v;
    // A tile that is missing shows up as "(none)" in the failure message.
    return QStringLiteral("(none)");
  };
  EXPECT_EQ(valueOf(QStringLiteral("Tep (min/prům/max)")), QStringLiteral("62 / 110 / 151"));
  // Five segments of 111 m each.
  EXPECT_EQ(valueOf(QStringLiteral("Vzdálenost")), QStringLiteral("555 m"));
  EXPECT_EQ(valueOf(QStringLiteral("Převýšení ↗")), QStringLiteral("11 m"));
  EXPECT_EQ(valueOf(QStringLiteral("Klesání ↘")), QStringLiteral("2 m"));
  EXPECT_EQ(valueOf(QStringLiteral("Počet bodů")), QStringLiteral("6"));
  EXPECT_EQ(screen->heroValues().size(), 3);
  EXPECT_TRUE(screen->speedLegend());
  EXPECT_TRUE(screen->findChild<TrailElevationChart*>());
  EXPECT_TRUE(screen->findChild<TrailSpeedChart*>());
  EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("4. 7. 2026 14:30"));
  // The tiles keep their 2.6 aspect at the column's width.
  const QList<QWidget*> boxes = screen->findChildren<QWidget*>(QStringLiteral("statTile"));
  ASSERT_EQ(boxes.size(), tiles.size());
  // The boxes get their real size once the layout has run; before that, the ratio would mean
  // nothing.
  ASSERT_TRUE(
      waitUntil([&] { return boxes.first()->height() > 1 && boxes.first()->width() > 100; }, 5000));
  for (QWidget* box : boxes) EXPECT_NEAR(double(box->width()) / box->height(), 2.6, 0.05);
}

TEST_F(TrailDetailTest, ALanguageChangeShowsTheSameFiguresAndChartsInTheOtherLanguage) {
  // The page is made again below the map on a change of language, from the segments it measured
  // when it opened: the figures and the charts' spots stay those of the trail.
  ExplorerTrail trail = detailWalk(6, 79'920);
  trail.altitudes = QList<double>{300, 0, 305, 310, 308, 309};
  ExplorerTrailDetailScreen* screen = open(trail);
  const QStringList heroes = screen->heroValues();
  // Gathers the spots of each chart in the order of the widget tree, so the comparison below also
  // needs the charts to be made again in the same order.
  const auto spotsOf = [&] {
    QList<QList<QPointF>> spots;
    for (TrailChart* chart : screen->findChildren<TrailChart*>()) spots << chart->spots();
    return spots;
  };
  const QList<QList<QPointF>> charts = spotsOf();
  ASSERT_EQ(charts.size(), 2);
  const QList<std::pair<QString, QString>> czech = screen->statTiles();
  ASSERT_TRUE(AppLocalizations::setLocale(QStringLiteral("en")));
  // The page is made again some time after the language changes, hence the wait. value(0) gives an
  // empty pair while there are no tiles, so polling in between does no harm.
  ASSERT_TRUE(waitUntil(
      [&] { return screen->statTiles().value(0).first == QStringLiteral("Distance"); }, 5000));
  const QList<std::pair<QString, QString>> english = screen->statTiles();
  // The language is set back before the checks, so a failed ASSERT does not leave English on for
  // the tests that follow.
  AppLocalizations::setLocale(QStringLiteral("cs"));
  ASSERT_EQ(english.size(), czech.size());
  // Just the values are compared, as the labels are what the language changes.
  for (qsizetype i = 0; i < czech.size(); ++i) EXPECT_EQ(english[i].second, czech[i].second) << i;
  EXPECT_EQ(english.value(0).second, QStringLiteral("555 m"));
  EXPECT_EQ(english.last().first, QStringLiteral("Points"));
  EXPECT_EQ(screen->heroValues(), heroes);
  EXPECT_EQ(spotsOf(), charts);
  ASSERT_TRUE(waitUntil(
      [&] { return screen->statTiles().value(0).first == QStringLiteral("Vzdálenost"); }, 5000));
}

TEST_F(TrailDetailTest, TheCameraFitsTheTrailAndTheToggleFlipsTheLayerOnly) {
  ExplorerTrail trail = detailWalk(3, 79'920);
  trail.lats = {50.0, 50.01, 50.02};
  trail.lngs = {14.40, 14.42, 14.45};
  ExplorerTrailDetailScreen* screen = open(trail);
  MapView* map = screen->map();
  // The camera starts at zoom 14, so a different zoom tells that the fit has run.
  ASSERT_TRUE(waitUntil([&] { return std::abs(map->camera().zoom - 14) > 1e-6; }, 5000));
  // Every point lies inside the view less the inset of 40 on each side, one side touching it.
  double nearest = 1e9;
  for (qsizetype i = 0; i < trail.lats.size(); ++i) {
    const QPointF at = map->camera().toScreen({trail.lats[i], trail.lngs[i]});
    EXPECT_GE(at.x(), 40 - 0.5);
    EXPECT_LE(at.x(), map->width() - 40 + 0.5);
    EXPECT_GE(at.y(), 40 - 0.5);
    EXPECT_LE(at.y(), map->height() - 40 + 0.5);
    nearest = std::min({nearest, at.x() - 40, map->width() - 40 - at.x(), at.y() - 40,
                        map->height() - 40 - at.y()});
  }
  EXPECT_LT(nearest, 1.0);

  // Taken after the fit, so the comparison at the end covers just what the two toggles did.
  const geo::Camera before = map->camera();
  ASSERT_TRUE(waitUntil([&] { return !tiles->urls.isEmpty(); }, 5000));
  // World_Imagery in the address marks the satellite layer's tiles; the page opens on the other
  // layer.
  EXPECT_FALSE(tiles->urls.last().contains(QStringLiteral("World_Imagery")));
  screen->layerToggle()->click();
  EXPECT_TRUE(screen->satellite());
  ASSERT_TRUE(waitUntil(
      [&] { return tiles->urls.last().contains(QStringLiteral("World_Imagery")); }, 5000));
  screen->layerToggle()->click();
  EXPECT_FALSE(screen->satellite());
  ASSERT_TRUE(waitUntil(
      [&] { return !tiles->urls.last().contains(QStringLiteral("World_Imagery")); }, 5000));
  // Compared exactly, without tolerance: the toggle must not touch the camera, so not even a
  // rounding difference is allowed.
  EXPECT_EQ(map->camera().center.lat, before.center.lat);
  EXPECT_EQ(map->camera().center.lng, before.center.lng);
  EXPECT_EQ(map->camera().zoom, before.zoom);
}
