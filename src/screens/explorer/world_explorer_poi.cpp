// The map page's points of interest: when it asks the holder for a load (600 ms after opening,
// when the map is ready, 1 s after the camera rests, 400 ms after the last change of the
// categories), what it says about the answer, and the markers of layer 15.

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <algorithm>

#include "providers/explorer/world_explorer_provider.h"
#include "screens/explorer/map_tools/poi_sheets.h"
#include "screens/explorer/map_tools/poi_views.h"
#include "screens/explorer/world_explorer_screen.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace world_explorer_poi_detail {

using namespace std::chrono_literals;

// This delay and the two below go through restartPoiTimer, so a newer reason to load replaces one
// still waiting, whichever of them set it.
constexpr auto kPoiAfterOpening = 600ms;
constexpr auto kPoiRest = 1000ms;
constexpr auto kPoiAfterToggle = 400ms;
// Below zoom 12 nothing is loaded. From 10 up to 12 the user is told to zoom in, below 10 the skip
// is silent: at 11.5 the hint shows, at 9.9 nothing happens. The hint's text spells the 12 out, so
// it has to change together with this value.
constexpr double kPoiMinZoom = 12;
constexpr double kPoiHintZoom = 10;

}  // namespace world_explorer_poi_detail

using namespace world_explorer_poi_detail;

// Called by retranslate right after it empties the menu, so the entry stands first and is made
// anew each time with the current theme's icon colour.
void WorldExplorerScreen::addPoiMenuEntry() {
  // The same text in both languages: the points of interest speak Czech.
  QAction* action = _menu->addAction(
      makeMaterialIcon(u"place", Theme::instance().colors().onSurface),
      QStringLiteral("Turistická místa (POI)"), this, [this] {
        spawn(showPoiCategoriesSheet(), QStringLiteral("WorldExplorerScreen.poiCategories"),
              ErrorKind::caught);
      });
  // poiMenuAction finds the entry by this mark, not by its text.
  action->setData(QStringLiteral("poi"));
}

// Gives null while the menu holds no such entry. The pointer should not be kept: the next
// retranslate clears the menu, which deletes the actions it owns.
QAction* WorldExplorerScreen::poiMenuAction() const {
  for (QAction* action : _menu->actions())
    if (action->data().toString() == u"poi") return action;
  return nullptr;
}

QCoro::Task<void> WorldExplorerScreen::showPoiCategoriesSheet() {
  QPointer<WorldExplorerScreen> self(this);
  auto toggle = [self](PoiCategory category, bool on) {
    if (self) self->togglePoiCategory(category, on);
  };
  auto* sheet = new PoiCategoriesSheet(_explorer, toggle);
  BottomSheetOptions options;
  options.initialFraction = 0.75;
  options.minFraction = 0.4;
  options.maxFraction = 1.0;
  co_await showModalBottomSheet(this, sheet, options);
}

// The marker is taken by value because the coroutine runs on after onPoiMarkerTapped's loop has
// ended, when the provider may already hold another list.
QCoro::Task<void> WorldExplorerScreen::showPoiDetail(PoiMarker marker) {
  auto* sheet = new PoiDetailSheet(std::move(marker));
  BottomSheetOptions options;
  options.initialFraction = 0.6;
  options.minFraction = 0.3;
  options.maxFraction = 0.95;
  co_await showModalBottomSheet(this, sheet, options);
}

// The key is looked up in the provider's present list. A point that was replaced between drawing
// and tapping matches nothing, and the tap is then ignored.
void WorldExplorerScreen::onPoiMarkerTapped(const QString& key) {
  if (!_explorer) return;
  for (const PoiMarker& marker : _explorer->poiMarkers()) {
    if (poiMarkerKey(marker) != key) continue;
    spawn(showPoiDetail(marker), QStringLiteral("WorldExplorerScreen.poiDetail"),
          ErrorKind::caught);
    return;
  }
}

// The prefix steers taps: the page's markerTapped handler sends keys starting with "poi:" to
// onPoiMarkerTapped. Id 42 gives "poi:42".
QString WorldExplorerScreen::poiMarkerKey(const PoiMarker& marker) {
  return QStringLiteral("poi:") + QString::number(marker.id);
}

void WorldExplorerScreen::startPoiAfterOpening() {
  if (_explorer && !_explorer->poiCategories().isEmpty()) restartPoiTimer(kPoiAfterOpening, false);
}

// Loads at once and leaves _poiRun alone, so a delayed load that is already waiting still follows.
void WorldExplorerScreen::poiMapReady() {
  if (!_explorer || _explorer->poiCategories().isEmpty()) return;
  spawn(loadPoiFor(_map->camera(), false), QStringLiteral("WorldExplorerScreen.poi"),
        ErrorKind::caught);
}

void WorldExplorerScreen::poiCameraMoved() {
  if (_explorer && !_explorer->poiCategories().isEmpty()) restartPoiTimer(kPoiRest, false);
}

