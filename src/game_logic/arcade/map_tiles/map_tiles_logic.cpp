/*
 * Sets up, turns, scores and saves a puzzle of quarter-turned map tiles. create() draws a place,
 * puts its tile near the middle of the grid and draws the turns; from then on rotate() changes
 * only the turn counts and the click count. tileUrl() derives each address from the top-left tile
 * held in the game, so no tile numbers are stored per cell. toJson() writes the state under the
 * keys that fromJson() reads, and fromJson() checks ranges as it goes, taking the grid size before
 * the turn list whose length depends on it.
 */
#include "game_logic/arcade/map_tiles/map_tiles_logic.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/game_random.h"
#include "game_logic/geo/web_mercator.h"

namespace {

// Place names hold accented letters and so are read as UTF-8, while the country codes are plain
// ASCII. The zoom is 15 unless an entry gives its own, as the three Prague districts do with 16.
MapTilesCity city(const char* name, const char* country, double lat, double lon, int zoom = 15) {
  return MapTilesCity{QString::fromUtf8(name), QString::fromLatin1(country), lat, lon, zoom};
}

// A JSON number as an integer in [low, high]: a real one is cut towards zero first, as the saved
// games of other versions may hold 3.0 where 3 is meant.
int readNumberAsInt(const QJsonValue& value, const QString& key, int low, int high) {
  const double number = value.toDouble();
  if (!value.isDouble() || !std::isfinite(number))
    arcade_json::fail(QStringLiteral("\"%1\" is not a number").arg(key));
  // Cutting happens before the range test: with a low bound of 0, −0.5 becomes 0 and passes, while
  // −1.2 becomes −1 and fails.
  const double cut = std::trunc(number);
  // The limits are compared as doubles because converting a double outside the int range is
  // undefined; a double holds every 32-bit int exactly.
  if (cut < double(low) || cut > double(high))
    arcade_json::fail(QStringLiteral("\"%1\" is not from %2 to %3").arg(key).arg(low).arg(high));
  return int(cut);
}

int readIntKey(const QJsonObject& object, const QString& key, int low, int high) {
  return readNumberAsInt(arcade_json::required(object, key), key, low, high);
}

int readOptionalIntKey(const QJsonObject& object, const QString& key, int low, int high,
                       int fallback) {
  const auto it = object.constFind(key);
  // Only a missing key takes the fallback. A key that is present with null still goes through the
  // number check and fails there.
  if (it == object.constEnd()) return fallback;
  return readNumberAsInt(*it, key, low, high);
}

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
// Web-map zooms stop well before 2^31 tiles a side.
constexpr int kMaxZoom = 30;
// The widest grid: create() clamps a larger size to it, whereas fromJson() refuses one.
constexpr int kMaxGrid = 10;

}  // namespace

// create() picks by index, so reordering or inserting entries changes which place a given series
// of draws leads to. A saved game carries its own place and does not look it up here.
const QList<MapTilesCity>& mapTilesCities() {
  static const QList<MapTilesCity> cities = {
      city("Vsetín", "CZ", 49.3394, 17.9967),
      city("Hovězí", "CZ", 49.3033, 18.0608),
      city("Huslenky", "CZ", 49.2981, 18.0917),
      city("Halenkov", "CZ", 49.3194, 18.1472),
      city("Valašské Karlovice", "CZ", 49.3356, 18.3058),
      city("Zděchov", "CZ", 49.2611, 18.0781),
      city("Praha", "CZ", 50.0755, 14.4378),
      city("Brno", "CZ", 49.1951, 16.6068),
      city("Ostrava", "CZ", 49.8209, 18.2625),
      city("Plzeň", "CZ", 49.7384, 13.3736),
      city("Liberec", "CZ", 50.7663, 15.0543),
      city("Olomouc", "CZ", 49.5938, 17.2509),
      city("České Budějovice", "CZ", 48.9745, 14.4743),
      city("Hradec Králové", "CZ", 50.2104, 15.8252),
      city("Pardubice", "CZ", 50.0343, 15.7812),
      city("Zlín", "CZ", 49.2265, 17.6707),
      city("Kladno", "CZ", 50.1473, 14.1029),
      city("Most", "CZ", 50.5030, 13.6362),
      city("Opava", "CZ", 49.9387, 17.9026),
      city("Jihlava", "CZ", 49.3961, 15.5912),
      city("Teplice", "CZ", 50.6404, 13.8245),
      city("Ústí nad Labem", "CZ", 50.6607, 14.0323),
      city("Chomutov", "CZ", 50.4605, 13.4178),
      city("Děčín", "CZ", 50.7821, 14.2148),
      city("Frýdek-Místek", "CZ", 49.6819, 18.3673),
      city("Karviná", "CZ", 49.8540, 18.5417),
      city("Vídeň", "AT", 48.2082, 16.3738),
      city("Bratislava", "SK", 48.1486, 17.1077),
      city("Varšava", "PL", 52.2297, 21.0122),
      city("Budapešť", "HU", 47.4979, 19.0402),
      city("Berlín", "DE", 52.5200, 13.4050),
      city("Mnichov", "DE", 48.1351, 11.5820),
      city("Drážďany", "DE", 51.0504, 13.7373),
      city("Paříž", "FR", 48.8566, 2.3522),
      city("Amsterdam", "NL", 52.3676, 4.9041),
      city("Brusel", "BE", 50.8503, 4.3517),
      city("Londýn", "GB", 51.5074, -0.1278),
      city("Řím", "IT", 41.9028, 12.4964),
      city("Madrid", "ES", 40.4168, -3.7038),
      city("Barcelona", "ES", 41.3851, 2.1734),
      city("Krakov", "PL", 50.0647, 19.9450),
      city("Záhřeb", "HR", 45.8150, 15.9819),
      city("Ljubljana", "SI", 46.0569, 14.5058),
      city("Praha-Žižkov", "CZ", 50.0874, 14.46, 16),
      city("Praha-Holešovice", "CZ", 50.1040, 14.4380, 16),
      city("Praha-Vinohrady", "CZ", 50.0755, 14.4450, 16),
  };
  return cities;
}

