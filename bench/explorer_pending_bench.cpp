// The explorer's unsent-records page: its first painted frame, 480 × 800, with 10,000 unsent cells
// and 150 revisits, as a ratio to the same page with 10 cells (and the same revisits) in the same
// run. The rows are a model with a delegate: building the page reads the records and orders them,
// the list asks each row's height of the delegate with the view's options made once for all rows,
// and only the rows in sight are painted, so the large page should cost at most about 3 times the
// small one. The small page is measured before and after the large one, so that a neighbour's load
// falls on both sides alike.

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "game_logic/world_explorer_logic.h"
#include "models/qorm_for_qt.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/explorer/world_explorer_provider.h"
#include "screens/explorer/explorer_settings_pending_screen.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "widgets/explorer/explorer_pending_rows.h"

namespace explorer_pending_bench_detail {

constexpr int kManyCells = 10000;
constexpr int kFewCells = 10;
constexpr int kRevisits = 150;
constexpr int kRounds = 7;
const QDateTime kAt(QDate(2026, 7, 1), QTime(10, 0));

void wait(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Cells `from` … `to` - 1 of a grid of points around Vsetín, unsent, as the owner's.
QList<std::shared_ptr<ExploredCell>> storeCells(const DataOwner& owner, int from, int to) {
  auto box = openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox);
  const QStringList modes = {QStringLiteral("walk"), QStringLiteral("run"),
                             QStringLiteral("vehicle")};
  QList<std::shared_ptr<ExploredCell>> stored;
  for (int i = from; i < to; ++i) {
    const QString cell =
        WorldExplorerLogic::geoToH3(49.20 + (i / 200) * 0.0011, 17.80 + (i % 200) * 0.0017);
    std::optional<qint64> steps;
    if (i % 2) steps = 40 + i % 300;
    auto record = std::make_shared<ExploredCell>(cell, kAt.addSecs(i), modes[i % 3], false, steps);
    record->ownerOrigin = owner.origin;
    record->ownerUserId = owner.userId;
    box->add(record);
    stored << record;
  }
  return stored;
}

void storeRevisits(const DataOwner& owner) {
  auto box = openedBox<CellRevisit>(DatabaseService::kExplorerRevisitsBox);
  for (int i = 0; i < kRevisits; ++i) {
    auto record =
        std::make_shared<CellRevisit>(WorldExplorerLogic::geoToH3(49.10 + i * 0.0011, 17.70),
                                      kAt.addSecs(-i), QStringLiteral("walk"));
    record->ownerOrigin = owner.origin;
    record->ownerUserId = owner.userId;
    box->add(record);
  }
}

// From making the page to its first frame painted into an image; `rows` gets how many cells it
// lists.
double firstFrameMs(WorldExplorerProvider* explorer, qsizetype* rows) {
  QWidget window;
  window.resize(480, 800);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
  const auto start = std::chrono::steady_clock::now();
  auto* page = new WorldExplorerPendingDebugScreen(explorer, &window);
  layout->addWidget(page);
  window.show();
  layout->activate();
  window.render(&frame);
  const auto end = std::chrono::steady_clock::now();
  *rows = page->cellsModel()->rows().size();
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace explorer_pending_bench_detail

int main(int argc, char** argv) {
  using namespace explorer_pending_bench_detail;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("orvik-explorer-pending-bench"));
  QApplication::setOrganizationName(QStringLiteral("orvik"));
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
  storeCells(owner, 0, kFewCells);
  storeRevisits(owner);

  ExplorerTrailService trails;
  WorldExplorerProvider::Sources sources;
  sources.preferences = [preferences] { return preferences; };
  sources.print = [](const QString&) {};
  WorldExplorerProvider explorer(nullptr, nullptr, &trails, std::make_unique<SettingsService>(),
                                 sources);
  explorer.setOwners([owner] { return DataOwners{owner, owner}; });

  qsizetype rows = 0;
  firstFrameMs(&explorer, &rows);  // warm the fonts, the icons and the style
  std::vector<double> fewMs, manyMs;
  const auto measure = [&](std::vector<double>& into, qsizetype expected) {
    for (int round = 0; round < kRounds; ++round) {
      into.push_back(firstFrameMs(&explorer, &rows));
      if (rows != expected) {
        std::fprintf(stderr, "explorer_pending_bench: the page listed %lld cells of %lld\n",
                     static_cast<long long>(rows), static_cast<long long>(expected));
        std::exit(1);
      }
    }
  };
  measure(fewMs, kFewCells);
  const QList<std::shared_ptr<ExploredCell>> added = storeCells(owner, kFewCells, kManyCells);
  measure(manyMs, kManyCells);
  for (const auto& cell : added) cell->deleteFromBox();
  measure(fewMs, kFewCells);

  const double yardstick = median(fewMs);
  const double measured = median(manyMs);
  std::printf("yardstick: first frame of the page with %d cells and %d revisits %.2f ms\n",
              kFewCells, kRevisits, yardstick);
  std::printf(
      "first frame with %d cells and %d revisits: %.2f ms = %.2f x yardstick (aim: at most 3)\n",
      kManyCells, kRevisits, measured, measured / yardstick);
  PreferenceStore::setInstance(nullptr);
  SecureStore::install(nullptr);
  return 0;
}
