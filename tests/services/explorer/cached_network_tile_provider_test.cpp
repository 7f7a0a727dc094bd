// The explorer's tiles: the addresses of the nine raster layers (templates and WMS GetMap), the
// stand-in's pictures of each, the headers tile requests carry (never the token, even to the
// server's own origin), the shared cache (a cached tile asks nothing, a clear empties it) and the
// offline download's order, progress, cancel and failures.

#include "services/explorer/cached_network_tile_provider.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

#include "config/api_config.h"
#include "config/map_tile_config.h"
#include "devserver/dev_server.h"
#include "services/explorer/explorer_map_layers.h"
#include "support/run_task.h"

using map_tile_config::OutsideService;
using testing_support::runTask;

namespace {

class CachedNetworkTileProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    map_tile_config::pointAllAt(server.url().toString());
    // The process's cache as it is made, in this test's own home.
    cache = std::make_unique<ImageCache>(CachedNetworkTileProvider::cacheOptions());
    CachedNetworkTileProvider::useCache(cache.get());
  }
  void TearDown() override {
    CachedNetworkTileProvider::useCache(nullptr);
    map_tile_config::pointAllAt({});
    ApiConfig::resetForTests();
  }
  QStringList askedPaths() const {
    QStringList paths;
    for (const auto& request : server.requests()) paths << request.path;
    return paths;
  }
  devserver::DevServer server;
  std::unique_ptr<ImageCache> cache;
};

// The query of a WMS URL as a key → value map (keys as written).
QMap<QString, QString> wmsQuery(const QUrl& url) {
  QMap<QString, QString> values;
  for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
    values[key] = value;
  return values;
}

// The street-map box of about 1 km around a point in Prague.
const geo::GeoBox kSmallBox{50.0880, 50.0830, 14.4250, 14.4170};

}  // namespace

TEST(ExplorerTileAddressTest, NineRasterLayersAtOneTile) {
  map_tile_config::pointAllAt(QStringLiteral("http://tiles.test"));
  const int x = 8846, y = 5551, z = 14;
  struct Case {
    const char* name;
    TileSource source;
    const char* expected;  // templates: the whole URL; WMS: the part before "?"
  };
  const Case cases[] = {
      {"ortofoto", tileSourceOf(MapLayer::ortofoto),
       "http://tiles.test/ArcGIS/rest/services/World_Imagery/MapServer/tile/14/5551/8846"},
      {"osm", tileSourceOf(MapLayer::osm), "http://tiles.test/14/8846/5551.png"},
      {"ortofotoCz", tileSourceOf(MapLayer::ortofotoCz),
       "http://tiles.test/arcgis1/services/ORTOFOTO/MapServer/WMSServer"},
      {"topo", tileSourceOf(MapLayer::topo), "http://tiles.test/topo/14/8846/5551.png"},
      {"dark", tileSourceOf(MapLayer::dark), "http://tiles.test/dark_all/14/8846/5551.png"},
      {"hiking", *tileSourceOf(ExplorerOverlay::hiking),
       "http://tiles.test/hiking/14/8846/5551.png"},
      {"cadastre", *tileSourceOf(ExplorerOverlay::cadastre), "http://tiles.test/wms/wms.asp"},
      {"hillshade", *tileSourceOf(ExplorerOverlay::hillshade),
       "http://tiles.test/ArcGIS/rest/services/Elevation/World_Hillshade/MapServer/tile/14/5551/"
       "8846"},
      {"railway", *tileSourceOf(ExplorerOverlay::railway),
       "http://tiles.test/standard/14/8846/5551.png"},
  };
  const geo::MercatorBox box = geo::tileBounds(x, y, z);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QUrl url = c.source.urlFor(x, y, z);
    EXPECT_EQ(url.toString(QUrl::RemoveQuery), QString::fromUtf8(c.expected));
    if (!c.source.wms) {
      EXPECT_FALSE(url.hasQuery());
      continue;
    }
    const QString text = url.toString(QUrl::FullyEncoded);
    const bool newer = c.source.version == QLatin1String("1.3.0");
    EXPECT_TRUE(
        text.contains(newer ? QLatin1String("&CRS=EPSG:3857") : QLatin1String("&SRS=EPSG:3857")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(newer ? QLatin1String("SRS=") : QLatin1String("CRS=")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("&STYLES=&"))) << "an empty style list";
    const auto query = wmsQuery(url);
    EXPECT_EQ(query.value("SERVICE"), "WMS");
    EXPECT_EQ(query.value("REQUEST"), "GetMap");
    EXPECT_EQ(query.value("WIDTH"), "256");
    EXPECT_EQ(query.value("HEIGHT"), "256");
    EXPECT_EQ(query.value("VERSION"), newer ? "1.3.0" : "1.1.1");
    EXPECT_EQ(query.value("LAYERS"), newer ? "0" : "DKM");
    EXPECT_EQ(query.value("FORMAT"), newer ? "image/jpeg" : "image/png");
    EXPECT_EQ(query.value("TRANSPARENT"), newer ? "FALSE" : "TRUE");
    const QStringList numbers = query.value("BBOX").split(u',');
    ASSERT_EQ(numbers.size(), 4);
    const double expected[] = {box.minX, box.minY, box.maxX, box.maxY};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(numbers[k].toDouble(), expected[k], 1e-6);
  }
  map_tile_config::pointAllAt({});
}

