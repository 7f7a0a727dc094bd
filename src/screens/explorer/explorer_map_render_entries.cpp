/*
 * Builds the scenes in which the explorer map is rendered, with positions played from a fake
 * source around a fixed camp. Each entry's extra hook stops the running tracking and installs a
 * factory for that source. Once the factory has made a source, a shared weak pointer refers to it,
 * and the step that opens the page waits for this pointer before sending the walk through it. The
 * functions at the end offer the same start to entries defined elsewhere.
 */
#include "screens/explorer/explorer_map_render_entries.h"

#include <QPointer>
#include <cmath>
#include <numbers>
#include <utility>

#include "config/api_config.h"
#include "config/map_tile_config.h"
#include "platform/location/fake_position_source.h"
#include "platform/location/position_source.h"
#include "providers/explorer/world_explorer_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/explorer/explorer_map_routes.h"
#include "screens/explorer/world_explorer_screen.h"
#include "screens/placeholder_screen.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/watch/wear_bridge.h"
#include "utils/clock.h"
#include "utils/spawn.h"
#include "widgets/common/immersive_mode.h"
#include "widgets/common/snack_bar.h"
#include "widgets/explorer/world_explorer_stats_bar.h"

namespace explorer_map_routes_detail {

// The demo camp, where the stand-in's explorer data lies.
constexpr double kCampLat = 49.3394;
constexpr double kCampLng = 17.9967;

// One slot for the whole process, filled by the factory that prepare() installs and read by
// walk(). The source belongs to whoever called the factory; the QPointer turns null when that
// owner destroys it, so callers must check for null.
QPointer<FakePositionSource>& renderSource() {
  static QPointer<FakePositionSource> source;
  return source;
}

WorldExplorerProvider* renderExplorer() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  return registry ? registry->read<WorldExplorerProvider>() : nullptr;
}

PositionFix campFix(double northMetres, double eastMetres) {
  PositionFix fix;
  fix.time = Clock::instance().now();
  fix.latitude = kCampLat + northMetres / 111320.0;
  // A degree of latitude is taken as 111,320 m, and a degree of longitude shrinks with the cosine
  // of the latitude. At the camp it is about 72,500 m, so 290 m east adds about 0.0040 degrees.
  fix.longitude = kCampLng + eastMetres / (111320.0 * std::cos(kCampLat * std::numbers::pi / 180));
  fix.accuracy = 5;
  fix.speed = 1.2;
  fix.altitude = 345;
  return fix;
}

// Before the page opens: the outside rows at the stand-in, the holder stopped and handed a fake
// source at the camp (none without `source`), the watch recording or not.
std::any prepare(bool source, LocationPermission permission, bool watchRecords) {
  map_tile_config::pointAllAt(ApiConfig::currentBaseUrl());
  std::optional<PeerTrackingStatus> watch;
  if (watchRecords) watch = PeerTrackingStatus{Clock::instance().now(), true};
  // Set even when the watch is not recording, so that an entry does not inherit the status of the
  // one before it.
  WearBridge::peerTrackingStatus().setValue(watch);
  WorldExplorerProvider* explorer = renderExplorer();
  if (!explorer) return {};
  spawn(explorer->stopTracking(), QStringLiteral("render stop"), ErrorKind::caught);
  // stopTracking() runs as a spawned task, so its effect is polled for, up to about two seconds
  // (100 waits of 20 ms), before the factory is replaced.
  for (int i = 0; i < 100 && explorer->isTracking(); ++i) render_steps::wait(20);
  explorer->setPositionSourceFactory(
      [source, permission](const QString&) -> std::unique_ptr<PositionSource> {
        if (!source) return nullptr;
        auto made = std::make_unique<FakePositionSource>();
        made->permission = permission;
        made->afterRequest = permission;
        made->lastKnown = campFix(0, 0);
        renderSource() = made.get();
        return made;
      });
  // The hook is used for its effects alone, so there is no object to pass to the page.
  return {};
}

WorldExplorerScreen* screenOf(QWidget* page) {
  if (auto* screen = qobject_cast<WorldExplorerScreen*>(page)) return screen;
  return page ? page->findChild<WorldExplorerScreen*>() : nullptr;
}

