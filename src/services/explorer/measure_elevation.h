#pragma once
// The explorer map's distance measuring: the sums on the sphere the measuring uses.

#include <QList>

#include "game_logic/geo/web_mercator.h"

namespace measure_elevation {

// The sphere the measuring uses (6 371 km).
inline constexpr double kEarthRadiusMetres = 6'371'000;

double haversineMetres(geo::LatLng a, geo::LatLng b);
// The sum over consecutive points; 0 for fewer than two.
double measureTotalMetres(const QList<geo::LatLng>& points);

}  // namespace measure_elevation
