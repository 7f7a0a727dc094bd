#pragma once
// Where the map tiles game fetches its tiles and how it names itself to the tile services.
//
// The two services' base addresses are settings of the build (cmake/orvik_app.cmake): a public
// street-map tile server and an aerial-imagery service by default, the stand-in server for a
// local run. The services ask every client for a User-Agent that names the application.

#include <QByteArray>
#include <QString>

namespace map_tile_config {

// "map": the street-map base; any other source id: the imagery base. No trailing slash.
QString baseFor(const QString& sourceId);
// The attribution the grid shows under the tiles of `sourceId`.
QString attributionFor(const QString& sourceId);
// "Orvik/<version> (map tiles game)".
QByteArray userAgent();

// Tests point both services elsewhere; empty texts go back to the build's settings.
void setBases(const QString& streetMap, const QString& imagery);

}  // namespace map_tile_config
