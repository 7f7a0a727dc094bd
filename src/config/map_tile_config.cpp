/*
 * Decides which base URL each outside service is reached at, and supplies the attribution and user
 * agent texts for map requests. A lookup takes the run-time override if there is one, then the
 * outside origin set for the build, then the service's own built-in base. The overrides live in
 * one hash shared by the whole process, so a change affects every later lookup. Bases are returned
 * without a trailing slash, ready for a path that begins with one.
 */
#include "config/map_tile_config.h"

#include <QCoreApplication>
#include <QHash>

// Settings of the build (cmake/orvik_app.cmake); the fallbacks keep a build without them working.
#ifndef ORVIK_MAP_TILE_BASE
#define ORVIK_MAP_TILE_BASE "https://tile.openstreetmap.org"
#endif
#ifndef ORVIK_IMAGERY_TILE_BASE
#define ORVIK_IMAGERY_TILE_BASE "https://server.arcgisonline.com"
#endif
#ifndef ORVIK_ORTHOPHOTO_CZ_BASE
#define ORVIK_ORTHOPHOTO_CZ_BASE "https://ags.cuzk.cz"
#endif
#ifndef ORVIK_TOPO_TILE_BASE
#define ORVIK_TOPO_TILE_BASE "https://tile.opentopomap.org"
#endif
#ifndef ORVIK_DARK_TILE_BASE
#define ORVIK_DARK_TILE_BASE "https://basemaps.cartocdn.com"
#endif
#ifndef ORVIK_HIKING_TILE_BASE
#define ORVIK_HIKING_TILE_BASE "https://tile.waymarkedtrails.org"
#endif
#ifndef ORVIK_CADASTRE_WMS_BASE
#define ORVIK_CADASTRE_WMS_BASE "https://services.cuzk.cz"
#endif
#ifndef ORVIK_HILLSHADE_TILE_BASE
// The same default host as the imagery, but a setting of its own, so that a build can move one
// without the other.
#define ORVIK_HILLSHADE_TILE_BASE "https://server.arcgisonline.com"
#endif
#ifndef ORVIK_RAILWAY_TILE_BASE
#define ORVIK_RAILWAY_TILE_BASE "https://tiles.openrailwaymap.org"
#endif

#ifndef ORVIK_GEOCODER_BASE
#define ORVIK_GEOCODER_BASE "https://nominatim.openstreetmap.org"
#endif
#ifndef ORVIK_RADAR_BASE
#define ORVIK_RADAR_BASE "https://opendata.chmi.cz"
#endif
#ifndef ORVIK_CADASTRE_IDENTIFY_BASE
#define ORVIK_CADASTRE_IDENTIFY_BASE "https://ags.cuzk.cz"
#endif
#ifndef ORVIK_CADASTRE_VIEWER_BASE
#define ORVIK_CADASTRE_VIEWER_BASE "https://nahlizenidokn.cuzk.cz"
#endif
#ifndef ORVIK_OVERPASS_BASE
#define ORVIK_OVERPASS_BASE "https://overpass-api.de"
#endif
#ifndef ORVIK_OVERPASS_SECOND_BASE
#define ORVIK_OVERPASS_SECOND_BASE "https://overpass.kumi.systems"
#endif
#ifndef ORVIK_OVERPASS_THIRD_BASE
#define ORVIK_OVERPASS_THIRD_BASE "https://overpass.private.coffee"
#endif
#ifndef ORVIK_OVERPASS_FOURTH_BASE
#define ORVIK_OVERPASS_FOURTH_BASE "https://maps.mail.ru"
#endif
#ifndef ORVIK_ELEVATION_BASE
#define ORVIK_ELEVATION_BASE "https://api.opentopodata.org"
#endif
// Set: every row at this origin, on the path the stand-in serves it under.
#ifndef ORVIK_OUTSIDE_ORIGIN
#define ORVIK_OUTSIDE_ORIGIN ""
#endif

