/*
 * Fetches the elevations along a line and turns them into a profile. fetchProfile thins the
 * points, sends them in one query and gives profileFromResults that same thinned list, because
 * results are matched to points by position.
 */
#include "services/explorer/measure_elevation.h"

#include <stdexcept>

#include "config/map_tile_config.h"
#include "platform/http/http_client.h"

namespace measure_elevation {

ElevationService::ElevationService()
    : _client(std::make_unique<http::HttpClient>(http::ClientOptions{})) {}

// Defined here, where HttpClient is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
ElevationService::~ElevationService() = default;

QCoro::Task<std::optional<TrailProfile>> ElevationService::fetchProfile(QList<geo::LatLng> points) {
  QList<geo::LatLng> sampled;
  for (int index : sampledIndices(int(points.size()))) sampled << points[index];
  http::RequestOptions request;
  request.path = map_tile_config::baseFor(map_tile_config::OutsideService::elevation) +
                 QStringLiteral("/v1/srtm90m");
  request.query = {{QStringLiteral("locations"), locationsText(sampled)}};
  request.answerDeadline = _deadline;
  const http::HttpResponse response = co_await _client->send(request);
  if (!response.data.is_object()) throw std::runtime_error("the answer is not an object");
  const auto results = response.data.find("results");
  if (results == response.data.end() || !results->is_array()) co_return std::nullopt;
  co_return profileFromResults(*results, sampled);
}

}  // namespace measure_elevation
