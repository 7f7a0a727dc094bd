#pragma once
// The explorer map's base layers and overlays: their order (the picker lists them in it), their
// labels (Czech in both languages), where their tiles come from and how opaque the overlays are
// drawn. The services' base addresses are rows of config/map_tile_config.h.

#include <QList>
#include <QString>
#include <optional>

#include "services/explorer/tile_source.h"

enum class MapLayer { osm, ortofoto, ortofotoCz, topo, dark };
enum class ExplorerOverlay { hiking, cadastre, hillshade, railway, chmiRadar };

const QList<MapLayer>& allMapLayers();
const QList<ExplorerOverlay>& allExplorerOverlays();

// "_MapLayer.osm", "_ExplorerOverlay.hiking".
QString mapLayerText(MapLayer layer);
QString explorerOverlayText(ExplorerOverlay overlay);

QString mapLayerLabel(MapLayer layer);
QString explorerOverlayLabel(ExplorerOverlay overlay);
double explorerOverlayOpacity(ExplorerOverlay overlay);

TileSource tileSourceOf(MapLayer layer);
// None for the radar, which is one picture over a fixed area, not tiles.
std::optional<TileSource> tileSourceOf(ExplorerOverlay overlay);
// The street-map template the offline download fetches, whatever base layer is chosen.
TileSource streetMapTiles();

// The overlays in the order the map draws them (bottom to top), which is not the picker's.
QList<ExplorerOverlay> overlaysInDrawingOrder(const QList<ExplorerOverlay>& enabled);