TEST_F(CachedNetworkTileProviderTest, StandInDrawsEveryLayerAndTheTokenNeverLeaves) {
  // The server's own origin serves the tiles here, and the provider was handed a bearer header:
  // a tile service is an outside service all the same.
  ApiConfig::setCurrentBaseUrl(server.url().toString());
  CachedNetworkTileProvider provider;
  provider.headers = {{"Authorization", "Bearer secret-token"}};
  struct Case {
    const char* name;
    TileSource source;
    bool overlay;
  };
  const Case cases[] = {
      {"ortofoto", tileSourceOf(MapLayer::ortofoto), false},
      {"osm", tileSourceOf(MapLayer::osm), false},
      {"ortofotoCz", tileSourceOf(MapLayer::ortofotoCz), false},
      {"topo", tileSourceOf(MapLayer::topo), false},
      {"dark", tileSourceOf(MapLayer::dark), false},
      {"hiking", *tileSourceOf(ExplorerOverlay::hiking), true},
      {"cadastre", *tileSourceOf(ExplorerOverlay::cadastre), true},
      {"hillshade", *tileSourceOf(ExplorerOverlay::hillshade), true},
      {"railway", *tileSourceOf(ExplorerOverlay::railway), true},
  };
  QSet<QRgb> middles;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QUrl url = c.source.urlFor(8846, 5551, 14);
    server.clearRequests();
    const QImage tile = runTask(provider.image(url, QStringLiteral("TestMap/1")));
    ASSERT_EQ(tile.size(), QSize(256, 256));
    EXPECT_EQ(server.countRequests("GET", url.path()), 1);
    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().first();
    EXPECT_TRUE(request.header("Authorization").isEmpty());
    EXPECT_EQ(request.header("User-Agent"), "TestMap/1 (app.orvik.client)");
    // Overlays let what lies under them show; base layers cover it, each in a hue of its own.
    const QColor corner = tile.pixelColor(2, 2);
    if (c.overlay) {
      EXPECT_EQ(tile.pixelColor(20, 12).alpha(), 0);
    } else {
      EXPECT_EQ(corner.alpha(), 255);
      middles.insert(tile.pixel(8, 40));
    }
  }
  EXPECT_EQ(middles.size(), 5) << "the five base layers differ";

  // A caller's own User-Agent is kept.
  provider.headers = {{"User-Agent", "Own/2"}};
  server.clearRequests();
  const QUrl other = tileSourceOf(MapLayer::osm).urlFor(1, 1, 3);
  runTask(provider.image(other, QStringLiteral("TestMap/1")));
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_EQ(server.requests().first().header("User-Agent"), "Own/2");
}

