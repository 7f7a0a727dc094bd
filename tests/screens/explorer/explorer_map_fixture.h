#pragma once
// The explorer map page's tests: the real state holder over real boxes and settings, the stand-in
// server behind the map's outside services (tiles in a cache of the test's own), a window to show
// the page in, and the user's clicks and presses on the map at a point through its own projection.
// Each test file builds the holder's sources and the page's services it needs from the quiet ones
// here.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>

#include "config/map_tile_config.h"
#include "devserver/dev_server.h"
#include "platform/image_cache/image_cache.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/explorer/world_explorer_provider.h"
#include "screens/explorer/world_explorer_screen.h"
#include "services/explorer/cached_network_tile_provider.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/snack_bar.h"

namespace explorer_map_fixture {

// Where the map's tiles go while a test runs.
enum class Tiles { temporaryCache, uncached };

class ExplorerMapFixture : public ::testing::Test {
 protected:
  explicit ExplorerMapFixture(Tiles tileCache = Tiles::temporaryCache) : _tileCache(tileCache) {}

  void SetUp() override {
    SecureStore::install(&secure);
    PreferenceStore::setInstance(prefs);
    testing_support::runTask(database.init());
    ASSERT_TRUE(server.start());
    map_tile_config::pointAllAt(server.url().toString());
    if (_tileCache == Tiles::temporaryCache) {
      ImageCacheOptions options = CachedNetworkTileProvider::cacheOptions();
      options.directory = tileDir.path();
      tiles = std::make_unique<ImageCache>(options);
      CachedNetworkTileProvider::useCache(tiles.get());
    }
    window.resize(480, 820);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  void TearDown() override {
    delete screen.data();
    explorer.reset();
    QApplication::processEvents();
    testing_support::closeAllBoxes();
    if (_tileCache == Tiles::temporaryCache) CachedNetworkTileProvider::useCache(nullptr);
    map_tile_config::pointAllAt(QString());
    PreferenceStore::setInstance(nullptr);
    SecureStore::install(nullptr);
  }

  // The holder's sources with no position source, the test's settings, and nothing printed.
  WorldExplorerProvider::Sources quietSources() {
    WorldExplorerProvider::Sources sources;
    sources.position = [](const QString&) -> std::unique_ptr<PositionSource> { return nullptr; };
    sources.preferences = [this] { return prefs; };
    sources.print = [](const QString&) {};
    sources.isAdmin = [] { return false; };
    return sources;
  }
  void makeExplorer(WorldExplorerProvider::Sources sources) {
    explorer = std::make_unique<WorldExplorerProvider>(
        nullptr, nullptr, &trails, std::make_unique<SettingsService>(), std::move(sources));
  }

  // The page's services with sync succeeding at once and no friends, regions or watch.
  static WorldExplorerScreen::Services quietServices() {
    WorldExplorerScreen::Services s;
    s.sync = []() -> QCoro::Task<bool> { co_return true; };
    s.isSyncing = [] { return false; };
    s.waypointSyncMessage = [] { return std::optional<QString>(); };
    s.regionProgress = [] { return QList<WorldExplorerScreen::RegionShare>(); };
    s.friendMarkers = [](std::function<void(const QString&)>) {
      return QList<WorldExplorerScreen::FriendMarker>();
    };
    s.peerTrackingActive = [] { return false; };
    s.watchRecording = []() -> QCoro::Task<std::optional<bool>> { co_return std::nullopt; };
    s.lastKnownPosition = []() -> QCoro::Task<std::optional<GeoPoint>> { co_return std::nullopt; };
    s.push = [](const QString&) {};
    return s;
  }

  // The page over the holder made before, not yet shown.
  WorldExplorerScreen* makePage(WorldExplorerScreen::Services services) {
    screen = new WorldExplorerScreen(explorer.get(), std::move(services));
    return screen;
  }
  // The page in the window, shown.
  WorldExplorerScreen* showPage() {
    window.layout()->addWidget(screen);
    window.show();
    return screen;
  }

  // A click on the map at a point, through the map's own projection, as the user makes it; waits
  // until the map took it as a tap (after the pause in which a double click could follow).
  void clickMap(double lat, double lng) {
    MapView* map = screen->mapView();
    int taps = 0;
    const QMetaObject::Connection counting =
        QObject::connect(map, &MapView::tapped, map, [&taps](geo::LatLng) { ++taps; });
    pressAndRelease(map, map->camera().toScreen({lat, lng}));
    EXPECT_TRUE(testing_support::waitFor([&] { return taps > 0; }));
    QObject::disconnect(counting);
  }

  // A click at the middle of a marker's view.
  void clickMapAtMarker(const QString& key) {
    QWidget* marker = screen->mapView()->markerWidget(key);
    ASSERT_TRUE(marker);
    pressAndRelease(screen->mapView(), QRectF(marker->geometry()).center());
  }

  // A press held on the map at a point until the map takes it as a long press.
  void holdMap(double lat, double lng) {
    MapView* map = screen->mapView();
    const QPointF at = map->camera().toScreen({lat, lng});
    int presses = 0;
    const QMetaObject::Connection counting =
        QObject::connect(map, &MapView::longPressed, map, [&presses](geo::LatLng) { ++presses; });
    QMouseEvent press(QEvent::MouseButtonPress, at, map->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(map, &press);
    EXPECT_TRUE(testing_support::waitFor([&] { return presses > 0; }));
    QObject::disconnect(counting);
    QMouseEvent release(QEvent::MouseButtonRelease, at, map->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(map, &release);
  }

  // The bottom sheet open over the window, if any.
  BottomSheet* sheet() const {
    for (BottomSheet* open : window.findChildren<BottomSheet*>())
      if (!open->isFinished()) return open;
    return nullptr;
  }
  QString snackText() {
    SnackBar* bar = SnackBarHost::of(&window)->current();
    return bar ? bar->text() : QString();
  }
  QList<devserver::RecordedRequest> requestsTo(const QString& path) const {
    QList<devserver::RecordedRequest> out;
    for (const auto& request : server.requests())
      if (request.path == path) out << request;
    return out;
  }

  FakeSecureStore secure;
  std::shared_ptr<PreferenceStore> prefs = std::make_shared<FakePreferenceStore>();
  DatabaseService database;
  ExplorerTrailService trails;
  devserver::DevServer server;
  QTemporaryDir tileDir;
  std::unique_ptr<ImageCache> tiles;
  QWidget window;
  std::unique_ptr<WorldExplorerProvider> explorer;
  QPointer<WorldExplorerScreen> screen;

 private:
  static void pressAndRelease(MapView* map, QPointF at) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, map->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier);
      QApplication::sendEvent(map, &event);
    }
  }

  Tiles _tileCache;
};

}  // namespace explorer_map_fixture