// A walk around the camp: cells behind it and the live trail along it.
void walk() {
  FakePositionSource* gps = renderSource();
  if (!gps) return;
  // Offsets in metres north and east of the camp. The loop reaches 190 m north and 330 m east and
  // ends about 14 m from where it began.
  const double steps[][2] = {{0, 0},     {60, 20},   {120, 60}, {170, 130}, {190, 210},
                             {160, 290}, {100, 330}, {30, 320}, {-30, 280}, {-70, 210},
                             {-80, 130}, {-50, 60},  {-10, 10}};
  for (const auto& step : steps) {
    gps->send(campFix(step[0], step[1]));
    render_steps::wait(30);
  }
}

// An afternoon's walk of yesterday, finished and kept: the page's recent trails.
QCoro::Task<void> keepYesterdaysTrail(WorldExplorerProvider* explorer) {
  // The provider may be destroyed while this coroutine is suspended; the QPointer tells so before
  // the recent trails are loaded again.
  QPointer<WorldExplorerProvider> holder(explorer);
  ExplorerTrailService* trails = explorer->trailService();
  if (!trails) co_return;
  const QDateTime start = Clock::instance().now().addDays(-1);
  const ExplorerTrailService::Trail trail = co_await trails->createTrail(start);
  for (int i = 0; i < 12; ++i) {
    // The twelve points climb from 150 m south to 125 m north in steps of 25 m, while the eastward
    // offset cycles through -250, -210, -170 and -130 m, which draws a zigzag west of the camp.
    const PositionFix at = campFix(-150 + i * 25, -250 + (i % 4) * 40);
    co_await trails->appendPoint(trail, at.latitude, at.longitude);
  }
  co_await trails->finalizeTrail(trail, start.addSecs(1800));
  if (holder) holder->loadRecentTrails();
}

// The page with tracking running at the camp and a walk behind it.
bool openWalked(QWidget* page) {
  WorldExplorerScreen* screen = screenOf(page);
  if (!screen) return false;
  // The source exists only after the factory has been called, so up to 2.5 seconds are allowed for
  // it (50 waits of 50 ms). Without one walk() sends nothing, and the cell count at the end
  // decides the result.
  for (int i = 0; i < 50 && !renderSource(); ++i) render_steps::wait(50);
  walk();
  static bool trailKept = false;
  // exchange() raises the flag and returns its old value, so the trail is spawned at most once per
  // process, however many entries open the page.
  if (!std::exchange(trailKept, true) && renderExplorer())
    spawn(keepYesterdaysTrail(renderExplorer()), QStringLiteral("render trail"), ErrorKind::caught);
  render_steps::wait(400);
  // A message still on display would cover part of the map in the picture.
  SnackBarHost::of(screen)->hideCurrent();
  return renderExplorer() && renderExplorer()->cellCount() > 0;
}

RenderEntry explorerEntry(QString name, std::function<bool(QWidget*)> open,
                          LocationPermission permission = LocationPermission::always,
                          bool watch = false, bool source = true) {
  RenderEntry entry{std::move(name), QStringLiteral("/home/games/explorer")};
  // The arguments are captured by value because the hook runs long after this function has
  // returned.
  entry.extra = [source, permission, watch] { return prepare(source, permission, watch); };
  entry.open = std::move(open);
  return entry;
}

}  // namespace explorer_map_routes_detail

