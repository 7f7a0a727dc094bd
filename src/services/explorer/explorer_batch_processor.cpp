/*
 * Turns one recording into rows for explored cells and a trail. process reads every point first,
 * sorts them by time and then walks them once, filling both results. The two differ in what they
 * take: the trail gets each point, while a cell row needs an accurate point in a cell not yet met
 * in this recording. No state outlives a call, so a cell counts as new for each recording afresh.
 */
#include "services/explorer/explorer_batch_processor.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "game_logic/geo/web_mercator.h"
#include "models/record_fields.h"

namespace explorer_batch_processor_detail {

constexpr const char* kRecord = "watch explorer point";
constexpr double kEarthRadiusMetres = 6'371'000;

struct Point {
  qint64 t = 0;
  double lat = 0;
  double lng = 0;
  std::optional<double> alt, acc, spd, hdg;
  std::optional<qint64> steps, hr;
};

Point pointOf(const Json& json) {
  record_json::requireObject(json, kRecord);
  Point p;
  p.t = record_json::requiredNumberAsInt(json, "t", kRecord);
  p.lat = record_json::requiredNumberAsDouble(json, "lat", kRecord);
  p.lng = record_json::requiredNumberAsDouble(json, "lng", kRecord);
  p.alt = record_json::optionalNumberAsDouble(json, "alt", kRecord);
  p.acc = record_json::optionalNumberAsDouble(json, "acc", kRecord);
  p.spd = record_json::optionalNumberAsDouble(json, "spd", kRecord);
  p.hdg = record_json::optionalNumberAsDouble(json, "hdg", kRecord);
  p.steps = record_json::optionalNumberAsInt(json, "steps", kRecord);
  p.hr = record_json::optionalNumberAsInt(json, "hr", kRecord);
  return p;
}

QString isoUtc(qint64 epochMs) {
  return QDateTime::fromMSecsSinceEpoch(epochMs, Qt::UTC).toString(Qt::ISODateWithMs);
}

// `scale` is the power of ten to keep: 1e6 leaves six decimals, so 50.12345678 becomes 50.123457,
// and 10 leaves one.
double rounded(double value, double scale) { return std::round(value * scale) / scale; }

Json pointRow(const Point& p) {
  Json row = Json::object();
  row["lat"] = rounded(p.lat, 1e6);
  row["lng"] = rounded(p.lng, 1e6);
  row["t"] = p.t;
  // Values a watch sensor cannot mean (a glitch) are left out rather than sent.
  if (p.alt && *p.alt >= -500 && *p.alt <= 10000) row["alt"] = rounded(*p.alt, 10);
  if (p.acc && *p.acc >= 0 && *p.acc < 10000) row["acc"] = rounded(*p.acc, 10);
  if (p.hdg && *p.hdg >= 0 && *p.hdg <= 360) row["hdg"] = static_cast<qint64>(std::round(*p.hdg));
  if (p.spd && *p.spd >= 0 && *p.spd < 150) row["spd"] = rounded(*p.spd, 10);
  if (p.hr) row["hr"] = *p.hr;
  return row;
}

// The recording's "id" as decimal text, or none.
std::optional<QString> idText(const Json& session) {
  const Json* id = record_json::member(session, "id");
  if (id == nullptr) return std::nullopt;
  // A whole number stored as a float goes through an integer, so 42.0 gives "42" without a
  // fraction or an exponent.
  if (id->is_number_float()) {
    const double value = id->get<double>();
    if (std::isfinite(value) && value == std::trunc(value)) {
      return QString::number(static_cast<qint64>(value));
    }
  }
  return record_json::textForm(*id);
}

qint64 timeOr(const Json& session, const char* key, qint64 fallback) {
  return record_json::optionalNumberAsInt(session, key, "watch explorer recording")
      .value_or(fallback);
}

}  // namespace explorer_batch_processor_detail

ExplorerBatchProcessor::ExplorerBatchProcessor(double maxAccuracyMetres, GeoToCell geoToCell,
                                               CellCenter cellCenter, TravelMode travelMode)
    : _maxAccuracy(maxAccuracyMetres),
      _geoToCell(std::move(geoToCell)),
      _cellCenter(std::move(cellCenter)),
      _travelMode(std::move(travelMode)) {}

