// The world explorer's start over a large record of explored cells: `init` over 20,000 stored
// cells (their outlines for the map computed once each, the settings, the trail recovery and the
// waypoints) beside a yardstick measured in the same run: a plain loop reading the same opened box
// and computing the 20,000 outlines. The figure is the ratio of the two; the aim is at most 1.5.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "game_logic/world_explorer_logic.h"
#include "models/qorm_for_qt.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/explorer/world_explorer_provider.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "utils/clock.h"

namespace explorer_bench_detail {

constexpr int kCells = 20000;
constexpr int kRepeats = 7;

template <class T>
T wait(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}
void wait(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// 20,000 distinct cells of a grid of points around Vsetín, stored as the signed-in user's.
void storeCells(const DataOwner& owner) {
  auto box = openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox);
  QSet<QString> seen;
  const QDateTime at(QDate(2026, 7, 1), QTime(10, 0));
  const QStringList modes = {QStringLiteral("walk"), QStringLiteral("run"),
                             QStringLiteral("vehicle")};
  for (int row = 0; seen.size() < kCells; ++row) {
    for (int column = 0; column < 200 && seen.size() < kCells; ++column) {
      const QString cell =
          WorldExplorerLogic::geoToH3(49.20 + row * 0.0011, 17.80 + column * 0.0017);
      if (seen.contains(cell)) continue;
      seen.insert(cell);
      auto record = std::make_shared<ExploredCell>(cell, at, modes[seen.size() % 3], true);
      record->ownerOrigin = owner.origin;
      record->ownerUserId = owner.userId;
      box->add(record);
    }
  }
}

}  // namespace explorer_bench_detail

int main(int argc, char** argv) {
  using namespace explorer_bench_detail;
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("orvik-explorer-bench"));
  QCoreApplication::setOrganizationName(QStringLiteral("orvik"));
  // The boxes go to a throwaway data folder.
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
  FakeSecureStore secure;
  SecureStore::install(&secure);
  auto preferences = std::make_shared<FakePreferenceStore>();
  PreferenceStore::setInstance(preferences);
  DatabaseService database;
  wait(database.init());
  const DataOwner owner{QStringLiteral("https://camp.example.org"), QStringLiteral("7")};
  storeCells(owner);
  auto box = openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox);
  ExplorerTrailService trails;

  std::vector<double> loopMs, initMs;
  qsizetype checksum = 0;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    QElapsedTimer clock;
    clock.start();
    std::vector<QList<GeoPoint>> outlines;
    outlines.reserve(kCells);
    for (const auto& cell : box->values())
      outlines.push_back(WorldExplorerLogic::h3Boundary(cell->h3Index));
    loopMs.push_back(clock.nsecsElapsed() / 1e6);
    checksum += static_cast<qsizetype>(outlines.size());

    WorldExplorerProvider::Sources sources;
    sources.preferences = [preferences] { return preferences; };
    sources.wait = systemTimedWait();
    WorldExplorerProvider explorer(nullptr, nullptr, &trails, std::make_unique<SettingsService>(),
                                   sources);
    explorer.setOwners([owner] { return DataOwners{owner, owner}; });
    clock.restart();
    wait(explorer.init());
    initMs.push_back(clock.nsecsElapsed() / 1e6);
    if (explorer.cellCount() != kCells || explorer.cellPolygons().size() != kCells) {
      std::fprintf(stderr, "explorer_bench: init read %d cells of %d\n", explorer.cellCount(),
                   kCells);
      return 1;
    }
  }
  const double loop = median(loopMs);
  const double init = median(initMs);
  std::printf("%d stored cells, median of %d runs (%lld outlines)\n", kCells, kRepeats,
              static_cast<long long>(checksum));
  std::printf("yardstick: reading the box and computing the outlines %.1f ms\n", loop);
  std::printf("init %.1f ms: %.2f x yardstick (aim: at most 1.5)\n", init, init / loop);
  PreferenceStore::setInstance(nullptr);
  SecureStore::install(nullptr);
  return 0;
}
