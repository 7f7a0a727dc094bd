#include "screens/explorer/explorer_settings_render_entries.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "config/api_config.h"
#include "config/map_tile_config.h"
#include "game_logic/world_explorer_logic.h"
#include "models/qorm_for_qt.h"
#include "platform/location/fake_position_source.h"
#include "platform/location/position_source.h"
#include "providers/auth/auth_provider.h"
#include "providers/explorer/world_explorer_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/explorer/explorer_settings_pending_screen.h"
#include "screens/explorer/explorer_settings_screen.h"
#include "services/explorer/cached_network_tile_provider.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "utils/clock.h"
#include "utils/spawn.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/settings/settings_adaptive_layout.h"

namespace explorer_settings_routes_detail {

const QString kSettings = QStringLiteral("/home/games/explorer/settings");
constexpr int kDeadlineMs = 20000;
// The demo camp, where the stand-in's explorer data lies.
constexpr double kCampLat = 49.3394;
constexpr double kCampLng = 17.9967;
// The sections in the page's order.
enum Section { trail, map, sharing, offline, data, admin };
// The download pictured: 5 km around the camp over two levels, held at the first tile of the
// second, so the bar stands part-way whatever the machine's speed.
constexpr double kDownloadKm = 5;
constexpr int kDownloadLow = 12;
constexpr int kDownloadHigh = 13;

WorldExplorerProvider* explorer() { return AppProviderRegistry::lookup<WorldExplorerProvider>(); }

WorldExplorerSettingsScreen* settingsIn(QWidget* page) {
  if (auto* screen = qobject_cast<WorldExplorerSettingsScreen*>(page)) return screen;
  return page ? page->findChild<WorldExplorerSettingsScreen*>() : nullptr;
}

bool waitFor(const std::function<bool()>& done) {
  QDeadlineTimer deadline(kDeadlineMs);
  while (!done() && !deadline.hasExpired()) render_steps::wait(30);
  return done();
}

PositionFix campFix(double northMetres, double accuracy) {
  PositionFix fix;
  fix.time = Clock::instance().now();
  fix.latitude = kCampLat + northMetres / 111320.0;
  fix.longitude = kCampLng;
  fix.accuracy = accuracy;
  fix.speed = 1.2;
  return fix;
}

// The holder tracking at the camp from a fake source, which then sends one fix of each accuracy
// in turn, a little further north each: the page's position and its GPS readings.
bool trackAtCamp(const QList<double>& accuracies) {
  WorldExplorerProvider* holder = explorer();
  if (!holder) return false;
  spawn(holder->stopTracking(), QStringLiteral("explorerSettingsRender.stop"), ErrorKind::caught);
  if (!waitFor([holder] { return !holder->isTracking(); })) return false;
  auto source = std::make_shared<QPointer<FakePositionSource>>();
  holder->setPositionSourceFactory([source](const QString&) -> std::unique_ptr<PositionSource> {
    auto made = std::make_unique<FakePositionSource>();
    made->permission = LocationPermission::always;
    made->afterRequest = LocationPermission::always;
    made->lastKnown = campFix(0, 8);
    *source = made.get();
    return made;
  });
  spawn(holder->startTracking(), QStringLiteral("explorerSettingsRender.start"), ErrorKind::caught);
  if (!waitFor([holder, source] { return holder->isTracking() && *source; })) return false;
  double north = 0;
  for (const double accuracy : accuracies) {
    north += 40;
    (*source)->send(campFix(north, accuracy));
    const auto shown = [holder, accuracy] { return holder->lastGpsAccuracy() == accuracy; };
    if (!waitFor(shown)) return false;
  }
  return holder->currentPosition().has_value();
}

// Shows section `section` as the user would: on a wide page by its row in the list; on a narrow
// one, where every section is in one column, with the page scrolled to its card (and kept there
// while the page lays itself out again at a new width or scheme).
bool showSection(QWidget* page, Section section) {
  WorldExplorerSettingsScreen* screen = settingsIn(page);
  if (!screen || screen->layout()->sections().size() <= section) return false;
  SettingsAdaptiveLayout* layout = screen->layout();
  if (layout->isWide()) {
    if (!render_steps::activateRowShowing(page, layout->sections().at(section).title)) return false;
    render_steps::wait(100);
    return layout->selectedIndex() == section;
  }
  QScrollArea* scroll = screen->scaffold()->scrollArea();
  QScrollBar* bar = scroll->verticalScrollBar();
  const auto toCard = [layout, scroll, bar, section] {
    if (layout->sections().size() <= section || !scroll->widget()) return;
    QWidget* card = layout->sections().at(section).child;
    bar->setValue(card->mapTo(scroll->widget(), QPoint(0, 0)).y() - 8);
  };
  QObject::connect(bar, &QScrollBar::rangeChanged, screen, toCard);
  toCard();
  render_steps::wait(100);
  return bar->value() > 0;
}

// The signed-in owner's unsent cells and revisits gone, then `cells` cells and `revisits`
// revisits of the camp queued in their place (a walk of this morning), and the log lines once.
bool queueRecords(int cells, int revisits) {
  WorldExplorerProvider* holder = explorer();
  auto* auth = AppProviderRegistry::lookup<AuthProvider>();
  if (!holder || !auth || !auth->dataOwners().signedIn) return false;
  const DataOwner owner = *auth->dataOwners().signedIn;
  for (const auto& cell : holder->unsyncedCells()) cell->deleteFromBox();
  for (const auto& revisit : holder->unsyncedRevisits()) revisit->deleteFromBox();
  const QDateTime morning(Clock::instance().now().date(), QTime(9, 12, 5));
  const char* modes[] = {"walk", "walk", "run", "walk", "vehicle"};
  auto cellBox = openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox);
  for (int i = 0; i < cells; ++i) {
    const QString index =
        WorldExplorerLogic::geoToH3(kCampLat + 0.0012 * i, kCampLng + 0.0009 * (i % 3));
    std::optional<qint64> steps;
    if (i % 3 != 2) steps = 120 + 37 * i;
    auto cell = std::make_shared<ExploredCell>(index, morning.addSecs(i * 47),
                                               QString::fromLatin1(modes[i % 5]), false, steps);
    cell->ownerOrigin = owner.origin;
    cell->ownerUserId = owner.userId;
    cellBox->add(cell);
  }
  auto revisitBox = openedBox<CellRevisit>(DatabaseService::kExplorerRevisitsBox);
  for (int i = 0; i < revisits; ++i) {
    const QString index =
        WorldExplorerLogic::geoToH3(kCampLat - 0.0011 * (i % 15), kCampLng - 0.0013 * (i / 15));
    auto revisit = std::make_shared<CellRevisit>(index, morning.addSecs(-60 * (i + 1)),
                                                 QString::fromLatin1(modes[i % 5]));
    revisit->ownerOrigin = owner.origin;
    revisit->ownerUserId = owner.userId;
    revisitBox->add(revisit);
  }
  // The lines a sync run that could not reach the server leaves, once: the log keeps its lines.
  const QString failure = QStringLiteral("Chyba připojení k serveru");
  const QString lastLine = QStringLiteral("syncAll CHYBA: ") + failure;
  const QStringList log = holder->syncLog();
  const bool logged = std::any_of(log.cbegin(), log.cend(),
                                  [&](const QString& line) { return line.endsWith(lastLine); });
  if (cells > 0 && !logged) {
    holder->addLog(QStringLiteral("--- syncAll start ---"));
    holder->addLog(QStringLiteral("Buňky k odeslání: %1").arg(cells));
    holder->addLog(QStringLiteral("CHYBA (buňky): ") + failure);
    holder->addLog(QStringLiteral("Revisity k odeslání: %1").arg(revisits));
    holder->addLog(QStringLiteral("CHYBA (revisity): ") + failure);
    holder->addLog(lastLine);
  }
  holder->notifyListeners();
  return holder->pendingCount() >= cells + revisits;
}

