// Map tiles: the tiling against @mapbox/tilebelt (tests/peers), the order of the draws and the
// redraw of an all-upright grid, rotations kept as counts, the tile addresses of both services,
// the score, the coordinates text, the variant ids, the place list, and the saved state read back
// byte for byte with damaged texts refused.

#include "game_logic/arcade/map_tiles/map_tiles_logic.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include "game_logic/arcade/arcade_restore_error.h"
#include "game_logic/arcade/game_random.h"

namespace {

// Compares the map tile puzzle with answers obtained independently. Tile numbers are checked
// against a node script run from the folder returned here, which is found relative to this source
// file. The random draws are checked with a second generator that has the same seed and must make
// the same calls in the same order. The saved-state tests share one golden text, which they
// compare whole or edit piece by piece, and the remaining tests set a game's fields directly and
// look at a single rule.
QString mapTilesPeersDir() {
  return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../../peers"));
}

// pointToTile's [x, y] for each [lon, lat, zoom], in one run of node.
std::optional<QList<MapTileNumber>> mapTilesPeerTiles(const QJsonArray& points) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  // A missing tool counts as a failure, not a skip, so the comparison cannot silently drop out.
  // The empty result then stops the caller at its assertion.
  if (node.isEmpty()) {
    ADD_FAILURE() << "node is not installed (scripts/install-deps installs it)";
    return std::nullopt;
  }
  if (!QFileInfo::exists(mapTilesPeersDir() +
                         QStringLiteral("/node_modules/@mapbox/tilebelt/package.json"))) {
    ADD_FAILURE() << "@mapbox/tilebelt is missing in tests/peers: run scripts/install-deps";
    return std::nullopt;
  }
  QProcess process;
  // The script is named without a path, so node must start in the folder that holds it.
  process.setWorkingDirectory(mapTilesPeersDir());
  process.start(node, {QStringLiteral("point_to_tile.mjs")});
  process.write(QJsonDocument(points).toJson(QJsonDocument::Compact));
  // Signals the end of the input. A script that reads until then would otherwise wait until the 60
  // s limit.
  process.closeWriteChannel();
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    ADD_FAILURE() << "the peer failed: " << process.readAllStandardError().toStdString();
    return std::nullopt;
  }
  QList<MapTileNumber> tiles;
  // The answers are matched to the questions by position only, so their order must be kept.
  for (const QJsonValue& v : QJsonDocument::fromJson(process.readAllStandardOutput()).array())
    tiles << MapTileNumber{v.toArray()[0].toInt(), v.toArray()[1].toInt()};
  return tiles;
}

const MapTilesCity& mapTilesCityNamed(const QString& name) {
  for (const MapTilesCity& city : mapTilesCities())
    if (city.name == name) return city;
  // The function returns a reference, so a failed search also needs an object that outlives the
  // call.
  static const MapTilesCity none;
  ADD_FAILURE() << "no place " << name.toStdString();
  return none;
}

// The rotations include 4 to 9, which shows that turns are saved as counts and not reduced to 0 to
// 3. Other tests replace exact fragments of this text, so a change here has to be carried over to
// them.
const QString kGoldenState = QStringLiteral(
    "{\"cityName\":\"Vsetín\",\"cityCountry\":\"CZ\",\"lat\":49.3394,\"lon\":17.9967,"
    "\"cityZoom\":15,\"sourceId\":\"ortho\",\"gridSize\":3,\"zoom\":15,\"baseTileX\":18021,"
    "\"baseTileY\":11204,\"rotations\":[0,1,2,3,4,5,6,7,9],\"clicks\":12}");

}  // namespace

