/*
 * Holds the stateless arithmetic on both sides of the elevation request: distances, the choice and
 * text of the points sent, and the pairing of results with points by index.
 */
#include "services/explorer/measure_elevation_profile.h"

#include <QStringList>
#include <cmath>
#include <stdexcept>

#include "utils/decimal_text.h"

namespace measure_elevation {

double haversineMetres(geo::LatLng a, geo::LatLng b) {
  return geo::sphereDistanceMetres(a.lat, a.lng, b.lat, b.lng, kEarthRadiusMetres);
}

double measureTotalMetres(const QList<geo::LatLng>& points) {
  double sum = 0;
  for (qsizetype i = 1; i < points.size(); ++i) sum += haversineMetres(points[i - 1], points[i]);
  return sum;
}

QList<int> sampledIndices(int count) {
  QList<int> indices;
  if (count <= 0) return indices;
  // A ceiling division by 100. For 200 points the step is 299 / 100 = 2: the loop takes the 100
  // even indices up to 198, and the last point, 199, fills the 101st and final place.
  const int step = (count + kMaxSampled - 2) / (kMaxSampled - 1);
  for (int i = 0; i < count; i += step) indices << i;
  if ((count - 1) % step != 0) indices << count - 1;
  return indices;
}

QString locationsText(const QList<geo::LatLng>& sampled) {
  QStringList parts;
  parts.reserve(sampled.size());
  for (const geo::LatLng& point : sampled)
    parts << shortestPlainDecimal(point.lat) + u',' + shortestPlainDecimal(point.lng);
  return parts.join(u'|');
}

TrailProfile profileFromResults(const Json& results, const QList<geo::LatLng>& sampled) {
  if (!results.is_array()) throw std::runtime_error("results is not a list");
  // A longer list would index past the end of `sampled`. A shorter one is accepted and ends the
  // profile early.
  if (results.size() > size_t(sampled.size()))
    throw std::runtime_error("more results than locations sent");
  TrailProfile profile;
  // Measured along the thinned points, so a winding line can come out shorter here than
  // measureTotalMetres gives for all its points.
  double distance = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    // Every segment advances the distance, whether or not its end has an elevation.
    if (i > 0) distance += haversineMetres(sampled[qsizetype(i) - 1], sampled[qsizetype(i)]);
    const Json& result = results[i];
    if (!result.is_object()) continue;
    const auto elevation = result.find("elevation");
    if (elevation == result.end() || !elevation->is_number()) continue;
    const double metres = elevation->get<double>();
    if (!std::isfinite(metres)) continue;
    profile.append({distance, metres});
  }
  return profile;
}

}  // namespace measure_elevation
