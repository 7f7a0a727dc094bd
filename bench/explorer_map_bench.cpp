// The explorer map page over 5,000 explored cells: one notification of the state holder that
// changes no cell (a fix a few metres on, inside the current cell) until the map is painted again,
// beside a yardstick measured in the same run: a pan frame of the same page (the camera moved a
// few pixels, then painted). The figure is the ratio of the two; the aim is at most 2: a
// notification must not make the cells and the fog again nor rebuild the page.

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "config/map_tile_config.h"
#include "game_logic/world_explorer_logic.h"
#include "models/qorm_for_qt.h"
#include "platform/location/fake_position_source.h"
#include "platform/location/position_source.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/explorer/world_explorer_provider.h"
#include "screens/explorer/world_explorer_screen.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"

namespace explorer_map_bench_detail {

constexpr int kCells = 5000;
constexpr int kRepeats = 41;
constexpr double kLat = 49.30;
constexpr double kLng = 17.90;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void storeCells() {
  auto box = openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox);
  QSet<QString> seen;
  const QDateTime at(QDate(2026, 7, 1), QTime(10, 0));
  const QStringList modes = {QStringLiteral("walk"), QStringLiteral("run"),
                             QStringLiteral("vehicle")};
  for (int row = 0; seen.size() < kCells; ++row) {
    for (int column = 0; column < 100 && seen.size() < kCells; ++column) {
      const QString cell =
          WorldExplorerLogic::geoToH3(kLat - 0.04 + row * 0.0011, kLng - 0.08 + column * 0.0017);
      if (seen.contains(cell)) continue;
      seen.insert(cell);
      box->add(std::make_shared<ExploredCell>(cell, at, modes[seen.size() % 3], true));
    }
  }
}

PositionFix fixAt(double lat, double lng) {
  PositionFix fix;
  fix.time = QDateTime::currentDateTime();
  fix.latitude = lat;
  fix.longitude = lng;
  fix.accuracy = 5;
  fix.speed = 1;
  return fix;
}

}  // namespace explorer_map_bench_detail

int main(int argc, char** argv) {
  using namespace explorer_map_bench_detail;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("orvik-explorer-map-bench"));
  QCoreApplication::setOrganizationName(QStringLiteral("orvik"));
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
  qputenv("XDG_CACHE_HOME", home.path().toLocal8Bit());
  // No tile service answers: both frames paint the same empty squares.
  map_tile_config::pointAllAt(QStringLiteral("http://127.0.0.1:9"));
  FakeSecureStore secure;
  SecureStore::install(&secure);
  auto preferences = std::make_shared<FakePreferenceStore>();
  PreferenceStore::setInstance(preferences);
  DatabaseService database;
  QCoro::waitFor(database.init());
  storeCells();
  ExplorerTrailService trails;

  FakePositionSource* gps = nullptr;
  WorldExplorerProvider::Sources sources;
  sources.preferences = [preferences] { return preferences; };
  sources.wait = systemTimedWait();
  sources.position = [&gps](const QString&) -> std::unique_ptr<PositionSource> {
    auto source = std::make_unique<FakePositionSource>();
    source->permission = LocationPermission::always;
    gps = source.get();
    return source;
  };
  WorldExplorerProvider explorer(nullptr, nullptr, &trails, std::make_unique<SettingsService>(),
                                 sources);
  QCoro::waitFor(explorer.init());
  QCoro::waitFor(explorer.startTracking());
  if (!gps || explorer.cellCount() != kCells) {
    std::fprintf(stderr, "explorer_map_bench: %d cells, source %s\n", explorer.cellCount(),
                 gps ? "made" : "missing");
    return 1;
  }
  gps->send(fixAt(kLat, kLng));
  WorldExplorerScreen::Services services;
  services.sync = []() -> QCoro::Task<bool> { co_return false; };
  services.watchRecording = []() -> QCoro::Task<std::optional<bool>> { co_return std::nullopt; };
  services.push = [](const QString&) {};
  WorldExplorerScreen screen(&explorer, services);
  screen.resize(800, 900);
  screen.show();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  MapView* map = screen.mapView();
  map->moveTo({kLat, kLng}, 15);
  map->repaint();
  const int polygonsBefore = screen.polygonUpdates();

  std::vector<double> panMs, notifyMs;
  QElapsedTimer clock;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    // A pan frame: a few pixels, inside the margin of the cells' picture.
    const geo::Camera camera = map->camera();
    const geo::LatLng nudged = camera.toGeo(
        QPointF(camera.size.width() / 2 + (repeat % 2 ? 3 : -3), camera.size.height() / 2));
    clock.start();
    map->moveTo(nudged);
    map->repaint();
    panMs.push_back(clock.nsecsElapsed() / 1e6);

    // A notification that changes no cell: a fix a metre or two on, then the painted frame.
    const double north = (repeat % 2 ? 1 : -1) * 0.00001;
    clock.restart();
    gps->send(fixAt(kLat + north, kLng));
    QApplication::processEvents();
    map->repaint();
    notifyMs.push_back(clock.nsecsElapsed() / 1e6);
  }
  if (screen.polygonUpdates() != polygonsBefore || explorer.cellCount() != kCells) {
    std::fprintf(stderr, "explorer_map_bench: the fixes changed the cells\n");
    return 1;
  }
  const double pan = median(panMs);
  const double notify = median(notifyMs);
  std::printf("%d explored cells, median of %d frames\n", kCells, kRepeats);
  std::printf("yardstick: a pan frame %.2f ms\n", pan);
  std::printf("notification to painted frame %.2f ms: %.2f x yardstick (aim: at most 2)\n", notify,
              notify / pan);
  PreferenceStore::setInstance(nullptr);
  SecureStore::install(nullptr);
  return 0;
}