TEST(MapTilesLogicTest, TilesOfThePlacesAndOfRandomPointsMatchTheReferenceTiling) {
  EXPECT_EQ(mapTileOf(49.3394, 17.9967, 15), (MapTileNumber{18022, 11206}));
  QJsonArray points;
  QList<std::tuple<double, double, int>> asked;
  for (const char* name : {"Vsetín", "Praha", "Londýn", "Madrid", "Praha-Žižkov"}) {
    const MapTilesCity& city = mapTilesCityNamed(QString::fromUtf8(name));
    asked << std::tuple{city.latitude, city.longitude, city.zoom};
  }
  // Anywhere the tiling covers, at any zoom a web map uses.
  GameRandom random(50);
  // Latitudes run from -85 to 85, just inside the limit of the Web Mercator square, longitudes
  // from -180 to 180 and zooms from 0 to 19.
  for (int i = 0; i < 1000; ++i)
    asked << std::tuple{random.nextDouble() * 170 - 85, random.nextDouble() * 360 - 180,
                        random.nextInt(20)};
  // The peer takes longitude first, while mapTileOf takes latitude first, so the two are swapped
  // here.
  for (const auto& [lat, lon, zoom] : asked) points.append(QJsonArray{lon, lat, zoom});
  const std::optional<QList<MapTileNumber>> expected = mapTilesPeerTiles(points);
  // The result must exist, and below its size must match, before it is read by index.
  ASSERT_TRUE(expected);
  ASSERT_EQ(expected->size(), asked.size());
  for (qsizetype i = 0; i < asked.size(); ++i) {
    const auto& [lat, lon, zoom] = asked[i];
    EXPECT_EQ(mapTileOf(lat, lon, zoom), (*expected)[i])
        << "lat " << lat << " lon " << lon << " zoom " << zoom;
  }
}

TEST(MapTilesLogicTest, DrawsPlaceThenColumnThenRowThenRotationsAndKeepsThePlaceInTheGrid) {
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    for (int g : {3, 4, 5}) {
      GameRandom random(seed);
      const MapTilesGame game =
          MapTilesGame::create(MapTilesVariant{QStringLiteral("map"), g}, random);
      // Each call advances the generator, so the calls below must repeat the game's own in kind,
      // bound and order. One extra draw in the game would shift everything after it.
      GameRandom replay(seed);
      const MapTilesCity& city = mapTilesCities()[replay.nextInt(46)];
      const int r = replay.nextInt(3);
      const int rr = replay.nextInt(3);
      QList<int> rotations;
      for (int i = 0; i < g * g; ++i) rotations << replay.nextInt(4);
      ASSERT_EQ(game.city, city);
      ASSERT_EQ(game.zoom, city.zoom);
      const MapTileNumber own = mapTileOf(city.latitude, city.longitude, city.zoom);
      // The place sits near the middle, moved by -1, 0 or 1. For g = 3 its column in the grid is 1
      // - (r - 1), so r = 0, 1, 2 gives 2, 1, 0. For g = 4 and 5 it is 3, 2 or 1, also inside the
      // grid.
      ASSERT_EQ(game.baseTileX, own.x - g / 2 + r - 1);
      ASSERT_EQ(game.baseTileY, own.y - g / 2 + rr - 1);
      // The place's own tile is in the grid.
      ASSERT_GE(own.x - game.baseTileX, 0);
      ASSERT_LT(own.x - game.baseTileX, g);
      ASSERT_GE(own.y - game.baseTileY, 0);
      ASSERT_LT(own.y - game.baseTileY, g);
      // An all-zero set is drawn again by the game, so the replayed one would no longer match it.
      // Such a seed still has to pass the check that the game does not start won.
      if (std::any_of(rotations.cbegin(), rotations.cend(), [](int v) { return v != 0; })) {
        ASSERT_EQ(game.rotations, rotations) << "seed " << seed;
      }
      ASSERT_FALSE(game.isWon()) << "seed " << seed;
      ASSERT_EQ(game.clicks, 0);
    }
  }
}

