#include "services/explorer/measure_elevation.h"

namespace measure_elevation {

double haversineMetres(geo::LatLng a, geo::LatLng b) {
  return geo::sphereDistanceMetres(a.lat, a.lng, b.lat, b.lng, kEarthRadiusMetres);
}

double measureTotalMetres(const QList<geo::LatLng>& points) {
  double sum = 0;
  for (qsizetype i = 1; i < points.size(); ++i) sum += haversineMetres(points[i - 1], points[i]);
  return sum;
}

}  // namespace measure_elevation
