#pragma once
// Points of interest of the explorer map: the eight categories a camp outing cares about and one
// node of the map's open data as the map shows it.
//
// A node's category comes from its tags alone (`PoiMarker::categoryFromTags`); the tests run in a
// fixed order and the first match wins, so a node tagged both shelter and viewpoint is a viewpoint.

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "game_logic/world_explorer_logic.h"

// In the order of the categories sheet; the preference stores the names.
enum class PoiCategory { water, peak, viewpoint, shelter, castle, medical, rescue, fuel };

const QList<PoiCategory>& allPoiCategories();
// "water", "peak", ...
QString poiCategoryName(PoiCategory category);
std::optional<PoiCategory> poiCategoryFromName(const QString& name);
// What a first start enables: water, shelter, medical and rescue.
QList<PoiCategory> defaultPoiCategories();

struct PoiMarker {
  GeoPoint point;
  PoiCategory category = PoiCategory::water;
  QString name;                // tag "name", empty when absent
  std::optional<QString> ele;  // tag "ele"
  qint64 id = 0;               // the node's id
  QHash<QString, QString> tags;

  static std::optional<PoiCategory> categoryFromTags(const QHash<QString, QString>& tags);
  bool operator==(const PoiMarker&) const = default;
};

// `disabled`: no category enabled; `skipped`: no load needed or one already running; `loaded`: at
// least one marker; `empty`: the load found nothing; `error`: every service failed.
enum class PoiLoadResult { disabled, skipped, loaded, empty, error };
QString poiLoadResultName(PoiLoadResult result);
