#pragma once
// Map tiles: a square of g × g web-map tiles (the common z/x/y tiling) around a place of a fixed
// list, each tile shown turned by some quarter turns clockwise; a tap adds one quarter turn, and
// the puzzle is solved when every tile stands upright. The faster, the higher the score.
//
// Rotations are counts of quarter turns and are never reduced modulo 4, so a tile turned from 3 to
// 4 keeps animating forward instead of spinning back; upright means a multiple of 4. Tiles count
// row by row from the top left.

#include <QList>
#include <QString>
#include <QUrl>

class GameRandom;

struct MapTilesCity {
  QString name;
  QString country;  // two-letter code
  double latitude = 0;
  double longitude = 0;
  int zoom = 15;

  QString displayName() const { return name + QStringLiteral(" (") + country + u')'; }
  bool operator==(const MapTilesCity&) const = default;
};

// The 46 places the game picks from, in their fixed order.
const QList<MapTilesCity>& mapTilesCities();

// The web-map tile column and row that hold a point at `zoom` (Web Mercator).
struct MapTileNumber {
  int x = 0;
  int y = 0;
  bool operator==(const MapTileNumber&) const = default;
};
MapTileNumber mapTileOf(double latitude, double longitude, int zoom);

// "49.3394°N, 17.9967°E": four decimals, the hemisphere after the degree sign.
QString mapTilesCoordinates(double latitude, double longitude);

// A tile service: "map" (a street map), anything else the aerial imagery.
struct MapTileSource {
  QString id;
  QString label;
  QString icon;
  bool isStreetMap() const { return id == QLatin1String("map"); }
  // The tile's address below `base`: "/<z>/<x>/<y>.png" for the street map,
  // "/ArcGIS/rest/services/World_Imagery/MapServer/tile/<z>/<y>/<x>" (y first, no ending) for the
  // imagery.
  QUrl urlFor(const QString& base, int zoom, int x, int y) const;
};
const QList<MapTileSource>& mapTileSources();
// "map" gives the street map, any other id the imagery.
const MapTileSource& mapTileSourceOf(const QString& id);

// A variant id "<source>_<size>": "map_3" … "ortho_5".
struct MapTilesVariant {
  QString sourceId = QStringLiteral("map");
  int gridSize = 3;

  // Split at "_": fewer than two parts give "map" at 3; a size that is not an integer gives 3.
  static MapTilesVariant fromId(const QString& id);
  QString id() const { return sourceId + u'_' + QString::number(gridSize); }
  // "Mapa 3×3", or "Ortofoto 4×4" for any other source.
  QString label() const;
  static const QStringList& ids();  // the six, in the order their saved games are read
};

class MapTilesGame {
 public:
  MapTilesCity city;
  QString sourceId = QStringLiteral("map");
  int gridSize = 3;
  int zoom = 15;
  int baseTileX = 0;     // the top-left tile's column
  int baseTileY = 0;     // and row
  QList<int> rotations;  // quarter turns clockwise of each tile, row by row
  int clicks = 0;

  // A new game of `variant`. The draws come in this order: the place, the column offset, the row
  // offset, then the rotations (all drawn again while every one is 0). The place's own tile lies
  // in the grid, its column and row each moved by −1, 0 or +1 from the middle.
  static MapTilesGame create(const MapTilesVariant& variant, GameRandom& random);

  int tileCount() const { return gridSize * gridSize; }
  const MapTileSource& source() const { return mapTileSourceOf(sourceId); }
  QUrl tileUrl(const QString& base, int row, int column) const;
  // One quarter turn of `index` and one click; nothing for an index outside the grid.
  void rotate(int index);
  bool isWon() const;
  // 2000 · g² at 0 s, else 2000 · g² / s rounded half away from zero.
  qint64 computeScore(qint64 seconds) const;
  QString coordinates() const { return mapTilesCoordinates(city.latitude, city.longitude); }

  // The saved state: {"cityName", "cityCountry", "lat", "lon", "cityZoom", "sourceId", "gridSize",
  // "zoom", "baseTileX", "baseTileY", "rotations", "clicks"}. Reading takes any number where a
  // number stands (a real one cut to an integer where an integer is meant); "cityZoom" may be
  // missing (15) and so may "clicks" (0). The grid is 1 to 10 wide and holds exactly g² rotations;
  // anything else fails with ArcadeRestoreError, naming the key.
  QString toJson() const;
  static MapTilesGame fromJson(const QString& text);

  bool operator==(const MapTilesGame&) const = default;
};
