// The Web-Mercator plane: the camera's screen ↔ geo round trip, pixels, points and WMS boxes
// against
// @mapbox/sphericalmercator and tiles against @mapbox/tilebelt (tests/peers), the clamping beyond
// the tiling, the tile counts of the offline download, the capped fit and the sphere distance.

#include "game_logic/geo/web_mercator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <optional>

#include "game_logic/arcade/game_random.h"

namespace {

// The path comes from the place of this source at build time, so the test needs the source tree,
// with tests/peers in it, still there when it runs.
QString geoPeersDir() {
  return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../../peers"));
}

// Runs one peer script over `input` (JSON) and answers its JSON output.
std::optional<QJsonDocument> geoPeer(const QString& script, const QString& package,
                                     const QJsonDocument& input) {
  // A missing tool is a failure and not a skip, so the comparisons cannot drop out unnoticed. The
  // empty answer then stops the caller at its ASSERT_TRUE.
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty()) {
    ADD_FAILURE() << "node is not installed (scripts/install-deps installs it)";
    return std::nullopt;
  }
  // Checked ahead of the run so that the message names the package to install instead of showing
  // an import error from node.
  if (!QFileInfo::exists(geoPeersDir() + QStringLiteral("/node_modules/") + package +
                         QStringLiteral("/package.json"))) {
    ADD_FAILURE() << package.toStdString()
                  << " is missing in tests/peers: run scripts/install-deps";
    return std::nullopt;
  }
  QProcess process;
  // The script is given by its bare name, so node has to start in the directory that holds it.
  process.setWorkingDirectory(geoPeersDir());
  process.start(node, {script});
  process.write(input.toJson(QJsonDocument::Compact));
  // Closing the channel marks the end of the input. Without it a script that reads its standard
  // input to the end would wait until the 60 seconds run out.
  process.closeWriteChannel();
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    ADD_FAILURE() << "the peer failed: " << process.readAllStandardError().toStdString();
    return std::nullopt;
  }
  // Output that is not JSON gives a null document, whose array and object are empty, so the
  // callers compare the sizes before they read any element.
  return QJsonDocument::fromJson(process.readAllStandardOutput());
}

// Boxes of the offline download: a square of half-side r km around (lat, 0).
geo::GeoBox geoSquare(double lat, double radiusKm) {
  // A degree of latitude is taken as 111 km, and a degree of longitude shrinks with the cosine of
  // the latitude. For 10 km at 50° this gives about 0.090° to the north and 0.140° to the east.
  // The latitude must stay away from the poles, where the cosine is zero.
  const double dLat = radiusKm / 111.0;
  const double dLng = radiusKm / (111.0 * std::cos(lat * M_PI / 180.0));
  return {lat + dLat, lat - dLat, dLng, -dLng};
}

}  // namespace

TEST(WebMercatorTest, ScreenToGeoAndBackHoldsAtAnyZoomAndRotation) {
  for (double zoom : {3.0, 15.5, 21.0}) {
    for (double rotation : {0.0, 37.0}) {
      geo::Camera camera{{49.8, 15.5}, zoom, rotation, QSizeF(1280, 800)};
      for (QPointF screen : {QPointF(0, 0), QPointF(640, 400), QPointF(1280, 800),
                             QPointF(13.25, 777.5), QPointF(1100, 20)}) {
        SCOPED_TRACE(QStringLiteral("zoom %1, rotation %2, (%3, %4)")
                         .arg(zoom)
                         .arg(rotation)
                         .arg(screen.x())
                         .arg(screen.y())
                         .toStdString());
        // The first conversion gives the reference point; going to the screen and back again must
        // land on it, so both directions are checked in pixels and in degrees.
        const geo::LatLng point = camera.toGeo(screen);
        const QPointF back = camera.toScreen(point);
        const geo::LatLng again = camera.toGeo(back);
        // 1e-9 of a degree is about a tenth of a millimetre on the ground.
        EXPECT_NEAR(again.lat, point.lat, 1e-9);
        EXPECT_NEAR(again.lng, point.lng, 1e-9);
        EXPECT_NEAR(back.x(), screen.x(), 1e-3);
        EXPECT_NEAR(back.y(), screen.y(), 1e-3);
      }
    }
  }
  // The rotation turns the map clockwise: at 90° a point north of the centre shows to its right.
  geo::Camera turned{{50, 15}, 10, 90, QSizeF(400, 400)};
  // At zoom 10 and latitude 50° a tenth of a degree to the north is about 113 pixels, so the bound
  // of 50 leaves room. The centre of the 400 × 400 view is at 200, and a point on the centre's own
  // meridian has to keep that height.
  const QPointF north = turned.toScreen({50.1, 15});
  EXPECT_GT(north.x(), 200 + 50);
  EXPECT_NEAR(north.y(), 200, 1e-6);
}

