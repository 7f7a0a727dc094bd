// The compass's texts, colours and marker places: bearings and distances checked against
// @turf/bearing and @turf/distance, the distance, level, bubble, satellite and coordinate rules,
// and the dial drawing a marker where its bearing points.

#include "widgets/field_tools/compass_views.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <limits>

#include "l10n/app_localizations.h"
#include "utils/json.h"

namespace {

using namespace compass_look;

PositionFix ownFix(double lat, double lng, double accuracy = 5) {
  PositionFix fix;
  fix.latitude = lat;
  fix.longitude = lng;
  fix.accuracy = accuracy;
  return fix;
}

// Either coordinate can be left out to make an incomplete position. With an empty nickname the
// marker takes its name from the first name and surname.
IncomingPosition person(std::optional<double> lat, std::optional<double> lng, QString nick = {}) {
  IncomingPosition p;
  p.lat = lat;
  p.lng = lng;
  p.nickname = std::move(nick);
  p.name = QStringLiteral("Jana");
  p.surname = QStringLiteral("Nováková");
  return p;
}

TEST(CompassViews, BearingsAndDistancesAgreeWithTurf) {
  // The pairs cover a step along the equator, a change of hemisphere, a distance of a few metres
  // and a crossing of the 180° meridian, where plain differences of longitude would point the
  // wrong way.
  const struct {
    double lat1, lng1, lat2, lng2;
  } pairs[] = {{50.0755, 14.4378, 50.0880, 14.4208},
               {49.1951, 16.6068, 50.0755, 14.4378},
               {0, 0, 0, 1},
               {-33.86, 151.21, 51.5, -0.12},
               {50, 14, 50, 14.0001},
               {10, 170, -10, -170}};
  // Turf takes points as longitude, latitude, so the script swaps the order within each pair.
  // Asked for radians, it gives the angle between the points; times 6378137 this becomes metres on
  // a sphere of that radius.
  QString script = QStringLiteral(
      "const bearing = require('@turf/bearing').default; const distance = "
      "require('@turf/distance').default; const pairs = %1; console.log(JSON.stringify(pairs.map("
      "([a, b, c, d]) => [bearing([b, a], [d, c]), distance([b, a], [d, c], {units: "
      "'radians'}) * 6378137])));");
  // arg() writes a double with six significant digits by default. The pairs fit within that; a
  // longer coordinate would reach the script rounded and miss the narrow tolerances below.
  QStringList rows;
  for (const auto& p : pairs)
    rows << QStringLiteral("[%1,%2,%3,%4]").arg(p.lat1).arg(p.lng1).arg(p.lat2).arg(p.lng2);
  script = script.arg(QLatin1Char('[') + rows.join(QLatin1Char(',')) + QLatin1Char(']'));

  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  const QString peers =
      QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../../peers"));
  if (node.isEmpty() || !QFileInfo::exists(peers + "/node_modules/@turf/bearing/package.json") ||
      !QFileInfo::exists(peers + "/node_modules/@turf/distance/package.json")) {
    // A missing tool is a failure and not a skip, so the comparison cannot drop out unnoticed.
    FAIL() << "node or @turf is missing in tests/peers: run scripts/install-deps";
  }
  QProcess process;
  // Node resolves require() in a -e script from the working directory, so it has to be the folder
  // that holds node_modules.
  process.setWorkingDirectory(peers);
  process.start(node, {QStringLiteral("-e"), script});
  ASSERT_TRUE(process.waitForFinished(60000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const std::optional<Json> answers = json::parse(process.readAllStandardOutput());
  ASSERT_TRUE(answers.has_value());
  for (size_t i = 0; i < std::size(pairs); ++i) {
    const auto& p = pairs[i];
    const QList<UserBearing> markers =
        userBearings(ownFix(p.lat1, p.lng1), true, {person(p.lat2, p.lng2)});
    ASSERT_EQ(markers.size(), 1);
    const double turfBearing = (*answers)[i][0].get<double>();
    // Turf's bearing runs from -180 to 180, while the marker's runs from 0 up to but not including
    // 360. For example -90 becomes 270, and 90 becomes 450 and then 90 again.
    EXPECT_NEAR(markers[0].bearing, std::fmod(turfBearing + 360, 360), 1e-9) << i;
    EXPECT_NEAR(markers[0].distance, (*answers)[i][1].get<double>(), 1e-6) << i;
    EXPECT_GE(markers[0].bearing, 0);
    EXPECT_LT(markers[0].bearing, 360);
  }
}

TEST(CompassViews, MarkersNeedAnOwnFixAndBothCoordinates) {
  // The second and fourth entries are complete; the other two lack a coordinate and are left out,
  // with the order kept.
  const QList<IncomingPosition> others = {person(50.1, std::nullopt), person(50.1, 14.5),
                                          person(std::nullopt, 14.5),
                                          person(50.2, 14.5, QStringLiteral("Kuba"))};
  EXPECT_TRUE(userBearings(std::nullopt, true, others).isEmpty());
  // The same positions give no markers when the second argument is false, even with an own fix
  // present.
  EXPECT_TRUE(userBearings(ownFix(50, 14.5), false, others).isEmpty());
  const QList<UserBearing> markers = userBearings(ownFix(50, 14.5), true, others);
  ASSERT_EQ(markers.size(), 2);
  EXPECT_EQ(markers[0].name, QStringLiteral("Jana Nováková"));
  // A full name gives the initials of its two words. A single word gives its first two letters in
  // capitals, and "  o  " is trimmed to one.
  EXPECT_EQ(markers[0].shortName(), QStringLiteral("JN"));
  EXPECT_EQ(markers[1].shortName(), QStringLiteral("KU"));
  EXPECT_EQ((UserBearing{QStringLiteral("  o  "), 0, 0}).shortName(), QStringLiteral("O"));
  EXPECT_EQ(markerColor(0), kBlue);
  EXPECT_EQ(markerColor(1), kGreen);
  // The colours repeat, so index 6 gets the same one as index 0.
  EXPECT_EQ(markerColor(6), kBlue);  // the seventh
}

TEST(CompassViews, DistanceLevelBubbleAndCoordinateTexts) {
  // The locale is shared by the whole process, so the test sets the one it needs and ends in
  // Czech.
  AppLocalizations::setLocale(QStringLiteral("en"));
  // The unit is chosen from the unrounded value: 999.6 is below 1000, so it becomes "1000 m" and
  // not "1.0 km".
  const struct {
    double metres;
    const char* text;
  } distances[] = {{0.4, "0 m"},     {999.4, "999 m"}, {999.6, "1000 m"},
                   {1000, "1.0 km"}, {1240, "1.2 km"}, {15560, "15.6 km"}};
  for (const auto& d : distances)
    EXPECT_EQ(markerDistanceText(d.metres), QString::fromUtf8(d.text)) << d.metres;

  // The colour follows the raw angle and not the rounded text: -9.99 and -10 both read "-10.0°",
  // but the first is orange and the second red. The sign does not matter for the limits, and 1.5
  // itself is no longer level.
  const struct {
    double angle;
    const char* text;
    QColor color;
  } levels[] = {{1.49, "Leveled ✓", kGreen}, {-1.49, "Leveled ✓", kGreen},
                {1.5, "+1.5°", kOrange},     {-9.99, "-10.0°", kOrange},
                {-10, "-10.0°", kRedAccent}, {180, "+180.0°", kRedAccent}};
  for (const auto& l : levels) {
    EXPECT_EQ(levelText(l.angle), QString::fromUtf8(l.text)) << l.angle;
    EXPECT_EQ(levelColor(l.angle), l.color) << l.angle;
  }
  EXPECT_EQ(levelColor(std::nan("")), kRedAccent);
  // The marker moves 0.45 of the width for 15° and stops there. At width 300 an angle of 5 gives
  // 150 + 45 = 195, while 25 is held at 285 and -25 at 15.
  EXPECT_DOUBLE_EQ(lineLevelMarkerX(25, 300), 150 + 0.45 * 300);
  EXPECT_DOUBLE_EQ(lineLevelMarkerX(-25, 300), 150 - 0.45 * 300);
  EXPECT_DOUBLE_EQ(lineLevelMarkerX(5, 300), 150 + 5 * 0.45 * 300 / 15);
  EXPECT_DOUBLE_EQ(rollDegrees(0, -1), 0);
  EXPECT_NEAR(rollDegrees(1, 0), 90, 1e-12);

  // rgb() leaves transparency out of the comparison. The limits belong to the worse colour: 0.1 is
  // already orange and 0.2 already red, and a value that is not a number counts as red.
  EXPECT_EQ(bubbleColor(0.05, 0).rgb(), kGreen.rgb());
  EXPECT_EQ(bubbleColor(0.1, 0).rgb(), kOrange.rgb());
  EXPECT_EQ(bubbleColor(0.2, 0).rgb(), kRed.rgb());
  EXPECT_EQ(bubbleColor(std::nan(""), 0).rgb(), kRed.rgb());

  EXPECT_EQ(coordinateText(-14.5, false), QStringLiteral("14.50000° W"));
  EXPECT_EQ(coordinateText(0, false), QStringLiteral("0.00000° E"));
  EXPECT_EQ(coordinateText(0, true), QStringLiteral("0.00000° N"));
  // The letter comes from the sign before rounding, so a tiny negative latitude shows zeros but
  // still says S.
  EXPECT_EQ(coordinateText(-0.000001, true), QStringLiteral("0.00000° S"));
  AppLocalizations::setLocale(QStringLiteral("cs"));
  EXPECT_EQ(levelText(0), QStringLiteral("Vyrovnáno ✓"));
}

TEST(CompassViews, SignalBarsFollowTheAccuracy) {
  AppLocalizations::setLocale(QStringLiteral("en"));
  // Grades follow the raw accuracy, so 4.9 and 5.0 both read ±5 m with different grades, and
  // likewise 19.99 and 20. An accuracy that is not finite falls to the weakest grade with a dash
  // for the number.
  const struct {
    double accuracy;
    int bars;
    QColor color;
    const char* text;
  } cases[] = {{4.9, 12, kGreen, "Excellent (±5 m)"},
               {5.0, 9, kLightGreen, "Good (±5 m)"},
               {19.99, 6, kOrange, "Average (±20 m)"},
               {20, 3, kRedAccent, "Weak (±20 m)"},
               {std::nan(""), 3, kRedAccent, "Weak (± — m)"},
               {std::numeric_limits<double>::infinity(), 3, kRedAccent, "Weak (± — m)"}};
  for (const auto& c : cases) {
    PositionFix fix;
    fix.accuracy = c.accuracy;
    const SatelliteQuality q = satelliteQuality(fix);
    EXPECT_EQ(q.litBars, c.bars) << c.accuracy;
    EXPECT_EQ(q.color, c.color) << c.accuracy;
    EXPECT_EQ(q.text, QString::fromUtf8(c.text)) << c.accuracy;
  }
  // No fix at all lights no bars, which sets it apart from a fix with an unusable accuracy, which
  // still lights 3.
  const SatelliteQuality none = satelliteQuality(std::nullopt);
  EXPECT_EQ(none.litBars, 0);
  EXPECT_EQ(none.text, QStringLiteral("GPS unavailable"));
  AppLocalizations::setLocale(QStringLiteral("cs"));
}

TEST(CompassViews, AMarkerDueEastSitsAtTheNinetyDegreeTick) {
  CompassDial dial;
  dial.resize(200, 200);
  // Both people differ from the own position in one coordinate, and the own latitude is 0, so the
  // bearings are due east and due north.
  dial.setMarkers(userBearings(ownFix(0, 10), true, {person(0, 10.01), person(0.01, 10)}));
  ASSERT_EQ(dial.markers().size(), 2);
  EXPECT_NEAR(dial.markers()[0].bearing, 90, 1e-9);
  const QPointF east = dial.markerCentre(0);
  // The 200 by 200 dial has its centre at 100, 100 and markers at 0.88 of its radius, so east lies
  // at x 188. The y axis points down, which puts north at y 12.
  EXPECT_NEAR(east.x(), 100 + 0.88 * 100, 1e-6);
  EXPECT_NEAR(east.y(), 100, 1e-6);
  const QPointF north = dial.markerCentre(1);
  EXPECT_NEAR(north.x(), 100, 1e-6);
  EXPECT_NEAR(north.y(), 100 - 0.88 * 100, 1e-6);
  // Without a heading the dial is drawn as if facing north.
  dial.setHeading(std::nullopt);
  EXPECT_DOUBLE_EQ(dial.drawnHeading(), 0);
}

}  // namespace
