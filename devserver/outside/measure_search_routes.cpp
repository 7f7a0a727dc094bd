// The explorer map's elevation service, so that measuring works on a machine without the
// internet:
//
//   GET /v1/srtm90m?locations=<lat>,<lng>|<lat>,<lng>…                       elevations
//     -> {"results": [{"dataset": "srtm90m", "elevation", "location": {"lat", "lng"}}…],
//        "status": "OK"}: the elevation a smooth function of the position (hills of some hundred
//        metres), null at the one point without data (49.75, 15.75, a reservoir's middle);
//        400 {"error", "status": "INVALID_REQUEST"} for a location that does not read or more
//        than 101 of them

#include <QRegularExpression>
#include <QUrlQuery>
#include <cmath>

#include "devserver/dev_server.h"

namespace devserver {

namespace measure_search_routes_detail {

constexpr int kMaxLocations = 101;
constexpr double kNoDataLat = 49.75;
constexpr double kNoDataLng = 15.75;

double elevationAt(double lat, double lng) {
  const double hills = 180 * std::sin(lat * 37) * std::cos(lng * 23) + 60 * std::sin(lng * 91);
  return std::round((420 + hills) * 10) / 10;
}

QHttpServerResponse elevationAnswer(const DevRequest& request) {
  const QString locations =
      QUrlQuery(request.http.url()).queryItemValue(QStringLiteral("locations"), QUrl::FullyDecoded);
  const QStringList parts = locations.split(u'|', Qt::SkipEmptyParts);
  const auto invalid = [](const std::string& message) {
    return jsonResponse(Json{{"error", message}, {"status", "INVALID_REQUEST"}}, 400);
  };
  if (parts.isEmpty()) return invalid("No locations provided.");
  if (parts.size() > kMaxLocations) return invalid("Too many locations provided.");
  Json results = Json::array();
  for (const QString& part : parts) {
    const QStringList pair = part.split(u',');
    bool okLat = false, okLng = false;
    const double lat = pair.value(0).toDouble(&okLat);
    const double lng = pair.value(1).toDouble(&okLng);
    if (pair.size() != 2 || !okLat || !okLng || std::abs(lat) > 90 || std::abs(lng) > 180)
      return invalid("Unable to parse location '" + part.toStdString() + "'.");
    const bool noData = std::abs(lat - kNoDataLat) < 1e-9 && std::abs(lng - kNoDataLng) < 1e-9;
    results.push_back(Json{{"dataset", "srtm90m"},
                           {"elevation", noData ? Json(nullptr) : Json(elevationAt(lat, lng))},
                           {"location", Json{{"lat", lat}, {"lng", lng}}}});
  }
  return jsonResponse(Json{{"results", results}, {"status", "OK"}});
}

}  // namespace measure_search_routes_detail

void registerMeasureSearchRoutes(DevServer& server) {
  using namespace measure_search_routes_detail;
  server.addRoute(Method::Get, QRegularExpression(QStringLiteral("^/v1/srtm90m$")),
                  [](const DevRequest& r) { return elevationAnswer(r); });
}

}  // namespace devserver
