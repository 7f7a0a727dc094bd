#pragma once
// Where a raster map layer's tiles come from: a tile service addressed by zoom, column and row
// (a path template appended to the service's base address) or a Web Map Service asked for one
// 256-pixel GetMap picture per tile in EPSG:3857; and the pluggable loader a map view fetches
// them through.

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <QUrl>

struct TileSource {
  QString base;      // the service's base address, without a trailing slash
  QString path;      // a template with {z}, {x} and {y}, or the WMS base path (ending in "?")
  bool wms = false;  // the fields below apply to WMS only
  QString layers;
  QString format;   // "image/png", "image/jpeg"
  QString version;  // "1.3.0" names its system CRS=, "1.1.1" SRS=
  bool transparent = false;

  // The URL of one tile.
  QUrl urlFor(int x, int y, int zoom) const;
};

// Loads one tile picture. Failures throw (std::exception); the map view leaves the square blank.
class TileProvider {
 public:
  virtual ~TileProvider() = default;
  // `viewIdentifier` names the map view asking, for the User-Agent of outside services.
  virtual QCoro::Task<QImage> image(QUrl url, QString viewIdentifier) = 0;
};