ExplorerBatchProcessor ExplorerBatchProcessor::standard() {
  return ExplorerBatchProcessor(60, &WorldExplorerLogic::geoToH3, &WorldExplorerLogic::h3Center,
                                &WorldExplorerLogic::speedToTravelMode);
}

double ExplorerBatchProcessor::distanceMetres(double lat1, double lng1, double lat2, double lng2) {
  return geo::sphereDistanceMetres(lat1, lng1, lat2, lng2,
                                   explorer_batch_processor_detail::kEarthRadiusMetres);
}

ExplorerBatch ExplorerBatchProcessor::process(const Json& session) const {
  namespace d = explorer_batch_processor_detail;
  record_json::requireObject(session, "watch explorer recording");
  QList<d::Point> points;
  if (const Json* list = record_json::member(session, "points")) {
    if (!list->is_array()) throw RecordTypeError("watch explorer recording: \"points\" is no list");
    for (const Json& json : *list) points << d::pointOf(json);
  }
  // Speeds, step differences and the trail's default start and end all rely on time order. Points
  // of equal time keep their recorded order.
  std::stable_sort(points.begin(), points.end(),
                   [](const d::Point& a, const d::Point& b) { return a.t < b.t; });

  ExplorerBatch batch;
  Json trailPoints = Json::array();
  QSet<QString> emitted;
  // The step counter at the last new cell that had one, not at the last point.
  std::optional<qint64> counterAtLastCell;
  const d::Point* previous = nullptr;
  for (const d::Point& p : points) {
    // Added before the accuracy check, so the trail keeps the points that the cells skip.
    trailPoints.push_back(d::pointRow(p));
    const d::Point* before = previous;
    // Moved on before any `continue`, so speed is measured from the point directly before, even
    // one that was skipped. The pointer refers into `points`, which must not change during the
    // loop.
    previous = &p;
    // A point without an accuracy passes, as does one exactly at the limit.
    if (p.acc && *p.acc > _maxAccuracy) continue;

    double speed = 0;
    if (p.spd) {
      speed = *p.spd;
    } else if (before != nullptr && p.t - before->t > 0) {
      // Times are in milliseconds: 30 m in 10000 ms gives 3 m/s. Without an earlier point, or with
      // one of the same time, the speed stays 0, which also avoids a division by zero.
      speed = distanceMetres(before->lat, before->lng, p.lat, p.lng) / ((p.t - before->t) / 1000.0);
    }
    const QString cell = _geoToCell(p.lat, p.lng);
    // Leaves the step counter alone, so steps walked in a known cell count towards the next new
    // one.
    if (emitted.contains(cell)) continue;
    emitted.insert(cell);

    const GeoPoint centre = _cellCenter(cell);
    Json row = Json::object();
    row["h3Index"] = cell.toStdString();
    row["exploredAt"] = d::isoUtc(p.t).toStdString();
    row["travelMode"] = _travelMode(speed).toStdString();
    if (p.steps) {
      // Counters of 100 and then 250 at two new cells give 100 and 150 steps. If the counter then
      // falls to 40, the difference is -210: the row gets no steps, and counting goes on from 40.
      const qint64 steps = *p.steps - counterAtLastCell.value_or(0);
      if (steps >= 1) row["steps"] = steps;
      counterAtLastCell = *p.steps;
    }
    // The row carries the centre of the cell, not the measured position.
    row["lat"] = centre.lat;
    row["lng"] = centre.lng;
    batch.cells << std::move(row);
  }

  // A single point makes no trail, though it can still give a cell.
  if (points.size() >= 2) {
    Json trail = Json::object();
    // Without an id, the first point's time in milliseconds stands in, so the same recording gets
    // the same id each time it is processed.
    trail["id"] = d::idText(session).value_or(QString::number(points.first().t)).toStdString();
    trail["startedAt"] = d::isoUtc(d::timeOr(session, "startedAt", points.first().t)).toStdString();
    trail["endedAt"] = d::isoUtc(d::timeOr(session, "endedAt", points.last().t)).toStdString();
    trail["points"] = std::move(trailPoints);
    batch.trail = std::move(trail);
  }
  return batch;
}