TEST(MapTilesLogicTest, AnUprightDrawIsDrawnAgainWhole) {
  // A one-tile grid draws upright a quarter of the time: find such seeds and check the redraw.
  int redrawn = 0;
  for (std::uint64_t seed = 1; seed <= 200 && redrawn < 5; ++seed) {
    GameRandom replay(seed);
    // The place, column and row draws come first and are thrown away, to bring the generator to
    // the rotations.
    replay.nextInt(46);
    replay.nextInt(3);
    replay.nextInt(3);
    // Only seeds whose first rotation is 0 force a redraw; the others would show nothing here.
    if (replay.nextInt(4) != 0) continue;
    int next = replay.nextInt(4);
    while (next == 0) next = replay.nextInt(4);
    GameRandom random(seed);
    const MapTilesGame game =
        MapTilesGame::create(MapTilesVariant::fromId(QStringLiteral("map_1")), random);
    EXPECT_EQ(game.rotations, QList<int>{next}) << "seed " << seed;
    ++redrawn;
  }
  // Makes sure that the redraw really was met five times, as the loop would also end quietly after
  // 200 seeds without one.
  EXPECT_EQ(redrawn, 5);
}

TEST(MapTilesLogicTest, RotationsCountUpWithoutWrappingAndUprightMeansMultiplesOfFour) {
  MapTilesGame game;
  game.gridSize = 2;
  game.rotations = {3, 0, 4, 8};
  EXPECT_FALSE(game.isWon());
  // The count goes from 3 to 4, a full turn, so the tile is upright and the count does not return
  // to 0.
  game.rotate(0);
  EXPECT_EQ(game.rotations, (QList<int>{4, 0, 4, 8}));
  EXPECT_TRUE(game.isWon());
  // Turning still works on a solved grid, and four turns bring the tile upright again with a count
  // of 4.
  for (int i = 0; i < 4; ++i) game.rotate(1);
  EXPECT_EQ(game.rotations, (QList<int>{4, 4, 4, 8}));
  EXPECT_TRUE(game.isWon());
  EXPECT_EQ(game.clicks, 5);
  // Indexes outside the four tiles are ignored and do not count as clicks.
  game.rotate(4);
  game.rotate(-1);
  EXPECT_EQ(game.clicks, 5);
  // Nine turns leave the tile one quarter past upright, so the solved grid is no longer solved.
  game.rotate(3);
  EXPECT_EQ(game.rotations[3], 9);
  EXPECT_FALSE(game.isWon());
}

TEST(MapTilesLogicTest, TileAddressesPutYBeforeXOnlyForTheImagery) {
  MapTilesGame game;
  game.zoom = 15;
  game.baseTileX = 18021;
  game.baseTileY = 11205;
  game.sourceId = QStringLiteral("map");
  // The first index is the row and the second the column: x is 18021 + 2 = 18023 and y is 11205 +
  // 1 = 11206. The slash that ends this base address is not doubled.
  EXPECT_EQ(game.tileUrl(QStringLiteral("https://tiles.example/"), 1, 2).toString(),
            QStringLiteral("https://tiles.example/15/18023/11206.png"));
  game.sourceId = QStringLiteral("ortho");
  EXPECT_EQ(game.tileUrl(QStringLiteral("https://imagery.example"), 1, 2).toString(),
            QStringLiteral("https://imagery.example/ArcGIS/rest/services/World_Imagery/MapServer/"
                           "tile/15/11206/18023"));
  // Any source id but "map" is the imagery.
  game.sourceId = QStringLiteral("satellite");
  EXPECT_FALSE(game.source().isStreetMap());
}

TEST(MapTilesLogicTest, ScoreFallsWithTimeAndRoundsHalvesAway) {
  struct Case {
    int g;
    qint64 seconds;
    qint64 score;
  };
  // The scores fit 2000 * g * g divided by the seconds, with 0 seconds counted as 1. For g = 3
  // after 7 s that is 18000 / 7, rounded to 2571. For g = 4 after 64000 s it is exactly 0.5, which
  // rounds up to 1, while 0.125 gives 0.
  for (const Case& c :
       {Case{3, 0, 18000}, Case{4, 0, 32000}, Case{5, 0, 50000}, Case{4, 64, 500}, Case{3, 7, 2571},
        Case{3, 16, 1125}, Case{5, 400000, 0}, Case{4, 64000, 1}}) {
    MapTilesGame game;
    game.gridSize = c.g;
    EXPECT_EQ(game.computeScore(c.seconds), c.score) << c.g << " at " << c.seconds;
  }
}

