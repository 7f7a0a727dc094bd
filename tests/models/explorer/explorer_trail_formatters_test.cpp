// A recorded trail's statistics, profiles and texts: the edge cases of short, open, jumpy and
// half-known trails, the altitude 0 that means "no value", the rounding of the segments and the
// texts the screens show.

#include "models/explorer/explorer_trail_formatters.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <cstdint>
#include <functional>

#include "game_logic/geo/web_mercator.h"
#include "models/explorer/explorer_trail.h"

namespace {

// A local time without a zone, used as the start of each trail here. Only differences from it
// matter to the statistics.
const QDateTime kFormattersStart(QDate(2024, 7, 1), QTime(9, 0));

// Points along the equator 0.001° apart: each segment is 111.319 m, counted as 111 m.
ExplorerTrail equatorTrail(int points, std::optional<qint64> durationMs) {
  QList<double> lats, lngs;
  for (int i = 0; i < points; ++i) {
    lats.append(0);
    lngs.append(i * 0.001);
  }
  std::optional<QDateTime> end;
  // Without a duration the end stays unset, which makes the trail an open one.
  if (durationMs) end = kFormattersStart.addMSecs(*durationMs);
  return ExplorerTrail(QStringLiteral("1"), kFormattersStart, lats, lngs, end);
}

constexpr double kKmhOf111mIn10s = 111.0 / 10 * 3.6;

// Both must hold a value or both must be empty; only then are the values compared. The assertion
// leaves just this helper, so the caller goes on with its other checks.
void expectNearOpt(const std::optional<double>& actual, std::optional<double> expected,
                   const char* what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(actual.has_value(), expected.has_value());
  if (expected) {
    EXPECT_NEAR(*actual, *expected, 1e-9);
  }
}

// Compares two profiles point by point: x is the distance walked so far in metres, y the speed or
// the height there. The sizes are asserted first, as the loop would otherwise index past a shorter
// result.
void expectProfile(const TrailProfile& actual, const TrailProfile& expected, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(actual.size(), expected.size());
  for (qsizetype i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9);
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9);
  }
}

}  // namespace

