/*
 * Writes Overpass queries and runs them against a list of mirrors, one at a time. In the free
 * functions, selectors and boxText supply the pieces that buildQuery joins, while services and
 * userAgent supply the class with its targets and its header. PoiOverpassService::query accepts a
 * finished query text and returns the raw JSON object of the first mirror that gives one; it
 * neither builds the query nor interprets the elements.
 */
#include "services/explorer/poi_overpass.h"

#include <QDebug>
#include <cmath>
#include <memory>

#include "config/api_config.h"
#include "platform/http/http_client.h"
#include "utils/decimal_text.h"
#include "utils/error_utils.h"

namespace poi_overpass {

QStringList selectors(PoiCategory category) {
  // There is no default branch, so a compiler can warn when a new category has no case. A value
  // outside the enumerators falls through to the empty list, which adds nothing to a query.
  switch (category) {
    case PoiCategory::water:
      // In Overpass "!=" also matches nodes that lack the key, so a spring with no drinking_water
      // tag is kept and just those tagged "no" drop out.
      return {QStringLiteral(R"(node["amenity"="drinking_water"])"),
              QStringLiteral(R"(node["natural"="spring"]["drinking_water"!="no"])")};
    case PoiCategory::peak:
      return {QStringLiteral(R"(node["natural"="peak"])")};
    case PoiCategory::viewpoint:
      return {QStringLiteral(R"(node["tourism"="viewpoint"])")};
    case PoiCategory::shelter:
      return {QStringLiteral(R"(node["tourism"="shelter"])"),
              QStringLiteral(R"(node["amenity"="shelter"])"),
              QStringLiteral(R"(node["tourism"="wilderness_hut"])")};
    case PoiCategory::castle:
      return {QStringLiteral(R"(node["historic"="castle"])"),
              QStringLiteral(R"(node["historic"="ruins"])"),
              QStringLiteral(R"(node["historic"="fort"])")};
    case PoiCategory::medical:
      return {QStringLiteral(R"(node["amenity"="hospital"])"),
              QStringLiteral(R"(node["amenity"="clinic"])"),
              QStringLiteral(R"(node["amenity"="pharmacy"])"),
              QStringLiteral(R"(node["amenity"="doctors"])")};
    case PoiCategory::rescue:
      return {QStringLiteral(R"(node["amenity"="fire_station"])"),
              QStringLiteral(R"(node["amenity"="police"])"),
              QStringLiteral(R"(node["emergency"="ambulance_station"])"),
              QStringLiteral(R"(node["emergency"="mountain_rescue"])"),
              QStringLiteral(R"(node["emergency"="rescue_station"])")};
    case PoiCategory::fuel:
      return {QStringLiteral(R"(node["amenity"="fuel"])")};
  }
  return {};
}

PoiBox enlargedBox(GeoPoint southWest, GeoPoint northEast) {
  // Latitudes 49 to 50 give a margin of 0.3 and a box from 48.7 to 50.3, 1.6 times as tall. The
  // corners must come in the order south-west, north-east: swapped, the margins turn negative.
  const double dLat = (northEast.lat - southWest.lat) * 0.3;
  const double dLng = (northEast.lng - southWest.lng) * 0.3;
  return {southWest.lat - dLat, southWest.lng - dLng, northEast.lat + dLat, northEast.lng + dLng};
}

QString boxText(const PoiBox& box) {
  // A whole degree keeps its ".0", as the query language writes a coordinate.
  const auto decimal = [](double value) {
    return shortestPlainDecimal(value, WholeNumber::withPoint);
  };
  return u'(' + decimal(box.south) + u',' + decimal(box.west) + u',' + decimal(box.north) + u',' +
         decimal(box.east) + u')';
}

QString buildQuery(const QList<PoiCategory>& categories, const PoiBox& box) {
  const QString where = boxText(box);
  QString parts;
  for (PoiCategory category : categories)
    for (const QString& selector : selectors(category)) parts += selector + where + u';';
  // The round brackets form a union, so a node matching several selectors comes back once. Peaks
  // alone give [out:json][timeout:20];(node["natural"="peak"](48.7,14.7,50.3,16.3););out body;
  // with the box repeated after each selector. The server's own limit of 20 s lies below the
  // default 25 s deadline here, which leaves time for its reply to arrive.
  return QStringLiteral("[out:json][timeout:20];(") + parts + QStringLiteral(");out body;");
}

QList<Service> services() {
  using map_tile_config::OutsideService;
  return {{OutsideService::overpass, QStringLiteral("/api/interpreter")},
          {OutsideService::overpassSecond, QStringLiteral("/api/interpreter")},
          {OutsideService::overpassThird, QStringLiteral("/api/interpreter")},
          {OutsideService::overpassFourth, QStringLiteral("/osm/tools/overpass/api/interpreter")}};
}

QByteArray userAgent() {
  return (QStringLiteral("orvik2_app (") + ApiConfig::fixedHosts().downloadOrigin + u')').toUtf8();
}

}  // namespace poi_overpass

PoiOverpassService::PoiOverpassService(std::function<void(const QString&)> print)
    : _print(std::move(print)), _services(poi_overpass::services()) {
  if (!_print) _print = [](const QString& line) { qInfo().noquote() << line; };
}

QCoro::Task<Json> PoiOverpassService::query(QString query) {
  // Copies: the service may go while a request waits.
  const auto print = _print;
  // Each mirror gets this time anew: with four mirrors and 25 s, a call can take about 100 s
  // before it fails.
  const std::chrono::milliseconds deadline = _deadline;
  const QList<poi_overpass::Service> services = _services;
  std::exception_ptr last;
  for (const poi_overpass::Service& service : services) {
    const QString address = map_tile_config::baseFor(service.row) + service.path;
    http::ClientOptions options;
    options.connectTimeout = deadline;
    options.receiveTimeout = deadline;
    options.answerDeadline = deadline;
    options.headers.set("User-Agent", poi_overpass::userAgent());
    auto client = std::make_unique<http::HttpClient>(options);
    http::RequestOptions request;
    request.path = address;
    // The text is copied, not moved, because the next mirror needs it again if this one fails.
    request.query = {{QStringLiteral("data"), query}};
    request.answerDeadline = deadline;
    try {
      http::HttpResponse response = co_await client->send(std::move(request));
      // Thrown inside the try on purpose: the handler below treats an answer of the wrong shape
      // like a failed connection and the loop goes on to the next mirror.
      if (!response.data.is_object())
        throw PoiQueryError(QStringLiteral("odpověď není objekt JSON"));
      co_return std::move(response.data);
    } catch (const std::exception& error) {
      // Overwritten by each failure, so the caller sees the last mirror's error; the earlier ones
      // appear only in the printed lines.
      last = std::current_exception();
      print(QStringLiteral("[POI] mirror selhal (") + address + QStringLiteral("): ") +
            describeError(error));
    }
  }
  // Unset only when the list of services is empty, since each mirror either returns its answer or
  // leaves an exception. The throw after it covers that case.
  if (last) std::rethrow_exception(last);
  throw PoiQueryError(QStringLiteral("Overpass: žádný dostupný server"));
}
