// The explorer map's readers of the public services' answers on any JSON: the place search's hits,
// the elevation profile of a measured line, the points of interest and the cadastre's identify
// answer with its parcel. Each either reads or fails with its own documented error; what reads is
// finite where it is drawn (a profile's distances and heights, a marker's position) and the
// profile's distance never runs backwards. Any other exception, a crash or a sanitizer report is
// a finding.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "services/explorer/measure_elevation_profile.h"
#include "services/explorer/place_search.h"
#include "services/explorer/poi_overpass_elements.h"
#include "services/explorer/sheets_cadastre.h"

namespace {

const QList<geo::LatLng>& sentPoints() {
  static const QList<geo::LatLng> points = [] {
    QList<geo::LatLng> out;
    for (int i = 0; i < measure_elevation::kMaxSampled; ++i) out.append({49.5 + i * 1e-3, 15.0});
    return out;
  }();
  return points;
}

void readProfile(const Json& json) {
  try {
    const TrailProfile profile = measure_elevation::profileFromResults(json, sentPoints());
    double last = 0;
    for (const ProfilePoint& point : profile) {
      if (!std::isfinite(point.x) || !std::isfinite(point.y) || point.x < last) std::abort();
      last = point.x;
    }
  } catch (const std::runtime_error&) {
  }
}

void readPlaces(const Json& json) {
  try {
    (void)place_search::resultsByDistance(json, {49.5, 15.0});
  } catch (const std::runtime_error&) {
  }
}

void readPoints(const Json& json) {
  try {
    for (const PoiMarker& marker : poi_overpass::parseElements(json, allPoiCategories())) {
      if (!std::isfinite(marker.point.lat) || !std::isfinite(marker.point.lng)) std::abort();
    }
  } catch (const PoiQueryError&) {
  }
}

void readCadastre(const Json& json) {
  const cadastre::IdentifyAnswer answer = cadastre::readIdentifyAnswer(json);
  if (answer.kind == cadastre::IdentifyAnswer::Kind::parcel) {
    const cadastre::ParcelFacts facts = cadastre::readParcel(answer.attributes);
    if (facts.identifier) (void)cadastre::viewerUrl(*facts.identifier);
  }
  (void)cadastre::readParcel(json);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Json json = Json::parse(data, data + size, nullptr, false);
  if (json.is_discarded()) return 0;
  readProfile(json);
  readPlaces(json);
  readPoints(json);
  readCadastre(json);
  return 0;
}
