#pragma once
// The explorer map's distance measuring and the elevation profile of a measured line: the sums on
// the sphere, which of the measured points go to the public elevation service, and the profile
// built from its answer (distance from the start in metres, elevation in metres, as the trail
// charts draw it).
//
// A result without an elevation leaves its pair out of the profile, but the length of the segment
// ending at it still counts: the later points stay at their true distance from the start.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "game_logic/geo/web_mercator.h"
#include "models/explorer/explorer_trail_formatters.h"
#include "utils/json.h"

namespace http {
class HttpClient;
}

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
// A number in its shortest form that reads back the same, never with an exponent ("0.00001",
// not "1e-05"): the services read plain decimals only.
QString shortestDecimal(double value);
// "lat,lng|lat,lng…", each number as shortestDecimal writes it.
QString locationsText(const QList<geo::LatLng>& sampled);

// The profile of the service's "results" over the points that were sent. Throws
// std::runtime_error when the list holds more results than points were sent.
TrailProfile profileFromResults(const Json& results, const QList<geo::LatLng>& sampled);

// Asks the public elevation service ("/v1/srtm90m" of the elevation row) for a measured line. No
// request carries the user's token. Destroying the service cancels what is on the wire.
class ElevationService {
 public:
  ElevationService();
  ~ElevationService();

  // The whole request's limit (15 s; tests shorten it).
  void setAnswerDeadline(std::chrono::milliseconds deadline) { _deadline = deadline; }
  std::chrono::milliseconds answerDeadline() const { return _deadline; }

  // The profile of `points`; none when the answer holds no "results" list. Throws on a failure
  // (network, the deadline, an error status, an answer of another shape).
  QCoro::Task<std::optional<TrailProfile>> fetchProfile(QList<geo::LatLng> points);

 private:
  std::unique_ptr<http::HttpClient> _client;
  std::chrono::milliseconds _deadline{15000};
};

}  // namespace measure_elevation