MapTileNumber mapTileOf(double latitude, double longitude, int zoom) {
  const geo::TileIndex tile = geo::toTile(zoom, latitude, longitude);
  return {tile.x, tile.y};
}

// The sign is dropped and shown by the letter: −0.1278 as a longitude reads "0.1278°W". Zero
// counts as N and E.
QString mapTilesCoordinates(double latitude, double longitude) {
  return QString::number(std::abs(latitude), 'f', 4) + QStringLiteral("°") +
         (latitude >= 0 ? u'N' : u'S') + QStringLiteral(", ") +
         QString::number(std::abs(longitude), 'f', 4) + QStringLiteral("°") +
         (longitude >= 0 ? u'E' : u'W');
}

QUrl MapTileSource::urlFor(const QString& base, int zoom, int x, int y) const {
  // Trailing slashes go first because both paths below begin with one.
  QString root = base;
  while (root.endsWith(u'/')) root.chop(1);
  // The root is joined on afterwards and not passed through arg(), so a percent escape in it
  // cannot be taken for a placeholder.
  const QString path =
      isStreetMap() ? QStringLiteral("/%1/%2/%3.png").arg(zoom).arg(x).arg(y)
                    : QStringLiteral("/ArcGIS/rest/services/World_Imagery/MapServer/tile/%1/%2/%3")
                          .arg(zoom)
                          .arg(y)
                          .arg(x);
  return QUrl(root + path);
}

// The order matters: mapTileSourceOf() takes the street map from position 0 and the imagery from
// position 1.
const QList<MapTileSource>& mapTileSources() {
  static const QList<MapTileSource> sources = {
      {QStringLiteral("map"), QStringLiteral("Mapa"), QStringLiteral("map")},
      {QStringLiteral("ortho"), QStringLiteral("Ortofoto"), QStringLiteral("satellite_alt")},
  };
  return sources;
}

const MapTileSource& mapTileSourceOf(const QString& id) {
  return id == QLatin1String("map") ? mapTileSources()[0] : mapTileSources()[1];
}

MapTilesVariant MapTilesVariant::fromId(const QString& id) {
  const QStringList parts = id.split(u'_');
  // "map" alone gives the defaults. With more than two parts the rest is ignored, so "ortho_4_x"
  // reads as "ortho" at 4.
  if (parts.size() < 2) return {};
  bool ok = false;
  const int size = parts[1].toInt(&ok);
  // The size is not limited here: "map_50" keeps 50 until create() clamps it to 10.
  return {parts[0], ok ? size : 3};
}

QString MapTilesVariant::label() const {
  const QString name =
      sourceId == QLatin1String("map") ? QStringLiteral("Mapa") : QStringLiteral("Ortofoto");
  // "%2" stands twice in the pattern, and one arg() call fills both places.
  return QStringLiteral("%1 %2×%2").arg(name).arg(gridSize);
}

const QStringList& MapTilesVariant::ids() {
  static const QStringList list = {QStringLiteral("map_3"),   QStringLiteral("map_4"),
                                   QStringLiteral("map_5"),   QStringLiteral("ortho_3"),
                                   QStringLiteral("ortho_4"), QStringLiteral("ortho_5")};
  return list;
}

MapTilesGame MapTilesGame::create(const MapTilesVariant& variant, GameRandom& random) {
  MapTilesGame game;
  const QList<MapTilesCity>& cities = mapTilesCities();
  game.city = cities[random.nextInt(int(cities.size()))];
  game.sourceId = variant.sourceId;
  // The clamp comes before every use of the size, since the offsets and the number of turns are
  // derived from it.
  game.gridSize = std::clamp(variant.gridSize, 1, kMaxGrid);
  game.zoom = game.city.zoom;
  const MapTileNumber own = mapTileOf(game.city.latitude, game.city.longitude, game.zoom);
  const int half = game.gridSize / 2;
  // At size 3, half is 1 and the shift is −1, 0 or +1, so the base column is the place's own
  // column minus 2, 1 or 0, and the place lands in grid column 2, 1 or 0. The row is drawn
  // separately after it.
  game.baseTileX = own.x - half + random.nextInt(3) - 1;
  game.baseTileY = own.y - half + random.nextInt(3) - 1;
  const int count = game.tileCount();
  // Drawn again while every turn is 0, which would be a board solved from the start. As the draws
  // run from 0 to 3, 0 is the only upright value here.
  do {
    game.rotations.clear();
    for (int i = 0; i < count; ++i) game.rotations << random.nextInt(4);
  } while (
      std::all_of(game.rotations.cbegin(), game.rotations.cend(), [](int r) { return r == 0; }));
  return game;
}

