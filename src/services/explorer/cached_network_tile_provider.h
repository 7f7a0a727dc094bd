#pragma once
// The explorer map's tile loader: every raster layer, the trail map, the competition map and the
// offline download load their tiles through one disk cache of its own (folder
// "explorerMapTilesCache", at most 5000 tiles, stale after 30 days), so revisited and downloaded
// areas come from disk.
//
// Tile services are outside services: no request ever carries the signed-in user's token, not
// even when a service row names the server's own origin, and each names the map view asking in
// its User-Agent ("<view identifier> (app.orvik.client)") unless the provider's headers name one.

#include <QCoro/QCoroTask>
#include <functional>

#include "game_logic/geo/web_mercator.h"
#include "platform/image_cache/image_cache.h"
#include "services/explorer/tile_source.h"

class CachedNetworkTileProvider : public TileProvider {
 public:
  // Sent with every tile; empty when made. An "Authorization" entry is dropped, never sent.
  HttpHeaders headers;

  // The picture of one tile through the shared cache, with the URL as its key (getImage).
  QCoro::Task<QImage> image(QUrl url, QString viewIdentifier) override;

  // The one tile cache of the process, made at the first use with `cacheOptions`.
  static ImageCache& cache();
  // Folder "explorerMapTilesCache" under the application's cache, 5000 tiles, stale after 30 days.
  static ImageCacheOptions cacheOptions();
  // Tests hand the provider a cache of their own folder; null goes back to the process's one.
  static void useCache(ImageCache* cache);

  static geo::TileIndex toTile(int zoom, double lat, double lng) {
    return geo::toTile(zoom, lat, lng);
  }
  static qint64 countTiles(const geo::GeoBox& box, int minZoom, int maxZoom) {
    return geo::countTiles(box, minZoom, maxZoom);
  }
  // Fetches the street-map tiles of `box` over minZoom..maxZoom into the cache one at a time, in
  // order of zoom, column, row. Before each tile it asks `cancelled` and stops at once when it
  // answers true; after each tile, fetched or failed, it reports the share handled so far to
  // `progress`. Answers how many tiles failed (a failure is skipped, the download goes on).
  static QCoro::Task<int> preDownloadBounds(geo::GeoBox box, int minZoom, int maxZoom,
                                            std::function<void(double)> progress,
                                            std::function<bool()> cancelled);
  // Empties the shared cache: every stored tile and its entry.
  static QCoro::Task<void> clearCache();
};
