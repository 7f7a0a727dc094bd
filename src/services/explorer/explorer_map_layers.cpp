/*
 * Turns a base layer or overlay value into what the map needs to list and draw it: a text form, a
 * label, an opacity and a tile source. Each lookup is a switch over the enum with a fallback after
 * it, and holds no changing state. Tile sources are put together from a service's base address and
 * a path written here, either as a {z}/{x}/{y} template or as a WMS request description. A new
 * enumerator needs a case in each switch and a place in the ordered lists.
 */
#include "services/explorer/explorer_map_layers.h"

#include "config/map_tile_config.h"

using map_tile_config::OutsideService;

// Built on the first call and shared from then on, so the returned reference stays valid between
// calls.
const QList<MapLayer>& allMapLayers() {
  static const QList<MapLayer> all = {MapLayer::osm, MapLayer::ortofoto, MapLayer::ortofotoCz,
                                      MapLayer::topo, MapLayer::dark};
  return all;
}

const QList<ExplorerOverlay>& allExplorerOverlays() {
  static const QList<ExplorerOverlay> all = {ExplorerOverlay::hiking, ExplorerOverlay::cadastre,
                                             ExplorerOverlay::hillshade, ExplorerOverlay::railway,
                                             ExplorerOverlay::chmiRadar};
  return all;
}

