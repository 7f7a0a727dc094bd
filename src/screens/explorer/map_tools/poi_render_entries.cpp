/*
 * Drives the explorer map into two states for rendering: the categories sheet open, and one
 * point's detail open. Each entry hands explorerWalkedMapEntry a step that waits for the point
 * markers, performs the action and then waits for the expected sheet. A step returns false as soon
 * as something it needs is missing or a wait runs out.
 */
#include "screens/explorer/map_tools/poi_render_entries.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>

#include "providers/explorer/world_explorer_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/explorer/explorer_map_render_entries.h"
#include "screens/explorer/explorer_map_routes.h"
#include "screens/explorer/map_tools/poi_sheets.h"
#include "screens/explorer/world_explorer_screen.h"
#include "widgets/common/snack_bar.h"

namespace poi_render_entries_detail {

// The camp's pharmacy: the stand-in gives it most of the facts a detail can show.
constexpr qint64 kPharmacy = 9110;

// Gives a copy of the marker, or nothing when the registry, the provider or the point itself is
// absent.
std::optional<PoiMarker> pharmacy() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  WorldExplorerProvider* holder = registry ? registry->read<WorldExplorerProvider>() : nullptr;
  if (!holder) return std::nullopt;
  for (const PoiMarker& marker : holder->poiMarkers())
    if (marker.id == kPharmacy) return marker;
  return std::nullopt;
}

// Waits for the markers of the camp's points (loaded once the camera rests).
bool poiShown(WorldExplorerScreen* screen) {
  // Up to 100 tries 50 ms apart, so about 5 seconds before giving up.
  for (int i = 0; i < 100; ++i) {
    if (screen->mapView()->markerWidget(QStringLiteral("poi:%1").arg(kPharmacy))) return true;
    render_steps::wait(50);
  }
  return false;
}

// Sends the press and release straight to the widget. The release carries Qt::NoButton in its
// buttons state, because Qt reports there the buttons still held after the event.
void click(QWidget* widget, QPointF at) {
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  }
}

// Looks from the window down, so a sheet parented outside the screen is found too. It polls 60
// times at 50 ms, about 3 seconds; once the sheet exists, 400 ms more gives it time to settle
// before the step reports success.
template <class Sheet>
bool sheetShown(WorldExplorerScreen* screen) {
  for (int i = 0; i < 60; ++i) {
    if (screen->window()->findChild<Sheet*>()) {
      render_steps::wait(400);
      return true;
    }
    render_steps::wait(50);
  }
  return false;
}

}  // namespace poi_render_entries_detail

QList<RenderEntry> explorerPoiRenderEntries() {
  using namespace poi_render_entries_detail;
  RenderEntry categories = explorerWalkedMapEntry(
      QStringLiteral("explorer-poi-categories"), [](WorldExplorerScreen* screen) {
        // The null test must come first, as poiShown dereferences the screen.
        if (!screen || !poiShown(screen) || !screen->poiMenuAction()) return false;
        SnackBarHost::of(screen)->hideCurrent();
        screen->poiMenuAction()->trigger();
        return sheetShown<PoiCategoriesSheet>(screen);
      });
  categories.coverage = RenderCoverage::sheet;
  RenderEntry detail =
      explorerWalkedMapEntry(QStringLiteral("explorer-poi"), [](WorldExplorerScreen* screen) {
        if (!screen || !poiShown(screen)) return false;
        // Read after the wait, when the provider has had time to load its points.
        const std::optional<PoiMarker> target = pharmacy();
        if (!target) return false;
        SnackBarHost::of(screen)->hideCurrent();
        // Where the map projects the point, as a finger would find it.
        click(screen->mapView(),
              screen->mapView()->camera().toScreen({target->point.lat, target->point.lng}));
        return sheetShown<PoiDetailSheet>(screen);
      });
  detail.coverage = RenderCoverage::sheet;
  return {categories, detail};
}
