#pragma once
// The reading of a points-of-interest answer into markers, apart from the request so that it can be
// used (and fuzzed) without the HTTP client.
//
// An element without numeric "lat", "lon" or "id", or with a tag value that is not text, fails the
// whole answer: a reply we cannot read whole is not shown in part.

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
// PoiQueryError on an element it cannot read.
QList<PoiMarker> parseElements(const Json& reply, const QList<PoiCategory>& requested);

}  // namespace poi_overpass
