#pragma once
// The explorer map's place search over the public geocoder ("/search" of the geocoder row): the
// query around a centre, the hits it answers and their order by distance from that centre.

#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "game_logic/geo/web_mercator.h"
#include "utils/json.h"
#include "utils/outside_bounds.h"

namespace place_search {

// The half side of the box the service prefers hits in, in degrees.
inline constexpr double kViewboxHalfDegrees = 0.6;
inline constexpr int kHitLimit = outside_bounds::kPlaceHits;

struct GeoResult {
  QString displayName;
  double latitude = 0;
  double longitude = 0;
  geo::LatLng point() const { return {latitude, longitude}; }
  bool operator==(const GeoResult&) const = default;

  // One element of the answer: "lat" and "lon" (text or number) read as decimals and
  // "display_name"; none when any of them is missing or does not read, when the point is off the
  // globe or the name is longer than a line (outside_bounds::kLineLength).
  static std::optional<GeoResult> fromJson(const Json& json);
};

// The query of a search for `text` around `centre`.
QList<std::pair<QString, QString>> searchQuery(const QString& text, geo::LatLng centre);

// The hits of an answer, nearest to `centre` first: the first kHitLimit elements that give a hit,
// in the service's order, each element read alone (one that is not an object or gives no hit is
// skipped with a line in the log). Throws std::runtime_error when the answer is not a list.
QList<GeoResult> resultsByDistance(const Json& answer, geo::LatLng centre);

}  // namespace place_search
