#pragma once
// The Web-Mercator plane every web map shares: the world as a square of 256 · 2^zoom pixels with
// (0, 0) at its north-west corner, the 256-pixel tiles that cut it up, the camera that shows a
// part of it turned by some angle, and the sphere distances the map's circles are sized by.
//
// Pure arithmetic: the explorer map, its tile cache, the offline download and the map tiles game
// all tile the world through here, so one tile grid serves them all.

#include <QPointF>
#include <QSizeF>
#include <QtGlobal>

namespace geo {

constexpr double kTileSide = 256.0;
// The latitude at which the Mercator square ends (atan(sinh π)).
constexpr double kMaxLatitude = 85.05112877980659;
// The sphere of the projection (EPSG:3857), in metres.
constexpr double kMercatorRadius = 6378137.0;

struct LatLng {
  double lat = 0;
  double lng = 0;
  friend bool operator==(const LatLng&, const LatLng&) = default;
};

struct TileIndex {
  int x = 0;  // column, 0 at 180° west
  int y = 0;  // row, 0 at the north
  friend bool operator==(const TileIndex&, const TileIndex&) = default;
};

// A box in degrees: its north and south latitudes, east and west longitudes.
struct GeoBox {
  double north = 0;
  double south = 0;
  double east = 0;
  double west = 0;
};

// A box on the EPSG:3857 plane, in metres, as WMS asks for it.
struct MercatorBox {
  double minX = 0;
  double minY = 0;
  double maxX = 0;
  double maxY = 0;
};

// The side of the world in pixels at a (possibly fractional) zoom.
double worldSide(double zoom);

// The world pixel of a point; latitudes beyond the square's edge land on its edge.
QPointF project(LatLng point, double zoom);
// The point of a world pixel (no wrapping: pixels beyond the square give longitudes beyond ±180).
LatLng unproject(QPointF pixel, double zoom);

// The tile holding a point. Both indexes are clamped to 0..2^zoom − 1 while still floating point,
// so a pole, ±180° or a wild input never overflows the integer or wraps to the far side.
TileIndex toTile(int zoom, double lat, double lng);

// The tiles that cover `box` over every zoom of minZoom..maxZoom (0 when minZoom > maxZoom).
qint64 countTiles(const GeoBox& box, int minZoom, int maxZoom);

// The EPSG:3857 extent of a tile (row 0 at the north).
MercatorBox tileBounds(int x, int y, int zoom);

// Metres between two points on a sphere of `radius` metres (haversine).
double sphereDistanceMetres(double lat1, double lng1, double lat2, double lng2, double radius);

// Metres between two points on the WGS-84 ellipsoid by Vincenty's inverse formula: the longitude on
// the auxiliary sphere is iterated until it moves by at most 1e-12 rad, at most 200 times.
// Coincident points give 0; NaN when it does not converge (nearly antipodal points) or for a NaN
// input, so a caller decides what such a segment counts as.
double vincentyDistanceMetres(double lat1, double lng1, double lat2, double lng2);
// A point with its reduced latitude's sine and cosine worked out once: a path of many points
// measures each segment without working them out again for the point both segments share.
struct VincentyPoint {
  double lng = 0;
  double sinU = 0;
  double cosU = 1;
};
VincentyPoint vincentyPoint(double lat, double lng);
double vincentyDistanceMetres(const VincentyPoint& from, const VincentyPoint& to);

// Ground metres one world pixel spans at a latitude on the projection's sphere.
double metresPerPixel(double lat, double zoom);

// What a map shows: a centre, a zoom and a rotation in degrees (the map turned clockwise by it
// about the viewport's centre, so north points that far clockwise of up), over `size` pixels.
struct Camera {
  LatLng center;
  double zoom = 0;
  double rotation = 0;
  QSizeF size;

  // Viewport pixel of a point and back.
  QPointF toScreen(LatLng point) const;
  LatLng toGeo(QPointF screen) const;
  // The world pixel of the viewport's centre.
  QPointF centerPixel() const { return project(center, zoom); }
};

// The camera that shows `box` whole inside `size` less `insets` (left, top, right, bottom pixels),
// at no zoom above `maxZoom` and never a NaN: a box of no size (one point, or coinciding points)
// is centred at `maxZoom`.
Camera fitBounds(const GeoBox& box, QSizeF size, double maxZoom = 17.0, double left = 0,
                 double top = 0, double right = 0, double bottom = 0, double minZoom = 0);

}  // namespace geo