// The load does not wait for the setting's task, only for the delay. It is forced, unlike the
// loads that follow opening or a camera move.
void WorldExplorerScreen::togglePoiCategory(PoiCategory category, bool on) {
  if (!_explorer) return;
  spawn(_explorer->setPoiCategoryEnabled(category, on),
        QStringLiteral("WorldExplorerProvider.setPoiCategoryEnabled"));
  restartPoiTimer(kPoiAfterToggle, true);
}

// Waits are not cancelled but outnumbered. With toggles at 0 and 300 ms, run 1 wakes at 400 ms,
// finds _poiRun at 2 and ends; run 2 loads at 700 ms.
void WorldExplorerScreen::restartPoiTimer(std::chrono::milliseconds delay, bool force) {
  const quint64 run = ++_poiRun;
  spawn(poiAfterRest(run, delay, force), QStringLiteral("WorldExplorerScreen.poi"),
        ErrorKind::caught);
}

QCoro::Task<void> WorldExplorerScreen::poiAfterRest(quint64 run, std::chrono::milliseconds delay,
                                                    bool force) {
  QPointer<WorldExplorerScreen> self(this);
  co_await _wait(delay);
  if (!self || run != _poiRun) co_return;
  // The camera is read after the wait, so the box is the one the map came to rest on.
  co_await loadPoiFor(_map->camera(), force);
}

QCoro::Task<void> WorldExplorerScreen::loadPoiFor(geo::Camera camera, bool force) {
  QPointer<WorldExplorerScreen> self(this);
  QPointer<WorldExplorerProvider> explorer = _explorer;
  if (!explorer || explorer->poiCategories().isEmpty()) co_return;
  if (camera.zoom < kPoiMinZoom) {
    if (camera.zoom >= kPoiHintZoom)
      showSnack(QStringLiteral("POI: přibliž mapu (zoom ≥ 12)"), 2000);
    co_return;
  }
  // The visible box: the corners of the view, whatever its turn.
  const QSizeF size = camera.size;
  // The box starts inside out, so the first corner replaces all four bounds. All corners are
  // needed because on a turned map any of them may lie furthest north or west.
  double south = 90, west = 180, north = -90, east = -180;
  for (const QPointF corner : {QPointF(0, 0), QPointF(size.width(), 0), QPointF(0, size.height()),
                               QPointF(size.width(), size.height())}) {
    const geo::LatLng at = camera.toGeo(corner);
    south = std::min(south, at.lat);
    north = std::max(north, at.lat);
    west = std::min(west, at.lng);
    east = std::max(east, at.lng);
  }
  // Named before the wait (GCC 12 and braced temporaries in a co_await).
  const GeoPoint southWest{south, west};
  const GeoPoint northEast{north, east};
  const PoiLoadResult result = co_await explorer->loadPoi(southWest, northEast, force);
  if (!self) co_return;
  // Other results than these two pass without a word.
  if (result == PoiLoadResult::empty)
    showSnack(QStringLiteral("POI: žádné body v této oblasti"), 2000);
  if (result == PoiLoadResult::error) showSnack(QStringLiteral("POI: chyba načítání"), 3000);
}

// Makes a new view widget for each point on each call, so refreshMarkers calls it only after
// poiMarkerSignature and the other signatures showed a change.
QList<MapMarker> WorldExplorerScreen::poiMapMarkers() const {
  QList<MapMarker> markers;
  if (!_explorer) return markers;
  const QList<PoiCategory> enabled = _explorer->poiCategories();
  if (enabled.isEmpty()) return markers;
  for (const PoiMarker& poi : _explorer->poiMarkers()) {
    // The provider's list may still hold points of a category just switched off; they disappear
    // here without waiting for a load.
    if (!enabled.contains(poi.category)) continue;
    MapMarker marker;
    marker.key = poiMarkerKey(poi);
    marker.point = {poi.point.lat, poi.point.lng};
    marker.size = QSize(36, 36);
    marker.view = new PoiMarkerView(poi.category);
    const QString label = poiCategoryMeta(poi.category).label;
    marker.accessibleName = poi.name.isEmpty() ? label : poi.name + QStringLiteral(" · ") + label;
    markers << marker;
  }
  return markers;
}

// Filters as poiMapMarkers does, and the two must stay in step. Ten significant digits leave eight
// decimals for a value like 14.42076, about a millimetre.
QStringList WorldExplorerScreen::poiMarkerSignature() const {
  QStringList signature;
  if (!_explorer) return signature;
  const QList<PoiCategory> enabled = _explorer->poiCategories();
  for (const PoiMarker& poi : _explorer->poiMarkers())
    if (enabled.contains(poi.category))
      signature << QString::number(poi.id) + u'@' + QString::number(poi.point.lat, 'g', 10) + u',' +
                       QString::number(poi.point.lng, 'g', 10);
  return signature;
}