QList<RenderEntry> explorerMapRenderEntries() {
  using namespace explorer_map_routes_detail;
  RenderEntry full = explorerEntry(QStringLiteral("games-explorer"), openWalked);
  RenderEntry collapsed =
      explorerEntry(QStringLiteral("games-explorer-collapsed"), [](QWidget* page) {
        if (!openWalked(page)) return false;
        WorldExplorerStatsBar* bar = screenOf(page)->statsBar();
        // The handler toggles, so it is called only on an expanded bar; on a collapsed one it
        // would do the opposite of what this scene shows.
        if (!bar->data().expanded || !bar->data().onToggleExpanded) return false;
        bar->data().onToggleExpanded();
        render_steps::wait(400);
        return !screenOf(page)->statsBarExpanded();
      });
  collapsed.coverage = RenderCoverage::narrow;
  RenderEntry layers =
      clickingEntry(QStringLiteral("games-explorer-layers"), QStringLiteral("/home/games/explorer"),
                    QStringLiteral("Vrstvy mapy"));
  // This entry and the menu below are not made by explorerEntry(), so the fake source has to be
  // prepared for them here.
  layers.extra = [] { return prepare(true, LocationPermission::always, false); };
  RenderEntry menu = menuEntry(QStringLiteral("games-explorer-menu"),
                               QStringLiteral("/home/games/explorer"), QStringLiteral("Nabídka"));
  menu.extra = layers.extra;
  RenderEntry radar = explorerEntry(QStringLiteral("games-explorer-radar"), [](QWidget* page) {
    if (!openWalked(page)) return false;
    WorldExplorerScreen* screen = screenOf(page);
    // Far enough out to see the rain over the country.
    screen->mapView()->moveTo({kCampLat, kCampLng}, 8);
    screen->toggleOverlay(ExplorerOverlay::chmiRadar, true);
    // The images arrive some time after the overlay is switched on; up to three seconds are
    // allowed for the first (60 waits of 50 ms).
    for (int i = 0; i < 60 && screen->shownImages().isEmpty(); ++i) render_steps::wait(50);
    return !screen->radarFrames().isEmpty() && !screen->shownImages().isEmpty();
  });
  radar.coverage = RenderCoverage::sheet;
  RenderEntry banners = explorerEntry(
      QStringLiteral("games-explorer-banners"),
      [](QWidget* page) {
        WorldExplorerScreen* screen = screenOf(page);
        if (!screen) return false;
        // No walk is played here. The entry runs with the whileInUse permission and a recording
        // watch, and succeeds once the screen shows its background warning.
        for (int i = 0; i < 60 && !screen->showsBackgroundGpsWarning(); ++i) render_steps::wait(50);
        return screen->showsBackgroundGpsWarning();
      },
      LocationPermission::whileInUse, true);
  banners.coverage = RenderCoverage::sheet;
  RenderEntry noGps = explorerEntry(
      QStringLiteral("games-explorer-no-gps"),
      [](QWidget* page) {
        WorldExplorerProvider* explorer = renderExplorer();
        // The error is the wanted outcome: this entry is prepared without a source, so the factory
        // returns null and the scene is ready when the provider reports a tracking error.
        for (int i = 0; i < 60 && explorer && !explorer->trackingError(); ++i)
          render_steps::wait(50);
        return screenOf(page) && explorer && explorer->trackingError().has_value();
      },
      LocationPermission::always, false, false);
  noGps.coverage = RenderCoverage::narrow;
  return {full, collapsed, layers, menu, radar, banners, noGps};
}

RenderEntry explorerWalkedEntry(QString name, std::function<bool(QWidget* page)> open) {
  using namespace explorer_map_routes_detail;
  return explorerEntry(std::move(name), [open = std::move(open)](QWidget* page) {
    // The given step runs only if the walk succeeded, so it can count on a screen with at least
    // one explored cell.
    return openWalked(page) && open(page);
  });
}

RenderEntry explorerWalkedMapEntry(QString name, std::function<bool(WorldExplorerScreen*)> open) {
  using namespace explorer_map_routes_detail;
  return explorerWalkedEntry(std::move(name), [open = std::move(open)](QWidget* page) {
    // An empty function makes the entry fail instead of throwing when called.
    return open && open(screenOf(page));
  });
}

RenderEntry explorerMapEntry(QString name, std::function<bool(QWidget*)> open) {
  return explorer_map_routes_detail::explorerEntry(std::move(name), std::move(open));
}

WorldExplorerScreen* explorerScreenOf(QWidget* page) {
  return explorer_map_routes_detail::screenOf(page);
}

bool openExplorerWalked(QWidget* page) { return explorer_map_routes_detail::openWalked(page); }

FakePositionSource* explorerRenderSource() { return explorer_map_routes_detail::renderSource(); }

PositionFix explorerCampFix(double northMetres, double eastMetres) {
  return explorer_map_routes_detail::campFix(northMetres, eastMetres);
}
