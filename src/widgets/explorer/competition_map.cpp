/*
 * Turns the competition's units into map shapes, tap points, a camera box and texts.
 * competitionShapes finds each unit's winner for the metric and gives the unit a tap target with
 * its index in the list passed in; competitionTargetAt hands that index back, so it holds only for
 * the same list. competitionFitBox takes in units without a winner too, so the box doesn't depend
 * on the metric. Both get a hex's outline from hexOutline.
 */
#include "widgets/explorer/competition_map.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "game_logic/world_explorer_logic.h"

namespace competition_map_detail {

constexpr double kEarthRadiusMetres = 6'371'000;
// The length of one degree of latitude on the sphere, about 111195 m.
constexpr double kMetresPerDegree = kEarthRadiusMetres * M_PI / 180;

geo::LatLng toGeo(const CompLatLng& p) { return {p.lat, p.lng}; }

// The outline of a unit's cell, or none when the index is missing or names no cell.
std::optional<QList<geo::LatLng>> hexOutline(const CompUnit& unit) {
  if (!unit.h3) return std::nullopt;
  try {
    QList<geo::LatLng> points;
    for (const GeoPoint& p : WorldExplorerLogic::h3Boundary(*unit.h3))
      points << geo::LatLng{p.lat, p.lng};
    return points;
  } catch (const H3FormatError&) {
    return std::nullopt;
  } catch (const H3Error&) {
    return std::nullopt;
  }
}

struct Box {
  // Starts inside out, each limit at the far end of its range, so that the first point added sets
  // all four.
  double south = 90, north = -90, west = 180, east = -180;
  void add(double lat, double lng) {
    south = std::min(south, lat);
    north = std::max(north, lat);
    west = std::min(west, lng);
    east = std::max(east, lng);
  }
};

}  // namespace competition_map_detail

QColor competitionFill(quint32 rgb) {
  QColor colour = QColor::fromRgb(rgb);
  colour.setAlphaF(0.5);
  return colour;
}

QColor competitionBorder() { return QColor(0, 0, 0, 0x8A); }

CompetitionShapes competitionShapes(const QList<CompUnit>& units, const QString& metric,
                                    const QList<CompetitionLeader>& leaders) {
  namespace d = competition_map_detail;
  QHash<qint64, quint32> colourOf;
  // When a pid is listed twice, the later entry's colour stays.
  for (const CompetitionLeader& leader : leaders) colourOf.insert(leader.pid, leader.rgb);
  CompetitionShapes shapes;
  for (qsizetype i = 0; i < units.size(); ++i) {
    const CompUnit& unit = units[i];
    const std::optional<Competitor> winner = unit.winner(metric);
    if (!winner) continue;
    // A winner who isn't among the leaders gets the palette's first colour, so the unit is still
    // drawn.
    const QColor fill = competitionFill(colourOf.value(winner->pid, kCompetitionPalette[0]));
    if (unit.shape == QStringLiteral("circle")) {
      shapes.circles << MapCircle{d::toGeo(unit.center), unit.circleRadiusMetres(), fill,
                                  competitionBorder(), 1};
    } else if (unit.shape == QStringLiteral("hex")) {
      std::optional<QList<geo::LatLng>> outline = d::hexOutline(unit);
      // Goes on before the target is added, so a cell that isn't drawn can't be tapped either.
      if (!outline) continue;
      shapes.polygons << MapPolygon{std::move(*outline), {}, fill, competitionBorder(), 1};
    } else {
      for (const QList<CompLatLng>& ring : unit.rings) {
        if (ring.isEmpty()) continue;
        QList<geo::LatLng> points;
        points.reserve(ring.size());
        for (const CompLatLng& p : ring) points << d::toGeo(p);
        shapes.polygons << MapPolygon{std::move(points), {}, fill, competitionBorder(), 1};
      }
    }
    // One target for the unit, at its centre, however many rings were drawn for it.
    shapes.targets << CompetitionTapTarget{d::toGeo(unit.center), i};
  }
  return shapes;
}

std::optional<qsizetype> competitionTargetAt(const QList<CompetitionTapTarget>& targets,
                                             geo::LatLng tap) {
  std::optional<qsizetype> best;
  double bestDistance = 0;
  for (const CompetitionTapTarget& target : targets) {
    const double dLat = target.centre.lat - tap.lat;
    const double dLng = target.centre.lng - tap.lng;
    // The root can be left out, as the order stays the same and the limit is 1. A tap off by 0.6
    // and 0.7 degrees gives 0.85 and may match; one off by 0.8 and 0.7 gives 1.13 and doesn't.
    const double distance = dLat * dLat + dLng * dLng;
    if (!best || distance < bestDistance) {
      best = target.unit;
      bestDistance = distance;
    }
  }
  if (!best || bestDistance >= 1) return std::nullopt;
  return best;
}

std::optional<geo::GeoBox> competitionFitBox(const QList<CompUnit>& units) {
  namespace d = competition_map_detail;
  if (units.isEmpty()) return std::nullopt;
  d::Box box;
  for (const CompUnit& unit : units) {
    box.add(unit.center.lat, unit.center.lng);
    for (const QList<CompLatLng>& ring : unit.rings)
      for (const CompLatLng& p : ring) box.add(p.lat, p.lng);
    if (unit.shape == QStringLiteral("hex")) {
      if (const auto outline = d::hexOutline(unit))
        for (const geo::LatLng& p : *outline) box.add(p.lat, p.lng);
    } else if (unit.shape == QStringLiteral("circle")) {
      const double dLat = unit.circleRadiusMetres() / d::kMetresPerDegree;
      // Degrees of longitude get shorter away from the equator: at latitude 60 a radius of 1112 m
      // spans about 0.01 degrees to the north but 0.02 to the east. The floor of 0.01 keeps the
      // divisor off zero at the poles.
      const double dLng = dLat / std::max(0.01, std::cos(unit.center.lat * M_PI / 180));
      box.add(unit.center.lat - dLat, unit.center.lng - dLng);
      box.add(unit.center.lat + dLat, unit.center.lng + dLng);
    }
  }
  return geo::GeoBox{box.north, box.south, box.east, box.west};
}

QStringList competitionUnitLines(const CompUnit& unit, const QString& metric) {
  const auto it = unit.metrics.constFind(metric);
  // Only a metric the unit lacks leads here; one with an empty ranking still gets its total line.
  if (it == unit.metrics.cend()) return {QStringLiteral("Žádná data")};
  QStringList lines{QStringLiteral("Celkem: %1").arg(it->total)};
  for (qsizetype i = 0; i < it->top.size(); ++i) {
    // Positions count from 1 in the order of `top`, which isn't sorted here.
    lines << QStringLiteral("%1. %2 — %3").arg(i + 1).arg(it->top[i].name).arg(it->top[i].n);
  }
  return lines;
}

QString competitionUnitTitle(const CompUnit& unit) {
  return unit.sName.value_or(QStringLiteral("Buňka"));
}
