#pragma once
// The stand-in server's four Overpass services (devserver/outside/poi_routes.cpp), for the tests of
// the points of interest: their paths, the requests they got, and a failure of every one.

#include <QString>
#include <QUrlQuery>

#include "devserver/dev_server.h"

namespace testing_support {

// "/overpass-<row>/api/interpreter", the fourth at "/osm/tools/overpass/api/interpreter".
inline QString poiServicePath(int row) {
  return QStringLiteral("/overpass-%1").arg(row) +
         (row == 4 ? QStringLiteral("/osm/tools/overpass/api/interpreter")
                   : QStringLiteral("/api/interpreter"));
}

inline QList<devserver::RecordedRequest> poiRequests(const devserver::DevServer& server) {
  QList<devserver::RecordedRequest> out;
  for (const auto& request : server.requests())
    if (request.path.startsWith(u"/overpass-")) out << request;
  return out;
}

// The query a request sent as its "data".
inline QString poiQueryOf(const devserver::RecordedRequest& request) {
  return QUrlQuery(request.query).queryItemValue(QStringLiteral("data"), QUrl::FullyDecoded);
}

// The next request to each of the four answers `status`.
inline void failEveryPoiService(devserver::DevServer& server, int status = 503) {
  for (int row = 1; row <= 4; ++row)
    server.scriptNext(devserver::Method::Get, poiServicePath(row), {status, R"({"error":"busy"})"});
}

}  // namespace testing_support
