/*
 * Builds the address of one map tile in one of two ways. A plain tile service has zoom, column and
 * row filled into its path template; a WMS gets a GetMap query for the box that geo::tileBounds
 * gives for the same tile.
 */
#include "services/explorer/tile_source.h"

#include "game_logic/geo/web_mercator.h"

namespace {

QString number(double value) { return QString::number(value, 'f', 6); }

}  // namespace

QUrl TileSource::urlFor(int x, int y, int zoom) const {
  if (!wms) {
    QString filled = path;
    // The replacements work on a copy, so the template stays intact for the next tile.
    filled.replace(QLatin1String("{z}"), QString::number(zoom))
        .replace(QLatin1String("{x}"), QString::number(x))
        .replace(QLatin1String("{y}"), QString::number(y));
    return QUrl(base + filled);
  }
  const geo::MercatorBox box = geo::tileBounds(x, y, zoom);
  // The system's key changed name between the two versions; 3857 keeps x, y order in both.
  const QString crsKey =
      version == QLatin1String("1.3.0") ? QStringLiteral("CRS") : QStringLiteral("SRS");
  const QString query =
      QStringLiteral(
          "SERVICE=WMS&REQUEST=GetMap&VERSION=%1&LAYERS=%2&STYLES=&FORMAT=%3"
          "&TRANSPARENT=%4&%5=EPSG:3857&WIDTH=256&HEIGHT=256&BBOX=%6,%7,%8,%9")
          .arg(version, QString::fromLatin1(QUrl::toPercentEncoding(layers)),
               QString::fromLatin1(QUrl::toPercentEncoding(format, "/")),
               transparent ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), crsKey)
          .arg(number(box.minX), number(box.minY), number(box.maxX), number(box.maxY));
  return QUrl(base + path + query, QUrl::StrictMode);
}