TEST(ExplorerTrailFormatters, StatisticsAndProfilesOverTheEdgeCases) {
  // An empty {} stands for no value in the optional fields and for a profile without points. The
  // duration keeps its milliseconds while the average divides by whole seconds: 10 900 ms count as
  // 10 s and give 39.96 km/h, and 900 ms count as 0 s and give no average.
  struct Case {
    const char* name;
    // A function and not a finished trail, so that each case can start from a basic trail, change
    // its lists and return it.
    std::function<ExplorerTrail()> trail;
    double distance;
    std::optional<qint64> durationMs;
    std::optional<double> avg, max, gain, loss, accuracy;
    TrailProfile speed, elevation;
  };
  const Case cases[] = {
      {"one point",
       [] {
         // A single point has no segment, so there is no speed, although the duration is known.
         // One altitude gives neither a gain nor a profile.
         ExplorerTrail t = equatorTrail(1, 60'000);
         t.timestamps = QList<qint64>{0};
         t.altitudes = QList<double>{300};
         return t;
       },
       0,
       60'000,
       {},
       {},
       {},
       {},
       {},
       {},
       {}},
      {"an open trail keeps its maximum from the time stamps",
       [] {
         // The segments take 10 s and 20 s, so the speeds are 39.96 and 19.98 km/h. The average
         // needs a duration and stays empty, while the maximum needs only the time stamps.
         ExplorerTrail t = equatorTrail(3, std::nullopt);
         t.timestamps = QList<qint64>{0, 10'000, 30'000};
         return t;
       },
       222,
       {},
       {},
       kKmhOf111mIn10s,
       {},
       {},
       {},
       {{111, kKmhOf111mIn10s}, {222, kKmhOf111mIn10s / 2}},
       {}},
      {"0.9 s is no whole second: no average",
       [] { return equatorTrail(2, 900); },
       111,
       900,
       {},
       {},
       {},
       {},
       {},
       {},
       {}},
      {"an average over whole seconds",
       [] { return equatorTrail(2, 10'900); },
       111,
       10'900,
       kKmhOf111mIn10s,
       {},
       {},
       {},
       {},
       {},
       {}},
      {"equal and decreasing time stamps are skipped yet advance x",
       [] {
         // The three segments last 0, -1 and 10 s. Only the last has a speed, but its x is 333, as
         // the two skipped ones still add 111 m each. The average uses the trail's own duration:
         // 333 m in 60 s is 19.98 km/h.
         ExplorerTrail t = equatorTrail(4, 60'000);
         t.timestamps = QList<qint64>{5'000, 5'000, 4'000, 14'000};
         return t;
       },
       333,
       60'000,
       333.0 / 60 * 3.6,
       kKmhOf111mIn10s,
       {},
       {},
       {},
       {{333, kKmhOf111mIn10s}},
       {}},
      {"300 m in 5 s is a jump",
       [] {
         // The first step is 0.0027°, counted as 301 m. In 5 s that would be about 217 km/h, so it
         // is left out of the maximum and the speed profile. Its length still counts in the
         // distance and the average: 412 m in 15 s is 98.88 km/h.
         ExplorerTrail t(QStringLiteral("1"), kFormattersStart, {0, 0, 0}, {0, 0.0027, 0.0037},
                         kFormattersStart.addSecs(15));
         t.timestamps = QList<qint64>{0, 5'000, 15'000};
         return t;
       },
       301 + 111,
       15'000,
       412.0 / 15 * 3.6,
       kKmhOf111mIn10s,
       {},
       {},
       {},
       {{412, kKmhOf111mIn10s}},
       {}},
      {"time stamps beyond the points stop at the point count",
       [] {
         // The third stamp has no point to go with it. Using it would pair it with a coordinate
         // that does not exist.
         ExplorerTrail t = equatorTrail(2, 10'000);
         t.timestamps = QList<qint64>{0, 10'000, 10'001};
         return t;
       },
       111,
       10'000,
       kKmhOf111mIn10s,
       kKmhOf111mIn10s,
       {},
       {},
       {},
       {{111, kKmhOf111mIn10s}},
       {}},
      {"an altitude 0 has no value: a level walk stays level",
       [] {
         // Read as a real height, the 0 would give 300 m of loss and 305 m of gain. Skipped, it
         // leaves 300 to 305, a gain of 5. The profile drops the middle point but keeps the
         // distance, so its second x is 222.
         ExplorerTrail t = equatorTrail(3, 60'000);
         t.altitudes = QList<double>{300, 0, 305};
         return t;
       },
       222,
       60'000,
       222.0 / 60 * 3.6,
       {},
       5,
       0,
       {},
       {},
       {{0, 300}, {222, 305}}},
      {"altitudes beyond the points stop at the point count; gain and loss take them all",
       [] {
         // The profile needs a distance for each height and ends after two points. Gain and loss
         // need only the heights: down 10 from 310 to 300, then up 20 to 320.
         ExplorerTrail t = equatorTrail(2, 60'000);
         t.altitudes = QList<double>{310, 300, 320};
         return t;
       },
       111,
       60'000,
       111.0 / 60 * 3.6,
       {},
       20,
       10,
       {},
       {},
       {{0, 310}, {111, 300}}},
      {"accuracies without a value are left out",
       [] {
         // The -1 means no value. The mean is (4 + 6) / 2 = 5; with the -1 counted it would be 3.
         ExplorerTrail t = equatorTrail(3, 60'000);
         t.accuracies = QList<double>{-1, 4, 6};
         return t;
       },
       222,
       60'000,
       222.0 / 60 * 3.6,
       {},
       {},
       {},
       5,
       {},
       {}},
      {"no known accuracy",
       [] {
         // With nothing left to average the result is none and not 0, which would read as a
         // perfect accuracy.
         ExplorerTrail t = equatorTrail(2, 60'000);
         t.accuracies = QList<double>{-1, -1};
         return t;
       },
       111,
       60'000,
       111.0 / 60 * 3.6,
       {},
       {},
       {},
       {},
       {},
       {}},
      {"coordinate lists of unequal length measure what both hold",
       [] {
         // Three latitudes and two longitudes make two points and one segment. The gain still
         // takes all three altitudes, from 300 to 302, while both profiles end at 111 m.
         ExplorerTrail t = equatorTrail(3, 60'000);
         t.lngs.removeLast();
         t.timestamps = QList<qint64>{0, 10'000, 20'000};
         t.altitudes = QList<double>{300, 301, 302};
         return t;
       },
       111,
       60'000,
       111.0 / 60 * 3.6,
       kKmhOf111mIn10s,
       2,
       0,
       {},
       {{111, kKmhOf111mIn10s}},
       {{0, 300}, {111, 301}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExplorerTrail trail = c.trail();
    const TrailStats stats = computeTrailStats(trail);
    // An exact comparison of doubles works here because the distance is a sum of whole metres.
    EXPECT_EQ(stats.distanceMeters, c.distance);
    EXPECT_EQ(stats.pointCount, trail.pointCount());
    EXPECT_EQ(stats.durationMs, c.durationMs);
    expectNearOpt(stats.avgSpeedKmh, c.avg, "average");
    expectNearOpt(stats.maxSpeedKmh, c.max, "maximum");
    expectNearOpt(stats.elevationGain, c.gain, "gain");
    expectNearOpt(stats.elevationLoss, c.loss, "loss");
    expectNearOpt(stats.avgAccuracy, c.accuracy, "accuracy");
    expectProfile(computeSpeedProfile(trail), c.speed, "speed profile");
    expectProfile(computeElevationProfile(trail), c.elevation, "elevation profile");
  }
  // One point makes no segment, and the text is still a plain zero.
  EXPECT_EQ(formatTrailDistance({49.8}, {15.5}), QStringLiteral("0 m"));
}

// Halves round up, so 2.5 gives 3 and not the even 2. NaN and infinity count 0, which keeps one
// bad point from spoiling the sum of the whole trail.
TEST(ExplorerTrailFormatters, SegmentsRoundToWholeMetresAndUnmeasurableOnesCountNothing) {
  EXPECT_EQ(roundSegmentMeters(0.5), 1);
  EXPECT_EQ(roundSegmentMeters(0.49), 0);
  EXPECT_EQ(roundSegmentMeters(2.5), 3);
  EXPECT_EQ(roundSegmentMeters(std::nan("")), 0);
  EXPECT_EQ(roundSegmentMeters(INFINITY), 0);
  EXPECT_EQ(trailSegmentMeters(std::nan(""), 15, 50, 15), 0);
  // Ten steps of 0.56 m each count a whole metre.
  QList<double> lats(11, 0.0), lngs;
  for (int i = 0; i <= 10; ++i) lngs.append(i * 0.000005);
  // The rounding is done for each segment and not for the sum: the whole way is only about 5.6 m,
  // yet ten segments of 1 m give 10.
  EXPECT_EQ(_trailMeters(lats, lngs), 10);
  EXPECT_EQ(_trailMeters({}, {}), 0);
}

namespace {

// The reference for the checks below: the full formula, rounded by the same function as the
// trail's segments, so that any difference comes from the measuring.
double inverseFormulaMeters(double lat1, double lng1, double lat2, double lng2) {
  return roundSegmentMeters(geo::vincentyDistanceMetres(lat1, lng1, lat2, lng2));
}

// The northward step from (lat, lng) whose inverse-formula length is `metres`, by bisection.
double stepNorthMeasuring(double lat, double lng, double metres) {
  // The upper bound of 0.01° is about 1.1 km, far above the 12.5 m asked for below, so the answer
  // lies between the bounds. A length beyond it would not be found.
  double low = 0, high = 0.01;
  // 200 halvings are more than a double can resolve, so the bounds end up next to each other.
  for (int i = 0; i < 200; ++i) {
    const double middle = (low + high) / 2;
    (geo::vincentyDistanceMetres(lat, lng, lat + middle, lng) < metres ? low : high) = middle;
  }
  return (low + high) / 2;
}

}  // namespace

TEST(ExplorerTrailFormatters, ShortSegmentsCountTheWholeMetresOfTheInverseFormula) {
  // Every segment a recorder makes is measured on the local metric; its whole metres must be the
  // inverse formula's, at every latitude the shortcut takes and just outside it, for steps of any
  // direction and of up to the longest it takes (and a little more).
  std::uint64_t seed = 12345;
  // A generator with a fixed seed, so each run sees the same points and a failure can be repeated.
  // The multiplication relies on unsigned wrap-around. The upper 53 bits divided by 2^53 give a
  // number from 0 up to but not including 1.
  const auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(seed >> 11) / double(1ULL << 53);
  };
  int shortcuts = 0;
  for (int i = 0; i < 200000; ++i) {
    const double lat = -82 + 164 * next();
    const double lng = -180 + 360 * next();
    // The three reaches, in degrees, are about 1.3 km, 33 m and 3.3 m northward, so long, ordinary
    // and tiny steps each get a third of the rounds.
    const double reach = i % 3 == 0 ? 0.012 : (i % 3 == 1 ? 0.0003 : 0.00003);
    const double dLat = (2 * next() - 1) * reach;
    // Every 17th step keeps its longitude and runs straight along the meridian, which random
    // numbers would hardly ever produce.
    const double dLng = i % 17 == 0 ? 0 : (2 * next() - 1) * reach;
    shortcuts += nearbySegmentMeters(lat, lng, lat + dLat, lng + dLng).has_value();
    // An assertion, so the first mismatch ends the test and does not repeat itself up to 200 000
    // times.
    ASSERT_EQ(trailSegmentMeters(lat, lng, lat + dLat, lng + dLng),
              inverseFormulaMeters(lat, lng, lat + dLat, lng + dLng))
        << "from " << lat << ", " << lng << " by " << dLat << ", " << dLng;
  }
  // Without this count the loop would also pass if the shortcut never answered, as the formula
  // would then be compared with itself.
  EXPECT_GT(shortcuts, 100000) << "the shortcut measures the short segments";

  // A length at a hair from a half is left to the formula, on either side of it.
  for (const double lat : {0.0, 49.6, -79.9}) {
    // 12.5 m is where the rounding changes from 12 to 13, so the smallest error of the shortcut
    // could change the counted metre there.
    const double half = stepNorthMeasuring(lat, 15, 12.5);
    // 2e-10° is about 0.02 mm on the ground, which puts the lengths just below, at and just above
    // the half.
    for (const double by : {-2e-10, 0.0, 2e-10}) {
      SCOPED_TRACE(testing::Message() << lat << " " << by);
      EXPECT_FALSE(nearbySegmentMeters(lat, 15, lat + half + by, 15).has_value());
      EXPECT_EQ(trailSegmentMeters(lat, 15, lat + half + by, 15),
                inverseFormulaMeters(lat, 15, lat + half + by, 15));
    }
  }
  // Long steps, polar ones, steps over the antimeridian and points that are no numbers are the
  // formula's alone.
  EXPECT_FALSE(nearbySegmentMeters(50, 14, 50.02, 14).has_value());
  EXPECT_FALSE(nearbySegmentMeters(85, 14, 85.0001, 14).has_value());
  // The points are 0.0002° apart, but their longitudes differ by 359.9998 as plain numbers.
  EXPECT_FALSE(nearbySegmentMeters(10, 179.9999, 10, -179.9999).has_value());
  EXPECT_EQ(trailSegmentMeters(10, 179.9999, 10, -179.9999),
            inverseFormulaMeters(10, 179.9999, 10, -179.9999));
  EXPECT_FALSE(nearbySegmentMeters(std::nan(""), 14, 50, 14).has_value());
  EXPECT_EQ(trailSegmentMeters(std::nan(""), 14, 50, 14), 0);
  EXPECT_EQ(trailSegmentMeters(50, 14, 50, 14), 0);
}

// The texts must be the same in each language, with a decimal point also in Czech, whose own
// numbers use a comma.
TEST(ExplorerTrailFormatters, TextsOfDistancesDurationsPacesHeightsAndSpeeds) {
  struct Text {
    QString actual;
    const char* expected;
  };
  // Keeps the current default locale. The default holds for the whole process, so it has to be put
  // back for the tests that follow.
  const QLocale before;
  for (QLocale::Language language : {QLocale::Czech, QLocale::English}) {
    QLocale::setDefault(QLocale(language));
    SCOPED_TRACE(QLocale().name().toStdString());
    // Built inside the loop because the texts are formatted while the array is filled, after the
    // locale was set. The unit is chosen before rounding: 999.6 is below 1000, so it stays in
    // metres and reads "1000 m". Durations are cut, 56.9 s to 56 s. A pace of 7 km/h is 3600 / 7 =
    // 514.3 s, or 8:34.
    const Text texts[] = {
        {formatTrailDistanceMeters(1234), "1.2 km"},
        {formatTrailDistanceMeters(999.6), "1000 m"},
        {formatTrailDistanceMeters(1000), "1.0 km"},
        {formatTrailDistanceMeters(0), "0 m"},
        {formatTrailDistance({0, 0}, {0, 0.001}), "111 m"},
        {formatTrailDuration(56'900), "56 s"},
        {formatTrailDuration(60'000), "1 min"},
        {formatTrailDuration((59 * 60 + 59) * 1000LL), "59 min"},
        {formatTrailDuration((3600 + 30) * 1000LL), "1 h 0 min"},
        {formatTrailDuration((2 * 3600 + 5 * 60) * 1000LL), "2 h 5 min"},
        {formatPace(12).value_or("none"), "5:00 min/km"},
        {formatPace(7).value_or("none"), "8:34 min/km"},
        // 359.6 s a kilometre: the seconds are rounded before they are split from the minutes.
        {formatPace(10.01).value_or("none"), "6:00 min/km"},
        {formatPace(0).value_or("none"), "none"},
        {formatPace(-3).value_or("none"), "none"},
        {formatElevation(312.5), "313 m"},
        {formatSpeedKmh(4.27), "4.3 km/h"},
    };
    for (const Text& text : texts) EXPECT_EQ(text.actual, QString::fromUtf8(text.expected));
  }
  QLocale::setDefault(before);
}