QUrl MapTilesGame::tileUrl(const QString& base, int row, int column) const {
  // Columns go to x and rows to y; tile rows count downwards on the map just as grid rows do.
  return source().urlFor(base, zoom, baseTileX + column, baseTileY + row);
}

void MapTilesGame::rotate(int index) {
  if (index < 0 || index >= rotations.size()) return;
  ++rotations[index];
  ++clicks;
}

bool MapTilesGame::isWon() const {
  // The remainder also works for negative counts, which a saved game may hold: −4 % 4 is 0. A game
  // without any turns, such as a default one, counts as won.
  return std::all_of(rotations.cbegin(), rotations.cend(), [](int r) { return r % 4 == 0; });
}

qint64 MapTilesGame::computeScore(qint64 seconds) const {
  // The 64-bit literal makes the whole product 64-bit. Size 3 gives 18000, which is the score at 0
  // s and at 1 s; at 7 s it is 2571.43, rounded to 2571.
  const qint64 full = 2000LL * gridSize * gridSize;
  if (seconds == 0) return full;
  return std::llround(double(full) / double(seconds));
}

QString MapTilesGame::toJson() const {
  using arcade_json::quoted;
  using arcade_json::real;
  // Joined piece by piece: a saved place name may hold "%1", which a chain of arg() would fill.
  const auto number = [](qint64 value) { return QString::number(value); };
  return QStringLiteral("{\"cityName\":") + quoted(city.name) +
         QStringLiteral(",\"cityCountry\":") + quoted(city.country) + QStringLiteral(",\"lat\":") +
         real(city.latitude) + QStringLiteral(",\"lon\":") + real(city.longitude) +
         QStringLiteral(",\"cityZoom\":") + number(city.zoom) + QStringLiteral(",\"sourceId\":") +
         quoted(sourceId) + QStringLiteral(",\"gridSize\":") + number(gridSize) +
         QStringLiteral(",\"zoom\":") + number(zoom) + QStringLiteral(",\"baseTileX\":") +
         number(baseTileX) + QStringLiteral(",\"baseTileY\":") + number(baseTileY) +
         QStringLiteral(",\"rotations\":") + arcade_json::list(rotations) +
         QStringLiteral(",\"clicks\":") + number(clicks) + u'}';
}

MapTilesGame MapTilesGame::fromJson(const QString& text) {
  const QJsonObject object = arcade_json::parseObject(text);
  MapTilesGame game;
  game.city.name = arcade_json::readString(object, QStringLiteral("cityName"));
  game.city.country = arcade_json::readString(object, QStringLiteral("cityCountry"));
  game.city.latitude = arcade_json::readReal(object, QStringLiteral("lat"), -90, 90);
  game.city.longitude = arcade_json::readReal(object, QStringLiteral("lon"), -180, 180);
  // The fallback equals the default zoom of MapTilesCity. This is the place's zoom; the zoom that
  // tileUrl() uses is read separately below.
  game.city.zoom = readOptionalIntKey(object, QStringLiteral("cityZoom"), 0, kMaxZoom, 15);
  game.sourceId = arcade_json::readString(object, QStringLiteral("sourceId"));
  game.gridSize = readIntKey(object, QStringLiteral("gridSize"), 1, kMaxGrid);
  game.zoom = readIntKey(object, QStringLiteral("zoom"), 0, kMaxZoom);
  game.baseTileX = readIntKey(object, QStringLiteral("baseTileX"), kIntMin, kIntMax);
  game.baseTileY = readIntKey(object, QStringLiteral("baseTileY"), kIntMin, kIntMax);
  const QJsonArray rotations = arcade_json::readArray(object, QStringLiteral("rotations"));
  // tileCount() uses the size read above, so that line must come first: size 4 needs exactly 16
  // entries.
  if (rotations.size() != game.tileCount())
    arcade_json::fail(QStringLiteral("\"rotations\" holds %1 entries, not %2")
                          .arg(rotations.size())
                          .arg(game.tileCount()));
  // A tap adds one; the saved count must leave room for more.
  for (const QJsonValue& value : rotations)
    game.rotations << readNumberAsInt(value, QStringLiteral("rotations"), kIntMin, kIntMax - 1);
  // The top value is left out for the same reason as with the turns: rotate() adds one to this
  // count as well.
  game.clicks = readOptionalIntKey(object, QStringLiteral("clicks"), 0, kIntMax - 1, 0);
  return game;
}
