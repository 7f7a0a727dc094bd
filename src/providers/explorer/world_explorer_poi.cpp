// The state holder's points of interest: the enabled categories and their preference, the reload
// rule and the load itself.

#include <QPointer>

#include "providers/explorer/world_explorer_provider.h"
#include "utils/clock.h"
#include "utils/error_utils.h"

// With nothing stored the defaults apply. Of a name stored twice the first place counts. Nothing
// is notified here; `init` does so later through the lists it loads.
QCoro::Task<void> WorldExplorerProvider::loadPoiCategories() {
  QPointer<WorldExplorerProvider> self(this);
  const std::optional<QStringList> stored = co_await _settings->getPoiCategories();
  if (!self) co_return;
  if (!stored) {
    _poiCategories = defaultPoiCategories();
    co_return;
  }
  // A stored empty list means every category is off; names of no category are dropped.
  QList<PoiCategory> categories;
  for (const QString& name : *stored)
    if (const std::optional<PoiCategory> category = poiCategoryFromName(name))
      if (!categories.contains(*category)) categories << *category;
  _poiCategories = categories;
}

PoiOverpassService& WorldExplorerProvider::poiService() {
  // A request may outlive the holder; its lines then go nowhere.
  QPointer<WorldExplorerProvider> self(this);
  if (!_poiService)
    _poiService = std::make_unique<PoiOverpassService>([self](const QString& line) {
      if (self) self->print(line);
    });
  return *_poiService;
}

QCoro::Task<void> WorldExplorerProvider::setPoiCategoryEnabled(PoiCategory category, bool on) {
  QPointer<WorldExplorerProvider> self(this);
  if (on == _poiCategories.contains(category)) co_return;
  if (on) {
    _poiCategories << category;
  } else {
    _poiCategories.removeAll(category);
  }
  // The whole list is written each time, in the order the categories were enabled.
  QStringList names;
  for (PoiCategory enabled : _poiCategories) names << poiCategoryName(enabled);
  co_await _settings->setPoiCategories(names);
  if (!self) co_return;
  if (_poiCategories.isEmpty()) {
    // The next enabling loads anew, wherever the map is.
    _poiMarkers.clear();
    _poiLoadedCategories.clear();
    // Without a load time `poiNeedsLoad` says yes before it looks at the area, so the old area may
    // stay.
    _poiLoadedAt.reset();
  }
  notifyListeners();
}

// Reasons to load, cheapest first: nothing loaded yet, the load too old, a category enabled since,
// or a view that leaves the loaded box. A box up to latitude 50.2 serves a view up to 50.2, but
// not one up to 50.21.
bool WorldExplorerProvider::poiNeedsLoad(GeoPoint southWest, GeoPoint northEast) const {
  if (_poiCategories.isEmpty()) return false;
  if (!_poiLoadedAt || !_poiLoadedArea) return true;
  const QDateTime now = Clock::instance().now();
  if (_poiLoadedAt->msecsTo(now) >= qint64(kPoiFreshMinutes) * 60 * 1000) return true;
  for (PoiCategory category : _poiCategories)
    if (!_poiLoadedCategories.contains(category)) return true;
  const PoiBox& loaded = *_poiLoadedArea;
  const bool inside = southWest.lat >= loaded.south && southWest.lng >= loaded.west &&
                      northEast.lat <= loaded.north && northEast.lng <= loaded.east;
  return !inside;
}

QCoro::Task<PoiLoadResult> WorldExplorerProvider::loadPoi(GeoPoint southWest, GeoPoint northEast,
                                                          bool force) {
  QPointer<WorldExplorerProvider> self(this);
  if (_poiCategories.isEmpty()) {
    if (!_poiMarkers.isEmpty()) {
      _poiMarkers.clear();
      notifyListeners();
    }
    co_return PoiLoadResult::disabled;
  }
  if (!force && !poiNeedsLoad(southWest, northEast)) co_return PoiLoadResult::skipped;
  // `force` skips the question of need, not this one: two loads never run side by side.
  if (_poiLoading) co_return PoiLoadResult::skipped;
  const PoiBox box = poi_overpass::enlargedBox(southWest, northEast);
  // Copied before the wait: a category enabled meanwhile is then missing from
  // `_poiLoadedCategories`, and `poiNeedsLoad` asks for another load.
  const QList<PoiCategory> requested = _poiCategories;
  const QString query = poi_overpass::buildQuery(requested, box);
  _poiLoading = true;
  notifyListeners();
  QList<PoiMarker> markers;
  std::optional<QString> failure;
  try {
    const Json reply = co_await queryOverpass(query);
    markers = poi_overpass::parseElements(reply, requested);
  } catch (const std::exception& error) {
    failure = describeError(error);
  }
  if (!self) co_return PoiLoadResult::error;
  _poiLoading = false;
  // A failure leaves markers, area and time as they were, so the next call judges the need as
  // before.
  if (failure) {
    addLog(QStringLiteral("POI chyba: ") + *failure);
    notifyListeners();
    co_return PoiLoadResult::error;
  }
  _poiMarkers = markers;
  _poiLoadedArea = box;
  _poiLoadedCategories = requested;
  // Set for an empty answer too, so an area without points is not asked for again until the load
  // is too old.
  _poiLoadedAt = Clock::instance().now();
  notifyListeners();
  co_return markers.isEmpty() ? PoiLoadResult::empty : PoiLoadResult::loaded;
}

// The text is taken by value, as the task may still need it after the caller's own string is gone.
QCoro::Task<Json> WorldExplorerProvider::queryOverpass(QString query) {
  co_return co_await poiService().query(std::move(query));
}