TEST(WebMercatorTest, PixelsPointsAndTileBoxesMatchTheReferenceProjection) {
  GameRandom random(84);
  QJsonArray px, ll, bbox;
  QList<std::tuple<double, double, int>> points;
  QList<std::tuple<double, double, int>> pixels;
  QList<std::tuple<int, int, int>> tiles;
  for (int i = 0; i < 300; ++i) {
    const int zoom = random.nextInt(22);
    const double lat = random.nextDouble() * 170 - 85, lng = random.nextDouble() * 360 - 180;
    points << std::tuple{lat, lng, zoom};
    // The peer takes the longitude first, while the points here and geo::project have the latitude
    // first.
    px.append(QJsonArray{lng, lat, zoom});
    const double side = geo::worldSide(zoom);
    const double x = random.nextDouble() * side, y = random.nextDouble() * side;
    pixels << std::tuple{x, y, zoom};
    ll.append(QJsonArray{x, y, zoom});
    // There are 2^zoom tiles on each side, so at zoom 0 the only tile is 0/0.
    const int n = 1 << zoom;
    const int tx = random.nextInt(n), ty = random.nextInt(n);
    tiles << std::tuple{tx, ty, zoom};
    bbox.append(QJsonArray{tx, ty, zoom});
  }
  // All three lists go in one call, so node starts once and not 900 times.
  const auto peer =
      geoPeer(QStringLiteral("spherical_mercator.mjs"), QStringLiteral("@mapbox/sphericalmercator"),
              QJsonDocument(QJsonObject{{"px", px}, {"ll", ll}, {"bbox", bbox}}));
  ASSERT_TRUE(peer);
  const QJsonObject out = peer->object();
  ASSERT_EQ(out["px"].toArray().size(), points.size());
  for (int i = 0; i < points.size(); ++i) {
    const auto [lat, lng, zoom] = points[i];
    const QPointF own = geo::project({lat, lng}, zoom);
    const QJsonArray theirs = out["px"].toArray()[i].toArray();
    // The projected position is compared as a whole pixel, so it is rounded first.
    EXPECT_EQ(std::llround(own.x()), qint64(theirs[0].toDouble()))
        << lat << ", " << lng << " z" << zoom;
    EXPECT_EQ(std::llround(own.y()), qint64(theirs[1].toDouble()))
        << lat << ", " << lng << " z" << zoom;
  }
  for (int i = 0; i < pixels.size(); ++i) {
    const auto [x, y, zoom] = pixels[i];
    const geo::LatLng own = geo::unproject(QPointF(x, y), zoom);
    const QJsonArray theirs = out["ll"].toArray()[i].toArray();
    EXPECT_NEAR(own.lng, theirs[0].toDouble(), 1e-9) << x << ", " << y << " z" << zoom;
    EXPECT_NEAR(own.lat, theirs[1].toDouble(), 1e-9) << x << ", " << y << " z" << zoom;
  }
  for (int i = 0; i < tiles.size(); ++i) {
    const auto [x, y, zoom] = tiles[i];
    const geo::MercatorBox own = geo::tileBounds(x, y, zoom);
    const QJsonArray theirs = out["bbox"].toArray()[i].toArray();
    // The order is that of the peer's box: the minimum corner, then the maximum corner, in metres
    // of the projection.
    const double expected[] = {own.minX, own.minY, own.maxX, own.maxY};
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(expected[k], theirs[k].toDouble(), 1e-6)
          << x << "/" << y << " z" << zoom << " #" << k;
  }
}

