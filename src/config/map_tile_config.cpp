#include "config/map_tile_config.h"

#include <QCoreApplication>

// Settings of the build (cmake/orvik_app.cmake); the fallbacks keep a build without them working.
#ifndef ORVIK_MAP_TILE_BASE
#define ORVIK_MAP_TILE_BASE "https://tile.openstreetmap.org"
#endif
#ifndef ORVIK_IMAGERY_TILE_BASE
#define ORVIK_IMAGERY_TILE_BASE "https://server.arcgisonline.com"
#endif

namespace {

struct Bases {
  QString streetMap;
  QString imagery;
};

Bases& overrides() {
  static Bases value;
  return value;
}

QString withoutTrailingSlash(QString text) {
  while (text.endsWith(u'/')) text.chop(1);
  return text;
}

}  // namespace

namespace map_tile_config {

QString baseFor(const QString& sourceId) {
  const bool street = sourceId == QLatin1String("map");
  const QString& set = street ? overrides().streetMap : overrides().imagery;
  if (!set.isEmpty()) return withoutTrailingSlash(set);
  return withoutTrailingSlash(street ? QStringLiteral(ORVIK_MAP_TILE_BASE)
                                     : QStringLiteral(ORVIK_IMAGERY_TILE_BASE));
}

QString attributionFor(const QString& sourceId) {
  if (sourceId == QLatin1String("map")) return QStringLiteral("© OpenStreetMap contributors");
  return QStringLiteral(
      "Tiles © Esri — Source: Esri, Maxar, Earthstar Geographics, and the GIS "
      "User Community");
}

QByteArray userAgent() {
  QString version = QCoreApplication::applicationVersion();
  if (version.isEmpty()) version = QStringLiteral(ORVIK_VERSION);
  return QStringLiteral("Orvik/%1 (map tiles game)").arg(version).toUtf8();
}

void setBases(const QString& streetMap, const QString& imagery) {
  overrides() = {streetMap, imagery};
}

}  // namespace map_tile_config