QString mapLayerText(MapLayer layer) {
  switch (layer) {
    case MapLayer::osm:
      return QStringLiteral("_MapLayer.osm");
    case MapLayer::ortofoto:
      return QStringLiteral("_MapLayer.ortofoto");
    case MapLayer::ortofotoCz:
      return QStringLiteral("_MapLayer.ortofotoCz");
    case MapLayer::topo:
      return QStringLiteral("_MapLayer.topo");
    case MapLayer::dark:
      return QStringLiteral("_MapLayer.dark");
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer; the caller
  // then gets a null string.
  return {};
}

QString explorerOverlayText(ExplorerOverlay overlay) {
  switch (overlay) {
    case ExplorerOverlay::hiking:
      return QStringLiteral("_ExplorerOverlay.hiking");
    case ExplorerOverlay::cadastre:
      return QStringLiteral("_ExplorerOverlay.cadastre");
    case ExplorerOverlay::hillshade:
      return QStringLiteral("_ExplorerOverlay.hillshade");
    case ExplorerOverlay::railway:
      return QStringLiteral("_ExplorerOverlay.railway");
    case ExplorerOverlay::chmiRadar:
      return QStringLiteral("_ExplorerOverlay.chmiRadar");
  }
  return {};
}

QString mapLayerLabel(MapLayer layer) {
  switch (layer) {
    case MapLayer::osm:
      return QStringLiteral("OpenStreetMap");
    case MapLayer::ortofoto:
      return QStringLiteral("Satelit (svět)");
    case MapLayer::ortofotoCz:
      return QStringLiteral("Ortofoto ČR (ČÚZK)");
    case MapLayer::topo:
      return QStringLiteral("Topografická mapa");
    case MapLayer::dark:
      return QStringLiteral("Tmavá mapa");
  }
  return {};
}

QString explorerOverlayLabel(ExplorerOverlay overlay) {
  switch (overlay) {
    case ExplorerOverlay::hiking:
      return QStringLiteral("Turistické stezky");
    case ExplorerOverlay::cadastre:
      return QStringLiteral("Katastr ČR");
    case ExplorerOverlay::hillshade:
      return QStringLiteral("Stínování terénu");
    case ExplorerOverlay::railway:
      return QStringLiteral("Železnice");
    case ExplorerOverlay::chmiRadar:
      return QStringLiteral("Radar srážek (ČHMÚ)");
  }
  return {};
}

// 1.0 is fully opaque. Cadastre at 0.7, for example, lets 30% of what lies beneath show through
// even its solid pixels.
double explorerOverlayOpacity(ExplorerOverlay overlay) {
  switch (overlay) {
    case ExplorerOverlay::hiking:
    case ExplorerOverlay::railway:
      return 0.8;
    case ExplorerOverlay::cadastre:
      return 0.7;
    case ExplorerOverlay::hillshade:
      return 0.5;
    case ExplorerOverlay::chmiRadar:
      return 0.6;
  }
  return 1.0;
}

namespace {

TileSource tiles(OutsideService service, const char* path) {
  TileSource source;
  source.base = map_tile_config::baseFor(service);
  source.path = QString::fromUtf8(path);
  return source;
}

// Starts from the plain source that tiles() makes, then sets the flag and the request fields that
// only a WMS source fills in.
TileSource wms(OutsideService service, const char* path, const char* layers, const char* format,
               const char* version, bool transparent) {
  TileSource source = tiles(service, path);
  source.wms = true;
  source.layers = QString::fromUtf8(layers);
  source.format = QString::fromUtf8(format);
  source.version = QString::fromUtf8(version);
  source.transparent = transparent;
  return source;
}

}  // namespace

TileSource streetMapTiles() { return tiles(OutsideService::streetMap, "/{z}/{x}/{y}.png"); }

TileSource tileSourceOf(MapLayer layer) {
  switch (layer) {
    case MapLayer::osm:
      return streetMapTiles();
    case MapLayer::ortofoto:
      // This path takes the row before the column: zoom 3, x 4, y 2 gives /3/2/4, where the street
      // map's gives /3/4/2. Swapping them would fetch other places' tiles.
      return tiles(OutsideService::imagery,
                   "/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}");
    case MapLayer::ortofotoCz:
      // JPEG carries no transparency, which suits a base layer with nothing to show beneath it.
      return wms(OutsideService::orthophotoCz, "/arcgis1/services/ORTOFOTO/MapServer/WMSServer?",
                 "0", "image/jpeg", "1.3.0", false);
    case MapLayer::topo:
      return tiles(OutsideService::topo, "/{z}/{x}/{y}.png");
    case MapLayer::dark:
      return tiles(OutsideService::dark, "/dark_all/{z}/{x}/{y}.png");
  }
  return streetMapTiles();
}

std::optional<TileSource> tileSourceOf(ExplorerOverlay overlay) {
  switch (overlay) {
    case ExplorerOverlay::hiking:
      return tiles(OutsideService::hiking, "/hiking/{z}/{x}/{y}.png");
    case ExplorerOverlay::cadastre:
      // Transparent PNG, so that the base map stays visible between the drawn parcels.
      return wms(OutsideService::cadastre, "/wms/wms.asp?", "DKM", "image/png", "1.1.1", true);
    case ExplorerOverlay::hillshade:
      return tiles(OutsideService::hillshade,
                   "/ArcGIS/rest/services/Elevation/World_Hillshade/MapServer/tile/{z}/{y}/{x}");
    case ExplorerOverlay::railway:
      return tiles(OutsideService::railway, "/standard/{z}/{x}/{y}.png");
    case ExplorerOverlay::chmiRadar:
      return std::nullopt;
  }
  return std::nullopt;
}

// Walks the fixed order and keeps what is enabled, so the order and repeats of the input don't
// matter: {cadastre, hiking, hiking} gives {hiking, cadastre}. An overlay left out of the fixed
// list would never be drawn, even when enabled.
QList<ExplorerOverlay> overlaysInDrawingOrder(const QList<ExplorerOverlay>& enabled) {
  QList<ExplorerOverlay> ordered;
  for (ExplorerOverlay overlay :
       {ExplorerOverlay::hiking, ExplorerOverlay::hillshade, ExplorerOverlay::railway,
        ExplorerOverlay::cadastre, ExplorerOverlay::chmiRadar}) {
    if (enabled.contains(overlay)) ordered << overlay;
  }
  return ordered;
}
