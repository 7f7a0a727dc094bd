#pragma once
// Points of interest from the public Overpass services: the query for a box and a set of
// categories, the reading of the answer into markers, and the request that tries the four
// configured services in turn (config/map_tile_config.h, the overpass rows).
//
// The query asks for the nodes of each enabled category's selectors inside the box, the box
// written with each coordinate in its shortest exact decimal form (49.5, 15.0). Each service gets
// a new client without the token and 25 s for the whole request; a failure (transport, status,
// time-out, an answer that is no JSON object) is printed and the next service is tried. When every
// service failed, the last failure is passed on.
// The reading of the answer: poi_overpass_elements.h.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <stdexcept>

#include "config/map_tile_config.h"
#include "services/explorer/poi_overpass_elements.h"

struct PoiBox {
  double south = 0;
  double west = 0;
  double north = 0;
  double east = 0;
  bool operator==(const PoiBox&) const = default;
};

namespace poi_overpass {

// The node selectors of a category, in their fixed order (`node["amenity"="drinking_water"]`).
QStringList selectors(PoiCategory category);
// The visible box grown by 30 % of its height and width on each side.
PoiBox enlargedBox(GeoPoint southWest, GeoPoint northEast);
// "(south,west,north,east)".
QString boxText(const PoiBox& box);
// "[out:json][timeout:20];(" + selector + box + ";" for each selector of each category in order
// + ");out body;".
QString buildQuery(const QList<PoiCategory>& categories, const PoiBox& box);

struct Service {
  map_tile_config::OutsideService row;
  QString path;
};
// The four services in the order they are tried.
QList<Service> services();
// "orvik2_app (<download origin>)".
QByteArray userAgent();

}  // namespace poi_overpass

class PoiOverpassService {
 public:
  static constexpr std::chrono::milliseconds kAnswerDeadline{25000};

  // `print` takes the console lines (none: the log).
  explicit PoiOverpassService(std::function<void(const QString&)> print = {});

  // Tests shorten the 25 s and choose the services.
  void setAnswerDeadline(std::chrono::milliseconds deadline) { _deadline = deadline; }
  void setServices(QList<poi_overpass::Service> services) { _services = std::move(services); }

  // The first service's JSON object that answers `query`.
  QCoro::Task<Json> query(QString query);

 private:
  std::function<void(const QString&)> _print;
  std::chrono::milliseconds _deadline = kAnswerDeadline;
  QList<poi_overpass::Service> _services;
};
