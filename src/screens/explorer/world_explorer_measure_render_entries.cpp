#include "screens/explorer/world_explorer_measure_render_entries.h"

#include <QApplication>
#include <QMouseEvent>
#include <cmath>
#include <iterator>

#include "platform/location/fake_position_source.h"
#include "providers/explorer/world_explorer_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/explorer/explorer_map_render_entries.h"
#include "screens/explorer/explorer_map_routes.h"
#include "screens/explorer/map_tools/elevation_live_panel.h"
#include "screens/explorer/world_explorer_screen.h"
#include "utils/spawn.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/snack_bar.h"

namespace world_explorer_measure_entries_detail {

// Clicks the map where the point `northMetres` and `eastMetres` off the camp shows, as a mouse
// would, and waits out the map's wait for a second click. A point under a marker (a point of
// interest, a waypoint) moves east until it is clear, so that the click reaches the map.
void clickMapAt(WorldExplorerScreen* screen, double northMetres, double eastMetres) {
  MapView* map = screen->mapView();
  QPointF at;
  for (int step = 0; step < 20; ++step) {
    const PositionFix fix = explorerCampFix(northMetres, eastMetres + step * 25);
    at = map->camera().toScreen({fix.latitude, fix.longitude});
    if (map->markerAt(at).isEmpty()) break;
  }
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, map->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(map, &event);
  }
  render_steps::wait(QApplication::doubleClickInterval() + 100);
}

// The page walked, measuring a bend of three legs across the camp.
WorldExplorerScreen* measured(QWidget* page) {
  if (!openExplorerWalked(page)) return nullptr;
  WorldExplorerScreen* screen = explorerScreenOf(page);
  if (!render_steps::clickButton(page, QStringLiteral("Měřit vzdálenost"))) return nullptr;
  const double legs[][2] = {{-120, -160}, {60, -40}, {20, 150}, {180, 260}};
  for (const auto& leg : legs) clickMapAt(screen, leg[0], leg[1]);
  return screen->measurePoints().size() == 4 ? screen : nullptr;
}

bool openMeasure(QWidget* page) { return measured(page) != nullptr; }

bool openElevation(QWidget* page) {
  WorldExplorerScreen* screen = measured(page);
  if (!screen || !render_steps::clickButton(page, QStringLiteral("Výškový profil"))) return false;
  for (int i = 0; i < 100 && !ModalOverlay::topmost(screen); ++i) render_steps::wait(50);
  render_steps::wait(400);
  return ModalOverlay::topmost(screen) != nullptr;
}

bool openSearch(QWidget* page) {
  if (!openExplorerWalked(page)) return false;
  WorldExplorerScreen* screen = explorerScreenOf(page);
  if (!render_steps::clickButton(page, QStringLiteral("Hledat místo"))) return false;
  if (!render_steps::typeInto(page, QStringLiteral("Hledat místo"), QStringLiteral("okres Kr")))
    return false;
  for (int i = 0; i < 100 && (screen->searching() || screen->searchResults().isEmpty()); ++i)
    render_steps::wait(50);
  render_steps::wait(200);
  return !screen->searchResults().isEmpty();
}

// Tracking on a walk up the hill above the camp and a little down again, one fix a second, the
// trail taking a point a second; one fix without altitude on the way.
bool openLiveElevation(QWidget* page) {
  WorldExplorerScreen* screen = explorerScreenOf(page);
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  WorldExplorerProvider* explorer = registry ? registry->read<WorldExplorerProvider>() : nullptr;
  for (int i = 0; i < 50 && !explorerRenderSource(); ++i) render_steps::wait(50);
  FakePositionSource* gps = explorerRenderSource();
  if (!screen || !gps || !explorer) return false;
  for (int i = 0; i < 100 && !explorer->isTracking(); ++i) render_steps::wait(50);
  // A point a second, put back afterwards: the setting outlives the page.
  const int interval = explorer->trailInterval();
  if (!render_steps::awaitTask(explorer->setTrailInterval(1), "trail interval")) return false;
  const double altitudes[] = {345, 351, 0, 362, 374, 383, 379, 371};
  for (int i = 0; i < int(std::size(altitudes)); ++i) {
    PositionFix fix = explorerCampFix(i * 40, i * 15);
    fix.altitude = altitudes[i] == 0 ? std::nan("") : altitudes[i];
    gps->send(fix);
    render_steps::wait(1100);
  }
  for (int i = 0; i < 40 && !screen->elevationLivePanel()->isVisible(); ++i)
    render_steps::wait(100);
  render_steps::awaitTask(explorer->setTrailInterval(interval), "trail interval");
  SnackBarHost::of(screen)->hideCurrent();
  render_steps::wait(300);
  return screen->elevationLivePanel()->isVisible();
}

}  // namespace world_explorer_measure_entries_detail

QList<RenderEntry> explorerMeasureRenderEntries() {
  using namespace world_explorer_measure_entries_detail;
  RenderEntry measure = explorerMapEntry(QStringLiteral("explorer-measure"), openMeasure);
  measure.coverage = RenderCoverage::narrow;
  RenderEntry elevation = explorerMapEntry(QStringLiteral("explorer-elevation"), openElevation);
  elevation.coverage = RenderCoverage::sheet;
  RenderEntry search = explorerMapEntry(QStringLiteral("explorer-search"), openSearch);
  search.coverage = RenderCoverage::sheet;
  RenderEntry live = explorerMapEntry(QStringLiteral("explorer-live-elevation"), openLiveElevation);
  live.coverage = RenderCoverage::narrow;
  return {measure, elevation, search, live};
}