TEST(MapTilesLogicTest, CoordinatesNameTheHemispheres) {
  EXPECT_EQ(mapTilesCoordinates(49.3394, 17.9967), QStringLiteral("49.3394°N, 17.9967°E"));
  // The sign turns into the letter, so the number itself is written without a minus.
  EXPECT_EQ(mapTilesCoordinates(51.5074, -0.1278), QStringLiteral("51.5074°N, 0.1278°W"));
  EXPECT_EQ(mapTilesCoordinates(-33.8688, 151.2093), QStringLiteral("33.8688°S, 151.2093°E"));
  // Zero belongs to north and east, and the four decimals are written even when they are zeros.
  EXPECT_EQ(mapTilesCoordinates(0, 0), QStringLiteral("0.0000°N, 0.0000°E"));
}

TEST(MapTilesLogicTest, VariantIdsGiveSourceAndSize) {
  struct Case {
    const char* id;
    const char* source;
    int size;
    const char* label;
  };
  // An id without a usable size falls back to 3, and "x" and the empty id also fall back to the
  // source "map". An unknown source with a valid size, such as "aerial", is kept as it is and
  // labelled as imagery.
  for (const Case& c :
       {Case{"ortho_4", "ortho", 4, "Ortofoto 4×4"}, Case{"map_5", "map", 5, "Mapa 5×5"},
        Case{"x", "map", 3, "Mapa 3×3"}, Case{"", "map", 3, "Mapa 3×3"},
        Case{"map_big", "map", 3, "Mapa 3×3"}, Case{"aerial_4", "aerial", 4, "Ortofoto 4×4"}}) {
    const MapTilesVariant v = MapTilesVariant::fromId(QString::fromLatin1(c.id));
    EXPECT_EQ(v.sourceId, QString::fromLatin1(c.source)) << c.id;
    EXPECT_EQ(v.gridSize, c.size) << c.id;
    EXPECT_EQ(v.label(), QString::fromUtf8(c.label)) << c.id;
  }
  EXPECT_EQ(MapTilesVariant::ids(),
            (QStringList{"map_3", "map_4", "map_5", "ortho_3", "ortho_4", "ortho_5"}));
}

TEST(MapTilesLogicTest, FortySixPlacesTheLastThreeCloser) {
  const QList<MapTilesCity>& cities = mapTilesCities();
  ASSERT_EQ(cities.size(), 46);
  // The first 43 places use zoom 15 and the last three zoom 16.
  for (qsizetype i = 0; i < cities.size(); ++i)
    EXPECT_EQ(cities[i].zoom, i < 43 ? 15 : 16) << cities[i].name.toStdString();
  EXPECT_EQ(cities.first().displayName(), QStringLiteral("Vsetín (CZ)"));
  // Places are drawn by index, so the order of the list matters as well as its content: moving one
  // would change the game a given seed produces.
  EXPECT_EQ(cities[36].displayName(), QStringLiteral("Londýn (GB)"));
  EXPECT_EQ(cities.last().displayName(), QStringLiteral("Praha-Vinohrady (CZ)"));
  const MapTilesCity& zizkov = mapTilesCityNamed(QStringLiteral("Praha-Žižkov"));
  EXPECT_EQ(zizkov.latitude, 50.0874);
  EXPECT_EQ(zizkov.longitude, 14.46);
}