TEST(WebMercatorTest, TilesMatchTheReferenceTilingInsideAndClampBeyondIt) {
  GameRandom random(85);
  QJsonArray asked;
  QList<std::tuple<double, double, int>> points;
  // Inside the open range, the edges included just short of them.
  for (auto [lat, lng] : {std::pair{85.05, 179.9999}, std::pair{-85.05, -179.9999},
                          std::pair{0.0, 0.0}, std::pair{49.8, 15.5}}) {
    // Corners just short of the limit, the origin on a tile border and an ordinary point, each
    // from the single tile of zoom 0 up to a deep zoom.
    for (int zoom : {0, 1, 10, 19}) points << std::tuple{lat, lng, zoom};
  }
  for (int i = 0; i < 500; ++i)
    points << std::tuple{random.nextDouble() * 170.1 - 85.05,
                         random.nextDouble() * 359.99 - 179.995, random.nextInt(23)};
  for (const auto& [lat, lng, zoom] : points) asked.append(QJsonArray{lng, lat, zoom});
  const auto peer = geoPeer(QStringLiteral("point_to_tile.mjs"), QStringLiteral("@mapbox/tilebelt"),
                            QJsonDocument(asked));
  ASSERT_TRUE(peer);
  const QJsonArray theirs = peer->array();
  ASSERT_EQ(theirs.size(), points.size());
  for (int i = 0; i < points.size(); ++i) {
    const auto [lat, lng, zoom] = points[i];
    // toTile takes the zoom first and then the latitude, unlike the peer's input of longitude,
    // latitude, zoom.
    const geo::TileIndex own = geo::toTile(zoom, lat, lng);
    EXPECT_EQ(own.x, theirs[i].toArray()[0].toInt()) << lat << ", " << lng << " z" << zoom;
    EXPECT_EQ(own.y, theirs[i].toArray()[1].toInt()) << lat << ", " << lng << " z" << zoom;
  }

  // Beyond it every index stays on the grid (the reference wraps 180° to column 0).
  struct Case {
    double lat, lng;
    int zoom;
    geo::TileIndex expected;
  };
  const int last10 = (1 << 10) - 1;
  // Longitude 10 at zoom 10 falls in column 190 / 360 × 1024 = 540.4, so 540, and latitude 50 in
  // row 347. Longitude 180 would give column 1024, one past the grid, and is held at 1023. 1e300
  // does not fit an integer, so the limit has to apply before the conversion, and NaN, which fails
  // every comparison, must still give a tile.
  const Case beyond[] = {
      {85.06, 10, 10, {540, 0}},      {90, 10, 10, {540, 0}},   {-85.06, 10, 10, {540, last10}},
      {-90, 10, 10, {540, last10}},   {120, 10, 10, {540, 0}},  {50, 180, 10, {last10, 347}},
      {50, 540, 10, {last10, 347}},   {50, -180, 10, {0, 347}}, {50, -200, 10, {0, 347}},
      {50, 1e300, 10, {last10, 347}}, {NAN, NAN, 5, {0, 0}},
  };
  for (const Case& c : beyond) {
    EXPECT_EQ(geo::toTile(c.zoom, c.lat, c.lng), c.expected) << c.lat << ", " << c.lng;
  }
}

