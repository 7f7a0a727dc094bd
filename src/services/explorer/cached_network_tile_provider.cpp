/*
 * Loads map tiles through one disk cache that drawing and downloading ahead share. Both image and
 * preDownloadBounds ask cache() for it, which hands out the cache set by useCache or else the
 * process's own. An area fetched ahead is found again when the map draws it because the tile's URL
 * is the key, so both sides have to build the same URLs.
 */
#include "services/explorer/cached_network_tile_provider.h"

#include <QStandardPaths>
#include <algorithm>

#include "config/map_tile_config.h"
#include "services/explorer/explorer_map_layers.h"

namespace {

bool named(const QPair<QByteArray, QByteArray>& header, const char* name) {
  return header.first.compare(name, Qt::CaseInsensitive) == 0;
}

// Returned by reference so that useCache can assign through it while cache() reads the same
// pointer.
ImageCache*& usedCache() {
  static ImageCache* used = nullptr;
  return used;
}

}  // namespace

ImageCacheOptions CachedNetworkTileProvider::cacheOptions() {
  ImageCacheOptions options;
  options.directory = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                      QStringLiteral("/explorerMapTilesCache");
  options.maxEntries = 5000;
  options.stalePeriod = std::chrono::hours(24 * 30);
  return options;
}

ImageCache& CachedNetworkTileProvider::cache() {
  if (ImageCache* used = usedCache()) return *used;
  static ImageCache* shared = new ImageCache(cacheOptions());  // used until the process ends
  return *shared;
}

void CachedNetworkTileProvider::useCache(ImageCache* cache) { usedCache() = cache; }

QCoro::Task<QImage> CachedNetworkTileProvider::image(QUrl url, QString viewIdentifier) {
  // Works on a copy, so `headers` stays as its owner set it.
  HttpHeaders sent = headers;
  sent.removeIf(
      [](const QPair<QByteArray, QByteArray>& header) { return named(header, "authorization"); });
  const bool hasAgent = std::any_of(sent.cbegin(), sent.cend(),
                                    [](const auto& header) { return named(header, "user-agent"); });
  if (!hasAgent)
    sent.append(
        {QByteArrayLiteral("User-Agent"), map_tile_config::mapViewUserAgent(viewIdentifier)});
  const QByteArray bytes = co_await cache().fetch(url, std::move(sent));
  QImage picture = QImage::fromData(bytes);
  // QImage gives a null picture for bytes it cannot decode, for instance an error page sent in
  // place of a tile.
  if (picture.isNull()) throw ImageCacheError("The tile is not a picture");
  // The map draws tiles every frame; a premultiplied picture is drawn without a conversion.
  co_return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QCoro::Task<int> CachedNetworkTileProvider::preDownloadBounds(geo::GeoBox box, int minZoom,
                                                              int maxZoom,
                                                              std::function<void(double)> progress,
                                                              std::function<bool()> cancelled) {
  const TileSource source = streetMapTiles();
  // The whole list is built before the first fetch, because its size is the divisor of the
  // progress.
  QList<QUrl> urls;
  for (int z = minZoom; z <= maxZoom; ++z) {
    // Opposite corners of the box give the range of columns and rows; min and max let the loops
    // run whichever corner has the larger index. Columns 5 and 3 are walked as 3, 4, 5.
    const geo::TileIndex a = geo::toTile(z, box.north, box.west);
    const geo::TileIndex b = geo::toTile(z, box.south, box.east);
    for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x)
      for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y) urls << source.urlFor(x, y, z);
  }
  int failed = 0;
  for (qsizetype i = 0; i < urls.size(); ++i) {
    if (cancelled && cancelled()) co_return failed;
    try {
      const QUrl url = urls[i];
      HttpHeaders none;  // the download sends no headers of its own
      co_await cache().fetch(url, std::move(none));
    } catch (const ImageCacheError&) {
      ++failed;
    }
    // With four tiles this reports 0.25, 0.5, 0.75 and 1; an empty list reports nothing.
    if (progress) progress(double(i + 1) / double(urls.size()));
  }
  co_return failed;
}

QCoro::Task<void> CachedNetworkTileProvider::clearCache() {
  cache().clear();
  co_return;
}
