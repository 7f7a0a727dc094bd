#pragma once
// The outside map services the client fetches pictures and place names from, and how it names
// itself to them.
//
// One row per service: its base address is a setting of the build (cmake/orvik_app.cmake) with the
// service's public address as default; one more setting, an outside origin, puts every row at one
// server on the stand-in's paths, so a local run (scripts/run) points every row at the stand-in.
// Paths and query keys are fixed by the callers; only the bases live here. No request to these
// services carries the signed-in user's token, whatever host a row names.

#include <QByteArray>
#include <QList>
#include <QString>

namespace map_tile_config {

enum class OutsideService {
  streetMap,     // standard street-map tiles (the map tiles game's "map", the explorer's osm)
  imagery,       // world imagery tiles (the game's "ortho", the explorer's ortofoto)
  orthophotoCz,  // Czech orthophoto WMS
  topo,          // topographic tiles
  dark,          // dark basemap tiles
  hiking,        // hiking trails overlay tiles
  cadastre,      // Czech cadastral map WMS
  hillshade,     // world hillshade tiles
  railway,       // railway overlay tiles
  geocoder,      // the explorer map's place label ("/reverse") and place search ("/search")
  radar,         // the weather radar's listing of composite pictures

  // The Czech cadastre's parcel lookup at a point (the explorer map's tap).
  cadastreIdentify,
  // The Czech cadastre's public viewer, opened in the browser for a parcel.
  cadastreViewer,
  // Points of interest, tried in this order: the main public Overpass instance and two further
  // ones at "/api/interpreter", the last at "/osm/tools/overpass/api/interpreter".
  overpass,
  overpassSecond,
  overpassThird,
  overpassFourth,
  // Elevations of measured points ("/v1/srtm90m").
  elevation,
};

// Every row, in the order above.
const QList<OutsideService>& outsideServices();
// A short name of the row ("streetMap", ...), for messages and tests.
QString serviceName(OutsideService service);

// The base address of a row, without a trailing slash: what a test or render entry set, else the
// build's.
QString baseFor(OutsideService service);
// The build's base of a row: with an outside origin (the build setting ORVIK_OUTSIDE_ORIGIN) the
// row's path at that origin, as pointAllAt gives it, else the row's own build setting.
QString builtBaseFor(OutsideService service, const QString& outsideOrigin);
// The map tiles game's sources: "map" the street map, any other id the imagery.
QString baseFor(const QString& sourceId);
// The attribution the game's grid shows under the tiles of `sourceId`.
QString attributionFor(const QString& sourceId);
// "Orvik/<version> (map tiles game)".
QByteArray userAgent();
// The User-Agent of the explorer map's tile requests: the map view's identifier, a blank and the
// application id in parentheses.
QByteArray mapViewUserAgent(const QString& viewIdentifier);

// Tests and render entries repoint rows; an empty text goes back to the build's setting.
void setBase(OutsideService service, const QString& base);
// Every row at one origin (the stand-in server), each on the path prefix the stand-in serves it
// under (the topographic tiles share the street map's path, so they get "/topo"); an empty origin
// puts every row back.
void pointAllAt(const QString& origin);
// The street map and the imagery rows alone (the map tiles game's tests).
void setBases(const QString& streetMap, const QString& imagery);

}  // namespace map_tile_config