namespace map_tile_config {

namespace {

// Ties a service to its name, its built-in base and its prefix. The strings are literals, so the
// plain pointers stay valid for the whole run.
struct Row {
  OutsideService service;
  const char* name;
  const char* builtBase;
  const char* standInPrefix;  // where the stand-in serves this row under its origin
};

// The order matters twice: outsideServices() lists the services in it, and the first row is what
// rowOf() falls back to. A new service needs a row here to get a base of its own and to be reached
// by pointAllAt().
const Row kRows[] = {
    {OutsideService::streetMap, "streetMap", ORVIK_MAP_TILE_BASE, ""},
    {OutsideService::imagery, "imagery", ORVIK_IMAGERY_TILE_BASE, ""},
    {OutsideService::orthophotoCz, "orthophotoCz", ORVIK_ORTHOPHOTO_CZ_BASE, ""},
    {OutsideService::topo, "topo", ORVIK_TOPO_TILE_BASE, "/topo"},
    {OutsideService::dark, "dark", ORVIK_DARK_TILE_BASE, ""},
    {OutsideService::hiking, "hiking", ORVIK_HIKING_TILE_BASE, ""},
    {OutsideService::cadastre, "cadastre", ORVIK_CADASTRE_WMS_BASE, ""},
    {OutsideService::hillshade, "hillshade", ORVIK_HILLSHADE_TILE_BASE, ""},
    {OutsideService::railway, "railway", ORVIK_RAILWAY_TILE_BASE, ""},
    {OutsideService::geocoder, "geocoder", ORVIK_GEOCODER_BASE, ""},
    {OutsideService::radar, "radar", ORVIK_RADAR_BASE, ""},
    {OutsideService::cadastreIdentify, "cadastreIdentify", ORVIK_CADASTRE_IDENTIFY_BASE, ""},
    {OutsideService::cadastreViewer, "cadastreViewer", ORVIK_CADASTRE_VIEWER_BASE, ""},
    // The four Overpass rows share their paths, so the stand-in tells them apart by a prefix each.
    {OutsideService::overpass, "overpass", ORVIK_OVERPASS_BASE, "/overpass-1"},
    {OutsideService::overpassSecond, "overpassSecond", ORVIK_OVERPASS_SECOND_BASE, "/overpass-2"},
    {OutsideService::overpassThird, "overpassThird", ORVIK_OVERPASS_THIRD_BASE, "/overpass-3"},
    {OutsideService::overpassFourth, "overpassFourth", ORVIK_OVERPASS_FOURTH_BASE, "/overpass-4"},
    {OutsideService::elevation, "elevation", ORVIK_ELEVATION_BASE, ""},
};

const Row& rowOf(OutsideService service) {
  for (const Row& row : kRows)
    if (row.service == service) return row;
  // A service without a row is treated as the street map, so callers always get a valid reference.
  return kRows[0];
}

// Keyed by the enum's integer value. A missing key means no override; setBase() never stores an
// empty text, so baseFor() can read an empty result as "not set".
QHash<int, QString>& overrides() {
  static QHash<int, QString> value;
  return value;
}

QString withoutTrailingSlash(QString text) {
  while (text.endsWith(u'/')) text.chop(1);
  return text;
}

// The slash is cut before the prefix is added, so the two never double up: the origin "x/" gives
// "x/overpass-2" for overpassSecond, and just "x" for a row with an empty prefix.
QString atOrigin(const QString& origin, const Row& row) {
  return withoutTrailingSlash(origin) + QLatin1String(row.standInPrefix);
}

}  // namespace

const QList<OutsideService>& outsideServices() {
  // Filled from the table on the first call and kept, so the returned reference stays valid.
  static const QList<OutsideService> all = [] {
    QList<OutsideService> list;
    for (const Row& row : kRows) list << row.service;
    return list;
  }();
  return all;
}

QString serviceName(OutsideService service) { return QLatin1String(rowOf(service).name); }

QString baseFor(OutsideService service) {
  const QString set = overrides().value(int(service));
  // The override is stored as it was given, so its trailing slashes are cut here, on reading.
  if (!set.isEmpty()) return withoutTrailingSlash(set);
  const QString origin = QString::fromUtf8(ORVIK_OUTSIDE_ORIGIN);
  return builtBaseFor(service, origin);
}

// Ignores the overrides: the answer depends only on the table and the given origin. With the
// origin "x", topo gives "x/topo"; with an empty origin it gives the topo row's own base.
QString builtBaseFor(OutsideService service, const QString& outsideOrigin) {
  const Row& row = rowOf(service);
  if (!outsideOrigin.isEmpty()) return atOrigin(outsideOrigin, row);
  return withoutTrailingSlash(QString::fromUtf8(row.builtBase));
}

// Any id other than "map", an empty one included, means the imagery. attributionFor() splits the
// ids the same way, and the two must stay in step so that tiles are shown with the credit of their
// own source.
QString baseFor(const QString& sourceId) {
  return baseFor(sourceId == QLatin1String("map") ? OutsideService::streetMap
                                                  : OutsideService::imagery);
}

QString attributionFor(const QString& sourceId) {
  if (sourceId == QLatin1String("map")) return QStringLiteral("© OpenStreetMap contributors");
  return QStringLiteral(
      "Tiles © Esri — Source: Esri, Maxar, Earthstar Geographics, and the GIS "
      "User Community");
}

QByteArray userAgent() {
  QString version = QCoreApplication::applicationVersion();
  // Used when the application has set no version. Unlike the bases above, ORVIK_VERSION has no
  // fallback in this file and must be defined as a string literal for it to compile.
  if (version.isEmpty()) version = QStringLiteral(ORVIK_VERSION);
  // Version 1.2 gives "Orvik/1.2 (map tiles game)".
  return QStringLiteral("Orvik/%1 (map tiles game)").arg(version).toUtf8();
}

QByteArray mapViewUserAgent(const QString& viewIdentifier) {
  return (viewIdentifier + QStringLiteral(" (app.orvik.client)")).toUtf8();
}

void setBase(OutsideService service, const QString& base) {
  // An empty base removes the override, so the service goes back to what the build gives it.
  if (base.isEmpty()) {
    overrides().remove(int(service));
  } else {
    overrides().insert(int(service), base);
  }
}

// Replaces every override at once, including those set one by one before. An empty origin must
// reach setBase() as an empty text: joined with a prefix it would become "/topo" and be stored as
// an override instead of clearing one.
void pointAllAt(const QString& origin) {
  for (const Row& row : kRows)
    setBase(row.service, origin.isEmpty() ? QString() : atOrigin(origin, row));
}

// Changes these two services only. Each argument stands alone, so an empty one clears its own
// override and leaves the other as given.
void setBases(const QString& streetMap, const QString& imagery) {
  setBase(OutsideService::streetMap, streetMap);
  setBase(OutsideService::imagery, imagery);
}

}  // namespace map_tile_config
