/*
 * Turns a parsed Overpass reply into map markers in a single pass over its elements. The small
 * readers throw PoiQueryError for a field they cannot use, and the loop in parseElements catches
 * it per element, so a throw inside the loop costs one marker while a throw before it fails the
 * call. Tags are read first because they decide the category, and an element of an unwanted
 * category is dropped before its position and id are looked at. Skipped elements and left-out tags
 * are gathered along the way and logged once after the loop.
 */
#include "services/explorer/poi_overpass_elements.h"

#include <QDebug>
#include <QHash>
#include <QStringList>
#include <cmath>
#include <cstdint>

#include "utils/outside_bounds.h"

namespace poi_overpass_detail {

// The caller must have checked that the value is a string: for another kind the JSON library
// throws its own exception, which the catch in parseElements does not take.
QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

double coordinate(const Json& element, const char* key) {
  const auto it = element.find(key);
  // Text is not converted, so "49.5" in quotes fails just as a missing key does.
  if (it == element.end() || !it->is_number())
    throw PoiQueryError(QStringLiteral("element bez číselného \"%1\"").arg(QLatin1String(key)));
  const double value = it->get<double>();
  if (!std::isfinite(value))
    throw PoiQueryError(QStringLiteral("element s neplatným \"%1\"").arg(QLatin1String(key)));
  return value;
}

qint64 nodeId(const Json& element) {
  const auto it = element.find("id");
  if (it != element.end() && it->is_number_integer()) {
    // Above INT64_MAX the conversion to qint64 would wrap to a negative id, so such a value is
    // refused first.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
      throw PoiQueryError(QStringLiteral("element s příliš velkým \"id\""));
    return it->get<qint64>();
  }
  if (it != element.end() && it->is_number_float()) {
    // An id written as a float loses its fraction, so 1234.0 gives 1234. The bound 9.2e18 lies
    // just under 2^63 (about 9.223e18), which keeps the cast to qint64 defined.
    const double value = std::trunc(it->get<double>());
    if (std::isfinite(value) && std::abs(value) < 9.2e18) return qint64(value);
  }
  throw PoiQueryError(QStringLiteral("element bez číselného \"id\""));
}

}  // namespace poi_overpass_detail

namespace poi_overpass {

using namespace poi_overpass_detail;

QList<PoiMarker> parseElements(const Json& reply, const QList<PoiCategory>& requested) {
  QList<PoiMarker> markers;
  if (!reply.is_object()) throw PoiQueryError(QStringLiteral("odpověď není objekt JSON"));
  const auto elements = reply.find("elements");
  // A missing or null list counts as an empty answer, not as an error.
  if (elements == reply.end() || elements->is_null()) return markers;
  if (!elements->is_array()) throw PoiQueryError(QStringLiteral("\"elements\" není seznam"));
  QStringList skipped;
  int tagsLeftOut = 0;
  for (const Json& element : *elements) {
    // The limit counts markers taken, not elements read, so filtered and skipped elements do not
    // use it up. As the test stands at the top of the loop, the warning appears when at least one
    // further element was waiting.
    if (markers.size() == outside_bounds::kPointsOfInterest) {
      qWarning().noquote() << QStringLiteral("[POI] %1 elementů, vzato prvních %2")
                                  .arg(elements->size())
                                  .arg(outside_bounds::kPointsOfInterest);
      break;
    }
    try {
      if (!element.is_object()) throw PoiQueryError(QStringLiteral("element není objekt"));
      QHash<QString, QString> tags;
      const auto tagsAt = element.find("tags");
      if (tagsAt != element.end() && !tagsAt->is_null()) {
        if (!tagsAt->is_object()) throw PoiQueryError(QStringLiteral("\"tags\" nejsou objekt"));
        // Too many tags cost the whole element, and the test comes before the tags are copied.
        if (tagsAt->size() > std::size_t(outside_bounds::kPoiTags))
          throw PoiQueryError(QStringLiteral("element s %1 značkami").arg(tagsAt->size()));
        for (auto it = tagsAt->begin(); it != tagsAt->end(); ++it) {
          // A tag that is not text or longer than a line is left out alone: the point and its
          // other tags still read.
          if (!it.value().is_string() ||
              it.key().size() > std::size_t(outside_bounds::kLineLength) ||
              it.value().get_ref<const std::string&>().size() >
                  std::size_t(4 * outside_bounds::kLineLength)) {
            ++tagsLeftOut;
            continue;
          }
          // The test above measured UTF-8 bytes, with room for four per character, to turn away
          // huge values before converting them. The exact limit is applied here to the converted
          // text, in UTF-16 units.
          const QString value = text(it.value());
          if (value.size() > outside_bounds::kLineLength) {
            ++tagsLeftOut;
            continue;
          }
          tags.insert(QString::fromStdString(it.key()), value);
        }
      }
      const std::optional<PoiCategory> category = PoiMarker::categoryFromTags(tags);
      // An element of another category leaves quietly here, so a bad position or id in it is not
      // counted as skipped.
      if (!category || !requested.contains(*category)) continue;
      PoiMarker marker;
      marker.point = {coordinate(element, "lat"), coordinate(element, "lon")};
      if (!outside_bounds::isOnGlobe(marker.point.lat, marker.point.lng))
        throw PoiQueryError(QStringLiteral("element mimo zeměkouli"));
      marker.category = *category;
      marker.name = tags.value(QStringLiteral("name"));
      // Without the tag the marker keeps its default elevation, which differs from a tag that is
      // present but empty.
      if (tags.contains(QStringLiteral("ele"))) marker.ele = tags.value(QStringLiteral("ele"));
      marker.id = nodeId(element);
      marker.tags = tags;
      // Appending comes last, so a throw from the position or id leaves no half-filled marker in
      // the list.
      markers << marker;
    } catch (const PoiQueryError& error) {
      // One element that does not read is left out alone; the others are shown.
      skipped << QString::fromUtf8(error.what());
    }
  }
  if (!skipped.isEmpty()) {
    // The log gives the number of skipped elements but the reason of the first one alone, which
    // keeps it to one line.
    qWarning().noquote() << QStringLiteral("[POI] přeskočeno %1 vadných elementů (%2)")
                                .arg(skipped.size())
                                .arg(skipped.first());
  }
  if (tagsLeftOut > 0)
    qWarning().noquote() << QStringLiteral("[POI] vynecháno %1 vadných značek").arg(tagsLeftOut);
  return markers;
}

}  // namespace poi_overpass
