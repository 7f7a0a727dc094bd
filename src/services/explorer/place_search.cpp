/*
 * Builds the geocoder's query parameters and reads its answer into places sorted by distance from
 * a centre. resultsByDistance passes each element through GeoResult::fromJson, which gives a place
 * or nothing, so an unreadable element costs only itself. Sending the request is left to the
 * caller.
 */
#include "services/explorer/place_search.h"

#include <QDebug>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "services/explorer/measure_elevation_profile.h"
#include "utils/decimal_text.h"

namespace place_search {

namespace place_search_detail {

std::optional<double> decimal(const Json& value) {
  QString text;
  if (value.is_string()) {
    text = QString::fromStdString(value.get<std::string>());
  } else if (value.is_number()) {
    return value.get<double>();
  } else {
    return std::nullopt;
  }
  bool ok = false;
  const double number = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(number)) return std::nullopt;
  return number;
}

}  // namespace place_search_detail

std::optional<GeoResult> GeoResult::fromJson(const Json& json) {
  using place_search_detail::decimal;
  if (!json.is_object()) return std::nullopt;
  const auto lat = json.find("lat"), lon = json.find("lon"), name = json.find("display_name");
  if (lat == json.end() || lon == json.end() || name == json.end() || !name->is_string())
    return std::nullopt;
  const std::optional<double> latitude = decimal(*lat), longitude = decimal(*lon);
  if (!latitude || !longitude || !outside_bounds::isOnGlobe(*latitude, *longitude))
    return std::nullopt;
  const std::string& text = name->get_ref<const std::string&>();
  // Counted in bytes first: a text of more bytes than the bound's four per character is refused
  // before it is copied.
  if (text.size() > std::size_t(4 * outside_bounds::kLineLength)) return std::nullopt;
  QString displayName = QString::fromStdString(text);
  // QString counts UTF-16 units, so a character outside the basic plane, such as an emoji, uses
  // two of the allowed length.
  if (displayName.size() > outside_bounds::kLineLength) return std::nullopt;
  return GeoResult{std::move(displayName), *latitude, *longitude};
}

QList<std::pair<QString, QString>> searchQuery(const QString& text, geo::LatLng centre) {
  const double d = kViewboxHalfDegrees;
  // Longitude comes before latitude, the north-west corner before the south-east one: a centre at
  // latitude 50 and longitude 15 gives "14.4,50.6,15.6,49.4".
  const QString viewbox =
      shortestPlainDecimal(centre.lng - d) + u',' + shortestPlainDecimal(centre.lat + d) + u',' +
      shortestPlainDecimal(centre.lng + d) + u',' + shortestPlainDecimal(centre.lat - d);
  return {{QStringLiteral("q"), text},
          {QStringLiteral("format"), QStringLiteral("jsonv2")},
          {QStringLiteral("limit"), QString::number(kHitLimit)},
          {QStringLiteral("accept-language"), QStringLiteral("cs")},
          {QStringLiteral("viewbox"), viewbox},
          {QStringLiteral("bounded"), QStringLiteral("0")}};
}

QList<GeoResult> resultsByDistance(const Json& answer, geo::LatLng centre) {
  if (!answer.is_array()) throw std::runtime_error("the answer is not a list");
  QList<std::pair<double, GeoResult>> hits;
  int skipped = 0;
  for (const Json& element : answer) {
    // The search asked for this many: the service's further hits are not shown.
    if (hits.size() == kHitLimit) break;
    if (const std::optional<GeoResult> hit = GeoResult::fromJson(element)) {
      hits.append({measure_elevation::haversineMetres(centre, hit->point()), *hit});
    } else {
      ++skipped;
    }
  }
  if (skipped > 0)
    qWarning().noquote()
        << QStringLiteral("[Explorer] place search: %1 unreadable hit(s) skipped").arg(skipped);
  // Compares distances alone, and being stable it leaves equally distant hits in the service's
  // order.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  QList<GeoResult> results;
  for (const auto& hit : hits) results << hit.second;
  return results;
}

}  // namespace place_search