// The unsent-records page, opened by its row as the user opens it.
bool openPending(QWidget* page) {
  WorldExplorerSettingsScreen* screen = settingsIn(page);
  if (!screen || screen->layout()->sections().size() <= data) return false;
  if (!render_steps::clickButtonIn(page, screen->layout()->sections().at(data).title,
                                   QStringLiteral("Čekající záznamy")))
    return false;
  render_steps::wait(300);
  return page->window()->findChild<WorldExplorerPendingDebugScreen*>() != nullptr;
}

// A download running: the street map's rows at the stand-in (before the page opens), the
// answers of the second level held, the cache emptied so the first level is fetched again.
bool downloading(QWidget* page) {
  WorldExplorerSettingsScreen* screen = settingsIn(page);
  if (!screen || !trackAtCamp({8}) || !showSection(page, offline)) return false;
  screen->setDownloadArea(kDownloadKm, kDownloadLow, kDownloadHigh);
  if (!render_steps::holdAnswers(QStringLiteral("/%1/").arg(kDownloadHigh))) return false;
  if (!render_steps::awaitTask(CachedNetworkTileProvider::clearCache(), "clear the tile cache"))
    return false;
  if (!render_steps::clickButton(page, QStringLiteral("Stáhnout oblast"))) return false;
  const geo::GeoBox area = WorldExplorerSettingsScreen::areaAround(
      explorer()->currentPosition()->lat, explorer()->currentPosition()->lng, kDownloadKm);
  const double firstLevel =
      double(CachedNetworkTileProvider::countTiles(area, kDownloadLow, kDownloadLow)) /
      double(CachedNetworkTileProvider::countTiles(area, kDownloadLow, kDownloadHigh));
  QPointer<WorldExplorerSettingsScreen> alive(screen);
  return waitFor([alive, firstLevel] {
    return alive && alive->isDownloading() && alive->downloadProgress() >= firstLevel - 1e-9;
  });
}

}  // namespace explorer_settings_routes_detail