TEST(WebMercatorTest, TileCountsOfTheOfflineDownloadAreas) {
  struct Case {
    double radiusKm;
    int minZoom, maxZoom;
    qint64 expected;
  };
  // The 5 km square at zoom 8 gives 2 because it lies across longitude 0, a border between two
  // columns, within a single row. A minimum zoom above the maximum is an empty range and counts 0.
  const Case cases[] = {
      {10, 10, 15, 940},
      {30, 8, 17, 126774},
      {5, 8, 8, 2},
      {10, 15, 10, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(geo::countTiles(geoSquare(50, c.radiusKm), c.minZoom, c.maxZoom), c.expected)
        << c.radiusKm << " km, zoom " << c.minZoom << "–" << c.maxZoom;
  }
  // A box past the poles and the date line counts the grid's edge tiles, not a wrapped span.
  EXPECT_EQ(geo::countTiles({89, -89, 200, -200}, 2, 2), 16);
}

TEST(WebMercatorTest, FitIsCappedAndNeverNaN) {
  const QSizeF size(800, 600);
  struct Case {
    const char* name;
    geo::GeoBox box;
    double maxZoom;
    double expectedZoom;  // < 0: below the maximum, not pinned
  };
  // A box without width and height fits at any zoom, so only the cap gives a result. On the
  // meridian the width is zero but the height still limits the zoom, so one empty side must not
  // lead to the cap.
  const Case cases[] = {
      {"one point", {50.1, 50.1, 15.2, 15.2}, 17, 17},
      {"coinciding points, lower cap", {50.1, 50.1, 15.2, 15.2}, 12, 12},
      {"a line along a meridian", {50.2, 50.1, 15.2, 15.2}, 17, -1},
      {"a tiny box", {50.1000001, 50.1, 15.2000001, 15.2}, 17, 17},
      {"a country", {51.06, 48.55, 18.86, 12.09}, 17, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The insets are given as left, top, right and bottom. All four differ, so a mix-up would fail
    // the checks below.
    const geo::Camera camera = geo::fitBounds(c.box, size, c.maxZoom, 10, 20, 30, 40);
    EXPECT_FALSE(std::isnan(camera.zoom) || std::isnan(camera.center.lat) ||
                 std::isnan(camera.center.lng));
    EXPECT_LE(camera.zoom, c.maxZoom);
    if (c.expectedZoom >= 0) {
      EXPECT_DOUBLE_EQ(camera.zoom, c.expectedZoom);
    } else {
      EXPECT_LT(camera.zoom, c.maxZoom);
    }
    // The box lies inside the viewport less the insets, its middle in the middle of that area.
    const QPointF nw = camera.toScreen({c.box.north, c.box.west});
    const QPointF se = camera.toScreen({c.box.south, c.box.east});
    EXPECT_GE(nw.x(), 10 - 1e-6);
    EXPECT_GE(nw.y(), 20 - 1e-6);
    EXPECT_LE(se.x(), 800 - 30 + 1e-6);
    EXPECT_LE(se.y(), 600 - 40 + 1e-6);
    // The free area is 760 × 540 pixels, so its middle is at (390, 290) and not at the view's own
    // middle (400, 300).
    EXPECT_NEAR((nw.x() + se.x()) / 2, 10 + (800 - 40) / 2.0, 1e-6);
    EXPECT_NEAR((nw.y() + se.y()) / 2, 20 + (600 - 60) / 2.0, 1e-6);
  }
  // Neither the box nor the viewport is usable here. The camera must still hold numbers, with the
  // zoom at 17, because a NaN would spread to each position computed from it.
  const geo::Camera wild = geo::fitBounds({NAN, INFINITY, NAN, -INFINITY}, QSizeF(0, 0));
  EXPECT_FALSE(std::isnan(wild.zoom) || std::isnan(wild.center.lat) || std::isnan(wild.center.lng));
  EXPECT_DOUBLE_EQ(wild.zoom, 17);
}

TEST(WebMercatorTest, SphereDistanceAndGroundPixels) {
  // A degree of latitude on the mean Earth sphere, and a quarter of the equator.
  EXPECT_NEAR(geo::sphereDistanceMetres(50, 15, 51, 15, 6371000), 111194.93, 0.01);
  // The radius is passed in, so the expected length is exactly a quarter of that sphere's
  // circumference.
  EXPECT_NEAR(geo::sphereDistanceMetres(0, 0, 0, 90, 6371000), 6371000 * M_PI / 2, 1e-6);
  EXPECT_DOUBLE_EQ(geo::sphereDistanceMetres(50, 15, 50, 15, 6371000), 0);
  // At zoom 0 the equator's 40,075 km span 256 pixels.
  EXPECT_NEAR(geo::metresPerPixel(0, 0), 2 * M_PI * 6378137 / 256, 1e-6);
  // Zoom 1 doubles the world to 512 pixels and the cosine of 60° halves the length of the
  // parallel, so a pixel covers a quarter of the 156,543 m it has at zoom 0 on the equator.
  EXPECT_NEAR(geo::metresPerPixel(60, 1), M_PI * 6378137 / 256 / 2, 1e-6);
}

TEST(WebMercatorTest, VincentyAgreesWithGeodesyFromAMetreToAHundredKilometres) {
  struct Pair {
    const char* name;
    double lat1, lng1, lat2, lng2;
  };
  // The equator has its own row because Vincenty's formula divides by a term that becomes zero
  // there, and the last row covers two equal points, where the angle between them is zero.
  const Pair pairs[] = {
      {"1 m north", 50, 15, 50.000009, 15},
      {"10 m east", 50, 15, 50, 15.00014},
      {"100 m diagonal", 49.8, 15.5, 49.8006, 15.5009},
      {"1 km", 50.08, 14.42, 50.086, 14.431},
      {"10 km", 50.08, 14.42, 50.15, 14.53},
      {"100 km", 49.2, 16.6, 50.08, 14.42},
      {"meridian", 10, 15, 10.9, 15},
      {"equator", 0, 0, 0, 0.9},
      {"southern, west", -33.9, -70.6, -33.4, -70.1},
      {"a point to itself", 49.8, 15.5, 49.8, 15.5},
  };
  // This peer takes the latitude first, unlike the two tile and pixel scripts above.
  QJsonArray input;
  for (const Pair& pair : pairs)
    input.append(QJsonArray{pair.lat1, pair.lng1, pair.lat2, pair.lng2});
  const auto peer = geoPeer(QStringLiteral("vincenty_distance.mjs"), QStringLiteral("geodesy"),
                            QJsonDocument(input));
  ASSERT_TRUE(peer);
  const QJsonArray expected = peer->array();
  ASSERT_EQ(expected.size(), static_cast<qsizetype>(std::size(pairs)));
  for (size_t i = 0; i < std::size(pairs); ++i) {
    SCOPED_TRACE(pairs[i].name);
    const Pair& pair = pairs[i];
    // The tolerance is one millimetre, for the shortest pair as well as for the 100 km one.
    EXPECT_NEAR(geo::vincentyDistanceMetres(pair.lat1, pair.lng1, pair.lat2, pair.lng2),
                expected[static_cast<qsizetype>(i)].toDouble(), 1e-3);
  }
  // The comparison with the peer allows a small difference; two equal points have to give exactly
  // zero.
  EXPECT_EQ(geo::vincentyDistanceMetres(49.8, 15.5, 49.8, 15.5), 0.0);
  // A coordinate that is not a number has to come out as NaN and not as a distance that looks
  // real.
  EXPECT_TRUE(std::isnan(geo::vincentyDistanceMetres(std::nan(""), 15, 50, 15)));
}
