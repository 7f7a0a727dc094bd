#pragma once
// The explorer map's distance measuring and the elevation profile of a measured line: the sums on
// the sphere, which of the measured points go to the public elevation service, and the profile
// built from its answer (distance from the start in metres, elevation in metres, as the trail
// charts draw it).
// The sums and the reading of the answer: measure_elevation_profile.h.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "services/explorer/measure_elevation_profile.h"

namespace http {
class HttpClient;
}

namespace measure_elevation {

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
