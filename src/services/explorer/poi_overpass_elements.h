#pragma once
// The reading of a points-of-interest answer into markers, apart from the request so that it can be
// used (and fuzzed) without the HTTP client.
//
// Each element is read alone: one that is not an object, without numeric "lat", "lon" or "id", off
// the globe or with more tags than a point has (utils/outside_bounds.h) is skipped with a line in
// the log, and a tag that is not text or is longer than a line is left out of its point alone. At
// most outside_bounds::kPointsOfInterest markers are taken. Only an answer that is not an object,
// or whose "elements" is not a list, fails.

#include <QList>
#include <QString>
#include <stdexcept>

#include "models/explorer/poi_marker.h"
#include "utils/json.h"

// An answer that cannot be read, or no service to ask.
class PoiQueryError : public std::runtime_error {
 public:
  explicit PoiQueryError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

namespace poi_overpass {

// The markers of the answer's "elements" whose category is among `requested`; throws
// PoiQueryError on an answer that is not an object with a list of elements.
QList<PoiMarker> parseElements(const Json& reply, const QList<PoiCategory>& requested);

}  // namespace poi_overpass
