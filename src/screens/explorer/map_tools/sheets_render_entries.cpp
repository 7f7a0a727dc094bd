/*
 * Walks the running explorer map to each of its sheets by sending it mouse events, so that the
 * sheet can be rendered. Each opener finds the screen, touches a point or a marker, and polls for
 * the sheet or dialog that should follow. An opener returns false when the screen is missing, the
 * map does not answer or the content does not appear in time. sheetEntry wraps an opener into a
 * render entry marked as sheet coverage.
 */
#include "screens/explorer/map_tools/sheets_render_entries.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include "models/explorer/explorer_records.h"
#include "providers/explorer/world_explorer_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/explorer/explorer_map_render_entries.h"
#include "screens/explorer/explorer_map_routes.h"
#include "screens/explorer/map_tools/sheets_cell.h"
#include "screens/explorer/map_tools/sheets_parcel.h"
#include "screens/explorer/map_tools/sheets_waypoints.h"
#include "screens/explorer/world_explorer_screen.h"
#include "utils/clock.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"

namespace sheets_entries_detail {

// A meadow beside the demo camp (where the waypoint stands), a spring below it (where one is
// placed), a field south of the camp (the parcel), and a cell the demo leader explored beside the
// camp.
constexpr double kMeadowLat = 49.3401, kMeadowLng = 17.9979;
constexpr double kSpringLat = 49.3409, kSpringLng = 17.9951;
constexpr double kFieldLat = 49.3378, kFieldLng = 17.9941;
const char* const kCampCell = "8a1e04299b97fff";

// The page may be the screen itself or a parent of it; a null page gives null.
WorldExplorerScreen* screenOf(QWidget* page) {
  if (auto* screen = qobject_cast<WorldExplorerScreen*>(page)) return screen;
  return page ? page->findChild<WorldExplorerScreen*>() : nullptr;
}

// A click (or a press held until the map takes it as a long one) at a point of the map, where
// the map's projection puts it on the screen; waits until the map answered it.
bool touchMap(MapView* map, geo::LatLng point, bool hold) {
  const QPointF at = map->camera().toScreen(point);
  // A point outside the visible map is refused before an event is sent, so callers move the camera
  // first or rely on the point being in view.
  if (!map->rect().contains(at.toPoint())) return false;
  int answered = 0;
  const auto count = [&answered](geo::LatLng) { ++answered; };
  const QMetaObject::Connection connection =
      hold ? QObject::connect(map, &MapView::longPressed, map, count)
           : QObject::connect(map, &MapView::tapped, map, count);
  // A click on a marker is the marker's tap.
  const QMetaObject::Connection onMarker =
      QObject::connect(map, &MapView::markerTapped, map, [&answered, hold](const QString&) {
        // While holding, a marker's tap does not count, so the touch succeeds only through
        // longPressed.
        if (!hold) ++answered;
      });
  QMouseEvent press(QEvent::MouseButtonPress, at, map->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(map, &press);
  // A hold keeps the button down until the map reports the long press, for at most 60 waits of 20
  // ms, about 1.2 s. Releasing earlier would turn the press into a click.
  for (int i = 0; hold && i < 60 && answered == 0; ++i) render_steps::wait(20);
  QMouseEvent release(QEvent::MouseButtonRelease, at, map->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(map, &release);
  // A click is waited for after the release, since the map can report it only once the button is
  // up.
  for (int i = 0; !hold && i < 60 && answered == 0; ++i) render_steps::wait(20);
  // Both handlers write to the local counter by reference, so they have to be disconnected before
  // the function returns.
  QObject::disconnect(connection);
  QObject::disconnect(onMarker);
  return answered > 0;
}

// A marker's tap: a click at the middle of its box.
bool clickMarker(MapView* map, const QString& key) {
  QWidget* marker = map->markerWidget(key);
  if (!marker) return false;
  // The box's middle is turned into a map point because touchMap takes one and projects it back.
  // The marker's own coordinate would not do for a marker anchored elsewhere than at its middle.
  return touchMap(map, map->camera().toGeo(QRectF(marker->geometry()).center()), false);
}

// Polls the whole window for about 1.8 s (60 waits of 30 ms) and returns null after that. Finished
// sheets are skipped, because one that is closing can still be in the widget tree with content of
// the same type.
template <class Content>
Content* openSheetContent(QWidget* page) {
  for (int i = 0; i < 60; ++i) {
    for (BottomSheet* sheet : page->window()->findChildren<BottomSheet*>())
      if (!sheet->isFinished())
        if (auto* content = sheet->findChild<Content*>()) return content;
    render_steps::wait(30);
  }
  return nullptr;
}

bool openCell(QWidget* page) {
  WorldExplorerScreen* screen = screenOf(page);
  WorldExplorerProvider* explorer = AppProviderRegistry::lookup<WorldExplorerProvider>();
  if (!screen || !explorer) return false;
  // The start's sync brings the leader's cells by the lake.
  for (int i = 0; i < 100 && !explorer->exploredCellIds().contains(kCampCell); ++i)
    render_steps::wait(50);
  const GeoPoint centre = WorldExplorerLogic::h3Center(QString::fromLatin1(kCampCell));
  screen->mapView()->moveTo({centre.lat, centre.lng}, 16);
  render_steps::wait(300);
  if (!touchMap(screen->mapView(), {centre.lat, centre.lng}, false)) return false;
  CellDetailSheet* sheet = openSheetContent<CellDetailSheet>(page);
  // The sheet appears before its data, so the loading state is waited out for up to 3 s. Ending in
  // a state other than shown counts as a failure.
  for (int i = 0; sheet && i < 100 && sheet->state() == CellDetailSheet::State::loading; ++i)
    render_steps::wait(30);
  return sheet && sheet->state() == CellDetailSheet::State::shown;
}

bool openAddWaypoint(QWidget* page) {
  WorldExplorerScreen* screen = screenOf(page);
  // The camera is not moved here: the spring has to be in view already, or touchMap refuses it.
  if (!screen || !touchMap(screen->mapView(), {kSpringLat, kSpringLng}, true)) return false;
  for (int i = 0; i < 60; ++i) {
    for (AddWaypointDialog* dialog : page->window()->findChildren<AddWaypointDialog*>()) {
      if (dialog->isFinished()) continue;
      render_steps::typeInto(dialog, QStringLiteral("Název"), QStringLiteral("Studánka u lesa"));
      dialog->iconButton(QStringLiteral("camp"))->click();
      dialog->visibilityButton(QStringLiteral("camp"))->click();
      // The dialog is left filled in and open. Save is not pressed, so this entry stores no
      // waypoint.
      return true;
    }
    render_steps::wait(30);
  }
  return false;
}

bool openWaypoint(QWidget* page) {
  WorldExplorerScreen* screen = screenOf(page);
  WorldExplorerProvider* explorer = AppProviderRegistry::lookup<WorldExplorerProvider>();
  if (!screen || !explorer) return false;
  auto waypoint = std::make_shared<ExplorerWaypoint>();
  waypoint->id = QStringLiteral("1720000000000");
  waypoint->lat = kMeadowLat;
  waypoint->lng = kMeadowLng;
  waypoint->name = QStringLiteral("Vyhlídka nad tábořištěm");
  waypoint->icon = QStringLiteral("star");
  waypoint->visibility = QStringLiteral("camp");
  // An unsynced waypoint makes the sheet show its waiting badge. The creation time is counted back
  // three hours from the app's Clock.
  waypoint->synced = false;
  waypoint->createdAt = Clock::instance().now().addSecs(-3 * 3600);
  if (!render_steps::awaitTask(explorer->addWaypoint(waypoint), "add waypoint")) return false;
  const QString key = QStringLiteral("waypoint:") + waypoint->id;
  // The marker's widget may appear some time after the waypoint is added. If it is still missing
  // after the wait, clickMarker returns false.
  for (int i = 0; i < 60 && !screen->mapView()->markerWidget(key); ++i) render_steps::wait(30);
  screen->mapView()->moveTo({kMeadowLat, kMeadowLng});
  render_steps::wait(200);
  return clickMarker(screen->mapView(), key) &&
         openSheetContent<WaypointDetailSheet>(page) != nullptr;
}

bool openParcel(QWidget* page) {
  WorldExplorerScreen* screen = screenOf(page);
  if (!screen) return false;
  // The overlay has to be on before the tap, because a tap looks up a parcel only while it is
  // shown.
  screen->toggleOverlay(ExplorerOverlay::cadastre, true);
  screen->mapView()->moveTo({kFieldLat, kFieldLng}, 17);
  render_steps::wait(300);
  return touchMap(screen->mapView(), {kFieldLat, kFieldLng}, false) &&
         openSheetContent<CadastreParcelSheet>(page) != nullptr;
}

RenderEntry sheetEntry(const char* name, std::function<bool(QWidget*)> open) {
  RenderEntry entry = explorerWalkedEntry(QString::fromLatin1(name), std::move(open));
  entry.coverage = RenderCoverage::sheet;
  return entry;
}

}  // namespace sheets_entries_detail

QList<RenderEntry> explorerSheetRenderEntries() {
  using namespace sheets_entries_detail;
  return {sheetEntry("explorer-cell", openCell),
          sheetEntry("explorer-add-waypoint", openAddWaypoint),
          sheetEntry("explorer-waypoint", openWaypoint), sheetEntry("explorer-parcel", openParcel)};
}