QList<RenderEntry> explorerSettingsRenderEntries() {
  namespace d = explorer_settings_routes_detail;
  const auto section = [](QString name, d::Section which, RenderAccount account) {
    RenderEntry entry{std::move(name), d::kSettings, account};
    entry.open = [which](QWidget* page) { return d::showSection(page, which); };
    entry.coverage = RenderCoverage::sheet;
    return entry;
  };
  RenderEntry full{QStringLiteral("explorer-settings"), d::kSettings};
  RenderEntry offline{QStringLiteral("explorer-settings-offline"), d::kSettings};
  offline.extra = [] {
    map_tile_config::pointAllAt(ApiConfig::currentBaseUrl());
    return std::any();
  };
  offline.open = d::downloading;
  offline.coverage = RenderCoverage::sheet;
  RenderEntry admin =
      section(QStringLiteral("explorer-settings-admin"), d::admin, RenderAccount::admin);
  // The administrator's readings: a fix taken, one refused as too coarse, then a good one again.
  admin.open = [](QWidget* page) {
    return d::trackAtCamp({140, 9}) && d::showSection(page, d::admin);
  };
  RenderEntry pending{QStringLiteral("explorer-pending"), d::kSettings};
  pending.open = [](QWidget* page) { return d::queueRecords(12, 150) && d::openPending(page); };
  // A camper with nothing waiting, in a session of its own: no line of another entry's log.
  RenderEntry pendingEmpty{QStringLiteral("explorer-pending-empty"), d::kSettings,
                           RenderAccount::camper};
  pendingEmpty.open = [](QWidget* page) { return d::queueRecords(0, 0) && d::openPending(page); };
  pendingEmpty.coverage = RenderCoverage::narrow;
  return {full,
          section(QStringLiteral("explorer-settings-map"), d::map, RenderAccount::leader),
          offline,
          section(QStringLiteral("explorer-settings-data"), d::data, RenderAccount::leader),
          admin,
          pending,
          pendingEmpty};
}
