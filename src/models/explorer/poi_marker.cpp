/*
 * Sorts a map node into one category by its tags, and turns categories and load results into text
 * names. One table pairs categories with names and feeds the full list and both name lookups, so a
 * name written out always reads back to the same category. The tag rules stand apart from that
 * table and run from top to bottom until one matches.
 */
#include "models/explorer/poi_marker.h"

namespace poi_marker_detail {

struct Named {
  PoiCategory category;
  const char* name;
};

// The row order is the order allPoiCategories returns. A category without a row here would be left
// out of that list, get an empty name and never be read back from text.
const Named kNames[] = {
    {PoiCategory::water, "water"},         {PoiCategory::peak, "peak"},
    {PoiCategory::viewpoint, "viewpoint"}, {PoiCategory::shelter, "shelter"},
    {PoiCategory::castle, "castle"},       {PoiCategory::medical, "medical"},
    {PoiCategory::rescue, "rescue"},       {PoiCategory::fuel, "fuel"},
};

// Keys and values are compared exactly and with case, so "Peak" does not match "peak". A missing
// key counts as no match.
bool tagIs(const QHash<QString, QString>& tags, const char* key,
           std::initializer_list<const char*> values) {
  const auto it = tags.constFind(QLatin1String(key));
  if (it == tags.constEnd()) return false;
  for (const char* value : values)
    if (*it == QLatin1String(value)) return true;
  return false;
}

}  // namespace poi_marker_detail

using namespace poi_marker_detail;

const QList<PoiCategory>& allPoiCategories() {
  // Built on the first call and kept for the program's run, so the returned reference stays valid.
  static const QList<PoiCategory> all = [] {
    QList<PoiCategory> list;
    for (const Named& named : kNames) list << named.category;
    return list;
  }();
  return all;
}

QString poiCategoryName(PoiCategory category) {
  for (const Named& named : kNames)
    if (named.category == category) return QLatin1String(named.name);
  return {};
}

std::optional<PoiCategory> poiCategoryFromName(const QString& name) {
  for (const Named& named : kNames)
    if (name == QLatin1String(named.name)) return named.category;
  return std::nullopt;
}

QList<PoiCategory> defaultPoiCategories() {
  return {PoiCategory::water, PoiCategory::shelter, PoiCategory::medical, PoiCategory::rescue};
}

// The order of the tests decides between several matches: natural=peak with historic=ruins gives
// peak, because that test comes before castle. Moving a test changes the category of such nodes.
std::optional<PoiCategory> PoiMarker::categoryFromTags(const QHash<QString, QString>& tags) {
  // A spring is water whatever its drinking tag: the query already leaves out the undrinkable.
  if (tagIs(tags, "amenity", {"drinking_water"}) || tagIs(tags, "natural", {"spring"}))
    return PoiCategory::water;
  if (tagIs(tags, "natural", {"peak"})) return PoiCategory::peak;
  if (tagIs(tags, "tourism", {"viewpoint"})) return PoiCategory::viewpoint;
  if (tagIs(tags, "tourism", {"shelter", "wilderness_hut"}) || tagIs(tags, "amenity", {"shelter"}))
    return PoiCategory::shelter;
  if (tagIs(tags, "historic", {"castle", "ruins", "fort"})) return PoiCategory::castle;
  if (tagIs(tags, "amenity", {"hospital", "clinic", "pharmacy", "doctors"}))
    return PoiCategory::medical;
  if (tagIs(tags, "amenity", {"fuel"})) return PoiCategory::fuel;
  if (tagIs(tags, "amenity", {"fire_station", "police"}) ||
      tagIs(tags, "emergency", {"ambulance_station", "mountain_rescue", "rescue_station"}))
    return PoiCategory::rescue;
  return std::nullopt;
}

QString poiLoadResultName(PoiLoadResult result) {
  // With no default branch, the compiler can warn when a new result has no case here.
  switch (result) {
    case PoiLoadResult::disabled:
      return QStringLiteral("disabled");
    case PoiLoadResult::skipped:
      return QStringLiteral("skipped");
    case PoiLoadResult::loaded:
      return QStringLiteral("loaded");
    case PoiLoadResult::empty:
      return QStringLiteral("empty");
    case PoiLoadResult::error:
      return QStringLiteral("error");
  }
  return {};
}
