// The explorer map's elevation and place search services, so that measuring and searching work
// on a machine without the internet:
//
//   GET /v1/srtm90m?locations=<lat>,<lng>|<lat>,<lng>…                       elevations
//     -> {"results": [{"dataset": "srtm90m", "elevation", "location": {"lat", "lng"}}…],
//        "status": "OK"}: the elevation a smooth function of the position (hills of some hundred
//        metres), null at the one point without data (49.75, 15.75, a reservoir's middle);
//        400 {"error", "status": "INVALID_REQUEST"} for a location that does not read or more
//        than 101 of them
//   GET /search?q=<text>&format=jsonv2&limit=<n>&…                            place search
//     -> a list of at most `limit` (8 without one) demo places whose name holds the text
//        (letter case and accents aside), each {"place_id", "lat", "lon" (texts), "display_name",
//        "category", "type"}; [] when none does; 500 for a text holding "chyba"

#include <QRegularExpression>
#include <QUrlQuery>
#include <cmath>

#include "devserver/dev_server.h"

namespace devserver {

namespace measure_search_routes_detail {

constexpr int kMaxLocations = 101;
constexpr double kNoDataLat = 49.75;
constexpr double kNoDataLng = 15.75;

struct Place {
  const char* name;
  double lat, lng;
};

const Place kPlaces[] = {
    {"Brno, okres Brno-město, Jihomoravský kraj, Česko", 49.1951, 16.6068},
    {"Bruntál, okres Bruntál, Moravskoslezský kraj, Česko", 49.9884, 17.4647},
    {"Brandýs nad Labem-Stará Boleslav, okres Praha-východ, Středočeský kraj, Česko", 50.1871,
     14.6633},
    {"Broumov, okres Náchod, Královéhradecký kraj, Česko", 50.5857, 16.3319},
    {"Bystřice pod Hostýnem, okres Kroměříž, Zlínský kraj, Česko", 49.3992, 17.6740},
    {"Rajnochovice, okres Kroměříž, Zlínský kraj, Česko", 49.3394, 17.9967},
    {"Rajnochovice, kostel svatého Josefa, Rajnochovice, Zlínský kraj, Česko", 49.3411, 17.9945},
    {"Kroměříž, okres Kroměříž, Zlínský kraj, Česko", 49.2978, 17.3931},
    {"Praha, Hlavní město Praha, Česko", 50.0875, 14.4213},
    {"Světlá nad Sázavou, okres Havlíčkův Brod, Kraj Vysočina, Česko", 49.6680, 15.4040},
    {"Hostýn, Chvalčov, okres Kroměříž, Zlínský kraj, Česko", 49.3797, 17.7047},
};

double elevationAt(double lat, double lng) {
  const double hills = 180 * std::sin(lat * 37) * std::cos(lng * 23) + 60 * std::sin(lng * 91);
  return std::round((420 + hills) * 10) / 10;
}

QString folded(const QString& text) {
  QString out;
  for (const QChar c : text.normalized(QString::NormalizationForm_D))
    if (c.category() != QChar::Mark_NonSpacing) out += c.toLower();
  return out;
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

QHttpServerResponse searchAnswer(const DevRequest& request) {
  const QUrlQuery query(request.http.url());
  const QString text = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
  if (folded(text).contains(QStringLiteral("chyba")))
    return errorResponse(500, QStringLiteral("search failed"));
  bool okLimit = false;
  int limit = query.queryItemValue(QStringLiteral("limit")).toInt(&okLimit);
  if (!okLimit || limit <= 0) limit = 8;
  Json hits = Json::array();
  const QString wanted = folded(text);
  for (const Place& place : kPlaces) {
    if (int(hits.size()) >= limit) break;
    const QString name = QString::fromUtf8(place.name);
    if (wanted.isEmpty() || !folded(name).contains(wanted)) continue;
    hits.push_back(Json{{"place_id", 2000 + (&place - kPlaces)},
                        {"lat", QString::number(place.lat, 'f', 7).toStdString()},
                        {"lon", QString::number(place.lng, 'f', 7).toStdString()},
                        {"display_name", place.name},
                        {"category", "place"},
                        {"type", "town"}});
  }
  return jsonResponse(hits);
}

}  // namespace measure_search_routes_detail

void registerMeasureSearchRoutes(DevServer& server) {
  using namespace measure_search_routes_detail;
  server.addRoute(Method::Get, QRegularExpression(QStringLiteral("^/v1/srtm90m$")),
                  [](const DevRequest& r) { return elevationAnswer(r); });
  server.addRoute(Method::Get, QRegularExpression(QStringLiteral("^/search$")),
                  [](const DevRequest& r) { return searchAnswer(r); });
}

}  // namespace devserver