TEST_F(CachedNetworkTileProviderTest, ACachedTileAsksNothingAndAClearEmptiesTheCache) {
  CachedNetworkTileProvider provider;
  const QUrl url = tileSourceOf(MapLayer::osm).urlFor(17, 11, 5);
  runTask(provider.image(url, QStringLiteral("TestMap/1")));
  runTask(provider.image(url, QStringLiteral("TestMap/1")));
  EXPECT_EQ(server.countRequests("GET", url.path()), 1);
  EXPECT_TRUE(CachedNetworkTileProvider::cache().contains(url));
  const ImageCacheOptions options = CachedNetworkTileProvider::cacheOptions();
  EXPECT_EQ(options.maxEntries, 5000);
  EXPECT_EQ(options.stalePeriod, std::chrono::hours(24 * 30));
  EXPECT_TRUE(options.directory.endsWith("/explorerMapTilesCache"));

  runTask(CachedNetworkTileProvider::clearCache());
  EXPECT_FALSE(CachedNetworkTileProvider::cache().contains(url));
  EXPECT_EQ(CachedNetworkTileProvider::cache().sizeOnDisk(), 0);
  runTask(provider.image(url, QStringLiteral("TestMap/1")));
  EXPECT_EQ(server.countRequests("GET", url.path()), 2) << "asked again after the clear";

  // A tile that is not a picture fails and is not reported as a tile.
  const QUrl missing = tileSourceOf(MapLayer::osm).urlFor(40, 40, 3);
  EXPECT_THROW(runTask(provider.image(missing, QStringLiteral("TestMap/1"))), std::exception);
}

TEST_F(CachedNetworkTileProviderTest, PreDownloadFetchesTheStreetMapInOrderOneAtATime) {
  const int minZoom = 14, maxZoom = 15;
  const qint64 count = CachedNetworkTileProvider::countTiles(kSmallBox, minZoom, maxZoom);
  ASSERT_GT(count, 2);
  // The order promised: zoom, then column, then row, each from the smaller to the larger.
  QStringList expected;
  for (int z = minZoom; z <= maxZoom; ++z) {
    const geo::TileIndex a = geo::toTile(z, kSmallBox.north, kSmallBox.west);
    const geo::TileIndex b = geo::toTile(z, kSmallBox.south, kSmallBox.east);
    for (int x = a.x; x <= b.x; ++x)
      for (int y = a.y; y <= b.y; ++y)
        expected << QStringLiteral("/%1/%2/%3.png").arg(z).arg(x).arg(y);
  }
  ASSERT_EQ(expected.size(), count);

  QList<double> progress;
  // A base layer other than the street map changes nothing: only street-map tiles are fetched.
  const int failed = runTask(CachedNetworkTileProvider::preDownloadBounds(
      kSmallBox, minZoom, maxZoom, [&progress](double share) { progress << share; },
      [] { return false; }));
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(askedPaths(), expected);
  ASSERT_EQ(progress.size(), count);
  for (qsizetype i = 0; i < progress.size(); ++i)
    EXPECT_DOUBLE_EQ(progress[i], double(i + 1) / count);
  for (const QString& path : expected)
    EXPECT_TRUE(CachedNetworkTileProvider::cache().contains(QUrl(server.url().toString() + path)));

  // Again: every tile is fresh in the cache, so nothing is asked.
  server.clearRequests();
  runTask(CachedNetworkTileProvider::preDownloadBounds(kSmallBox, minZoom, maxZoom, {}, {}));
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CachedNetworkTileProviderTest, PreDownloadCancelledAfterTheFirstTileKeepsIt) {
  const qint64 count = CachedNetworkTileProvider::countTiles(kSmallBox, 14, 15);
  QList<double> progress;
  const int failed = runTask(CachedNetworkTileProvider::preDownloadBounds(
      kSmallBox, 14, 15, [&progress](double share) { progress << share; },
      [&progress] { return !progress.isEmpty(); }));
  EXPECT_EQ(failed, 0);
  ASSERT_EQ(progress, QList<double>{1.0 / count});
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_TRUE(CachedNetworkTileProvider::cache().contains(
      QUrl(server.url().toString() + server.requests().first().path)));
}

TEST_F(CachedNetworkTileProviderTest, PreDownloadSkipsFailedTilesAndAnswersHowManyFailed) {
  map_tile_config::setBase(OutsideService::streetMap,
                           server.url().toString() + QStringLiteral("/gone"));
  const qint64 count = CachedNetworkTileProvider::countTiles(kSmallBox, 14, 14);
  QList<double> progress;
  const int failed = runTask(CachedNetworkTileProvider::preDownloadBounds(
      kSmallBox, 14, 14, [&progress](double share) { progress << share; }, [] { return false; }));
  EXPECT_EQ(failed, count);
  ASSERT_EQ(progress.size(), count);
  EXPECT_DOUBLE_EQ(progress.last(), 1.0);
  EXPECT_EQ(CachedNetworkTileProvider::cache().sizeOnDisk(), 0);
}
