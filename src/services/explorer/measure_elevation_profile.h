#pragma once
// The measuring on the sphere and the reading of the elevation service's answer, apart from the
// request so that they can be used (and fuzzed) without the HTTP client.
//
// A result without an elevation leaves its pair out of the profile, but the length of the segment
// ending at it still counts: the later points stay at their true distance from the start.

#include <QList>
#include <QString>

#include "game_logic/geo/web_mercator.h"
#include "models/explorer/explorer_trail_formatters.h"
#include "utils/json.h"

namespace measure_elevation {

// The sphere the measuring uses (6 371 km).
inline constexpr double kEarthRadiusMetres = 6'371'000;
// The most points one request carries.
inline constexpr int kMaxSampled = 101;

double haversineMetres(geo::LatLng a, geo::LatLng b);
// The sum over consecutive points; 0 for fewer than two.
double measureTotalMetres(const QList<geo::LatLng>& points);

// The indices sent for `count` points: every ceil(count / 100)-th from 0, and the last point
// always.
QList<int> sampledIndices(int count);
// "lat,lng|lat,lng…", each number as shortestPlainDecimal writes it.
QString locationsText(const QList<geo::LatLng>& sampled);

// The profile of the service's "results" over the points that were sent. Throws
// std::runtime_error when the list holds more results than points were sent.
TrailProfile profileFromResults(const Json& results, const QList<geo::LatLng>& sampled);

}  // namespace measure_elevation