TEST(MapTilesLogicTest, StateTextIsWrittenInItsKeyOrderAndReadsBack) {
  MapTilesGame game;
  game.city = mapTilesCities().first();
  game.sourceId = QStringLiteral("ortho");
  game.gridSize = 3;
  game.zoom = 15;
  game.baseTileX = 18021;
  game.baseTileY = 11204;
  game.rotations = {0, 1, 2, 3, 4, 5, 6, 7, 9};
  game.clicks = 12;
  EXPECT_EQ(game.toJson(), kGoldenState);
  EXPECT_EQ(MapTilesGame::fromJson(kGoldenState), game);
  // A place name that looks like a format placeholder is written as it is.
  game.city.name = QStringLiteral("%5 \"Praha\"");
  EXPECT_EQ(MapTilesGame::fromJson(game.toJson()), game);
}

TEST(MapTilesLogicTest, ReaderTakesAnyNumberAndFillsTheTwoOptionalKeys) {
  QString text = kGoldenState;
  // Without these two keys the place gets zoom 15 and the clicks start at 0.
  text.replace(QStringLiteral("\"cityZoom\":15,"), QString());
  text.replace(QStringLiteral(",\"clicks\":12"), QString());
  text.replace(QStringLiteral("\"gridSize\":3"), QStringLiteral("\"gridSize\":3.0"));
  text.replace(QStringLiteral("\"lat\":49.3394"), QStringLiteral("\"lat\":49"));
  // Whole numbers may be written with a decimal part, which is cut off and not rounded: 1.9
  // becomes 1.
  text.replace(QStringLiteral("[0,1,"), QStringLiteral("[0.0,1.9,"));
  const MapTilesGame game = MapTilesGame::fromJson(text);
  EXPECT_EQ(game.city.zoom, 15);
  EXPECT_EQ(game.clicks, 0);
  EXPECT_EQ(game.gridSize, 3);
  EXPECT_EQ(game.city.latitude, 49.0);
  EXPECT_EQ(game.rotations, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 9}));
}

TEST(MapTilesLogicTest, ReaderRefusesDamagedStates) {
  const auto with = [](const QString& from, const QString& to) {
    QString text = kGoldenState;
    // A fragment that does not occur changes nothing. The text would then stay valid, and the
    // missing exception would reveal it.
    text.replace(from, to);
    return text;
  };
  // The number of rotations must equal the grid size squared, so nine fit 3 × 3 but not 4 × 4,
  // which needs sixteen. The game's own zoom is required although the place's zoom may be absent;
  // the quotation mark before "zoom" keeps that edit from touching cityZoom.
  const QList<std::pair<const char*, QString>> damaged = {
      {"eight rotations for nine tiles",
       with(QStringLiteral("[0,1,2,3,4,5,6,7,9]"), QStringLiteral("[0,1,2,3,4,5,6,7]"))},
      {"ten rotations for nine tiles",
       with(QStringLiteral("[0,1,2,3,4,5,6,7,9]"), QStringLiteral("[0,1,2,3,4,5,6,7,9,1]"))},
      {"no rotations", with(QStringLiteral("[0,1,2,3,4,5,6,7,9]"), QStringLiteral("[]"))},
      {"a 4 × 4 grid with nine rotations",
       with(QStringLiteral("\"gridSize\":3"), QStringLiteral("\"gridSize\":4"))},
      {"a text among the rotations", with(QStringLiteral("[0,1,"), QStringLiteral("[\"0\",1,"))},
      {"an empty grid", with(QStringLiteral("\"gridSize\":3"), QStringLiteral("\"gridSize\":0"))},
      {"no zoom", with(QStringLiteral("\"zoom\":15,"), QString())},
      {"no source", with(QStringLiteral("\"sourceId\":\"ortho\","), QString())},
      {"a text for the latitude",
       with(QStringLiteral("\"lat\":49.3394"), QStringLiteral("\"lat\":\"49\""))},
      {"not an object", QStringLiteral("[1,2,3]")},
      {"not JSON", QStringLiteral("{\"cityName\":")},
  };
  for (const auto& [what, text] : damaged)
    EXPECT_THROW(MapTilesGame::fromJson(text), ArcadeRestoreError) << what;
}
