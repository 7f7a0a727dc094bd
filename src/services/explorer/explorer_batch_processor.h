#pragma once
// A session recorded on the watch turned into what the server takes: one explored-cell row per new
// cell the accurate points reach (a recording yields no revisits) and one trail of every point.
// Nothing is stored on the device; the cells come back through the explorer's download.

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "game_logic/world_explorer_logic.h"
#include "utils/json.h"

struct ExplorerBatch {
  QList<Json> cells;
  std::optional<Json> trail;
  bool isEmpty() const { return cells.isEmpty() && !trail; }
};

class ExplorerBatchProcessor {
 public:
  using GeoToCell = std::function<QString(double lat, double lng)>;
  using CellCenter = std::function<GeoPoint(const QString& cell)>;
  using TravelMode = std::function<QString(double metresPerSecond)>;

  ExplorerBatchProcessor(double maxAccuracyMetres, GeoToCell geoToCell, CellCenter cellCenter,
                         TravelMode travelMode);
  // With the scoring limit of 60 m and the explorer's own grid.
  static ExplorerBatchProcessor standard();

  // Fails (RecordTypeError) for a point without a numeric "t", "lat" or "lng" or with a value of
  // another kind, and passes on the grid's errors: the whole recording or nothing.
  ExplorerBatch process(const Json& session) const;

  // Haversine on the sphere of 6,371 km.
  static double distanceMetres(double lat1, double lng1, double lat2, double lng2);

 private:
  double _maxAccuracy;
  GeoToCell _geoToCell;
  CellCenter _cellCenter;
  TravelMode _travelMode;
};
