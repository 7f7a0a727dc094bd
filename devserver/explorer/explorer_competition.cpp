#include "devserver/explorer/explorer_competition.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "devserver/demo_place.h"

namespace devserver {

namespace explorer_competition_detail {

constexpr double kCampLat = demo_place::kLat;
constexpr double kCampLng = demo_place::kLng;

qint64 stepsOf(const Json& cell) {
  const auto it = cell.find("steps");
  return it != cell.end() && it->is_number() ? it->get<qint64>() : 0;
}

struct Ranked {
  qint64 pid;
  QString name;
  qint64 n;
};

Json blockOf(QList<Ranked> rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Ranked& a, const Ranked& b) { return a.n > b.n; });
  Json top = Json::array();
  qint64 total = 0;
  for (const Ranked& row : rows) {
    if (row.n <= 0) continue;
    total += row.n;
    top.push_back({{"pid", row.pid}, {"name", row.name.toStdString()}, {"n", row.n}});
  }
  return {{"total", total}, {"top", top}};
}

// A closed ring of `corners` points around a centre, `radius` degrees of latitude wide.
Json ring(double lat, double lng, double radius, int corners, double turn) {
  Json points = Json::array();
  const double lngScale = 1 / std::cos(lat * M_PI / 180);
  for (int i = 0; i <= corners; ++i) {
    const double a = turn + 2 * M_PI * (i % corners) / corners;
    // A wobble so that neighbouring units do not look like one regular tiling.
    const double r = radius * (1 + 0.18 * std::sin(3 * a + turn));
    points.push_back(Json::array({lat + r * std::sin(a), lng + r * lngScale * std::cos(a)}));
  }
  return points;
}

Json cellUnits(qint64 limit, const QList<CompetitionPerson>& people) {
  struct Cell {
    Json center;
    QList<Ranked> cells, steps;
  };
  QList<QString> order;
  QHash<QString, Cell> byIndex;
  for (const CompetitionPerson& person : people) {
    for (const Json& row : person.cells) {
      const auto index = row.find("h3Index");
      if (index == row.end() || !index->is_string()) continue;
      const QString key = QString::fromStdString(index->get<std::string>());
      if (!byIndex.contains(key)) {
        order << key;
        byIndex[key].center = Json::array({row.value("lat", 0.0), row.value("lng", 0.0)});
      }
      Cell& cell = byIndex[key];
      cell.cells << Ranked{person.pid, person.name, 1};
      cell.steps << Ranked{person.pid, person.name, stepsOf(row)};
    }
  }
  Json units = Json::array();
  for (const QString& key : order) {
    if (static_cast<qint64>(units.size()) >= limit) break;
    const Cell& cell = byIndex[key];
    units.push_back({{"shape", "hex"},
                     {"h3", key.toStdString()},
                     {"center", cell.center},
                     {"cells", blockOf(cell.cells)},
                     {"steps", blockOf(cell.steps)}});
  }
  return units;
}

Json territoryUnits(const QString& level, const QList<CompetitionPerson>& people) {
  struct Demo {
    const char* name;
    double dLat, dLng;  // from the camp, in unit sizes
    const char* kind;   // "polygon", "circle", "" (no "shape"), "twoRings", "noSteps"
  };
  static const Demo demos[] = {
      {"Rajnochovice", 0, 0, "polygon"},     {"Rusava", 0.9, 1.6, ""},
      {"Chvalčov", -1.0, 1.5, "noSteps"},    {"Loukov", -0.2, 3.1, "twoRings"},
      {"Tábor Orvik", 0.05, -0.1, "circle"},
  };
  const double size = level == u"obec"    ? 0.03
                      : level == u"okres" ? 0.12
                      : level == u"kraj"  ? 0.45
                                          : 1.6;
  Json units = Json::array();
  int turn = 0;
  for (const Demo& demo : demos) {
    const double lat = kCampLat + demo.dLat * size * 1.4;
    const double lng = kCampLng + demo.dLng * size * 1.4;
    const QString kind = QString::fromLatin1(demo.kind);
    // Each unit led by another person in turn, so the map shows several colours.
    QList<Ranked> cells, steps;
    for (qsizetype i = 0; i < people.size(); ++i) {
      const CompetitionPerson& person = people[(i + turn) % people.size()];
      qint64 stepSum = 0;
      for (const Json& row : person.cells) stepSum += stepsOf(row);
      const auto weight = static_cast<qint64>(people.size() - i);
      cells << Ranked{person.pid, person.name, weight * person.cells.size()};
      steps << Ranked{person.pid, person.name, weight * std::max<qint64>(stepSum, 1)};
    }
    ++turn;
    Json unit = Json::object();
    if (kind == u"circle") {
      unit["shape"] = "circle";
      unit["radiusM"] = size * 111'000 * 0.35;
    } else if (!kind.isEmpty()) {
      unit["shape"] = "polygon";
    }
    unit["sName"] = demo.name;
    if (kind != u"circle") {
      Json rings = Json::array({ring(lat, lng, size * 0.7, 7, turn)});
      if (kind == u"twoRings") rings.push_back(ring(lat - size, lng + size, size * 0.3, 5, turn));
      unit["rings"] = rings;
    }
    unit["center"] = Json::array({lat, lng});
    unit["cells"] = blockOf(cells);
    unit["steps"] =
        kind == u"noSteps" ? Json{{"total", 0}, {"top", Json::array()}} : blockOf(steps);
    units.push_back(unit);
  }
  return units;
}

}  // namespace explorer_competition_detail

Json competitionData(const QString& level, qint64 limit, const QList<CompetitionPerson>& people) {
  namespace d = explorer_competition_detail;
  const Json units =
      level == u"cell" ? d::cellUnits(limit, people) : d::territoryUnits(level, people);
  return {{"level", level.toStdString()}, {"units", units}};
}

}  // namespace devserver
