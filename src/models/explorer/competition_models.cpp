/*
 * Reads a competition answer from JSON and ranks who leads it. CompetitionResponse::fromJson
 * descends into units, each unit into its outline and metric blocks, and each block into
 * competitors; a malformed part throws and ends the whole read. competitionLeaders then works on
 * parsed units, asking each for its winner under one metric and counting wins per person.
 */
#include "models/explorer/competition_models.h"

#include <algorithm>

#include "models/record_fields.h"

namespace competition_models_detail {

// Kind and length are tested before indexing, as indexing a const Json array past its end is
// undefined. Extra elements are ignored: [50.1, 14.4, 200] gives latitude 50.1 and longitude 14.4.
CompLatLng pointOf(const Json& json, const char* what) {
  if (!json.is_array() || json.size() < 2 || !json[0].is_number() || !json[1].is_number()) {
    throw RecordTypeError(std::string(what) + " must be a [lat, lng] pair.");
  }
  return {json[0].get<double>(), json[1].get<double>()};
}

// The reference points into json, so the caller must keep that value alive while using the list.
const Json& requiredArray(const Json& json, const char* key, const char* record) {
  const Json* value = record_json::member(json, key);
  if (value == nullptr || !value->is_array()) {
    throw RecordTypeError(std::string(record) + ": \"" + key + "\" must be a list.");
  }
  return *value;
}

}  // namespace competition_models_detail

Competitor Competitor::fromJson(const Json& json) {
  record_json::requireObject(json, "competitor");
  Competitor c;
  c.pid = record_json::requiredNumberAsInt(json, "pid", "competitor");
  c.name = record_json::optionalString(json, "name", "competitor").value_or(QString());
  c.n = record_json::requiredNumberAsInt(json, "n", "competitor");
  return c;
}

MetricBlock MetricBlock::fromJson(const Json& json) {
  record_json::requireObject(json, "metric block");
  MetricBlock block;
  block.total = record_json::requiredNumberAsInt(json, "total", "metric block");
  for (const Json& row : competition_models_detail::requiredArray(json, "top", "metric block")) {
    block.top << Competitor::fromJson(row);
  }
  return block;
}

// The first row of "top" wins as sent; nothing here sorts the rows, so their order in the JSON
// matters.
std::optional<Competitor> CompUnit::winner(const QString& metric) const {
  const auto it = metrics.constFind(metric);
  if (it == metrics.cend() || it->top.isEmpty()) return std::nullopt;
  return it->top.first();
}

CompUnit CompUnit::fromJson(const Json& json) {
  namespace d = competition_models_detail;
  constexpr const char* kRecord = "competition unit";
  record_json::requireObject(json, kRecord);
  CompUnit unit;
  if (auto shape = record_json::optionalString(json, "shape", kRecord)) unit.shape = *shape;
  unit.sName = record_json::optionalString(json, "sName", kRecord);
  if (const Json* rings = record_json::member(json, "rings")) {
    if (!rings->is_array()) throw RecordTypeError("competition unit: \"rings\" must be a list.");
    for (const Json& ring : *rings) {
      if (!ring.is_array()) throw RecordTypeError("competition unit: a ring must be a list.");
      QList<CompLatLng> points;
      points.reserve(static_cast<qsizetype>(ring.size()));
      for (const Json& p : ring) points << d::pointOf(p, "a ring point");
      unit.rings << std::move(points);
    }
  }
  const Json* center = record_json::member(json, "center");
  if (center == nullptr) throw RecordTypeError("competition unit: \"center\" is required.");
  unit.center = d::pointOf(*center, "\"center\"");
  unit.radiusM = record_json::optionalNumberAsDouble(json, "radiusM", kRecord);
  unit.h3 = record_json::optionalString(json, "h3", kRecord);
  for (const char* metric : {"cells", "steps"}) {
    // An absent metric gets no entry, and winner then returns none for it.
    if (const Json* block = record_json::member(json, metric)) {
      unit.metrics.insert(QString::fromLatin1(metric), MetricBlock::fromJson(*block));
    }
  }
  return unit;
}

CompetitionResponse CompetitionResponse::fromJson(const Json& json) {
  record_json::requireObject(json, "competition");
  CompetitionResponse response;
  if (auto level = record_json::optionalString(json, "level", "competition")) {
    response.level = *level;
  }
  const Json& units = competition_models_detail::requiredArray(json, "units", "competition");
  response.units.reserve(static_cast<qsizetype>(units.size()));
  for (const Json& unit : units) response.units << CompUnit::fromJson(unit);
  return response;
}

// Indexed by rank modulo 16 in competitionLeaders, so its length and that divisor must change
// together.
const quint32 kCompetitionPalette[16] = {0xE6194B, 0x3CB44B, 0x4363D8, 0xF58231, 0x911EB4, 0x42D4F4,
                                         0xF032E6, 0xBFEF45, 0xFABED4, 0x469990, 0xDCBEFF, 0x9A6324,
                                         0x800000, 0x808000, 0x000075, 0xA9A9A9};

// Units won by persons 7, 9, 9, 7 and 4 give wins of 2, 2 and 1 in the order 7, 9, 4, coloured
// with palette entries 0, 1 and 2.
QList<CompetitionLeader> competitionLeaders(const QList<CompUnit>& units, const QString& metric) {
  QList<CompetitionLeader> leaders;  // in the order they first lead a unit
  // Maps a person to an index in leaders, which stays valid as the list grows, where a pointer
  // might not. Sorting makes the indexes stale, so they are used only before it.
  QHash<qint64, qsizetype> slot;
  for (const CompUnit& unit : units) {
    const std::optional<Competitor> winner = unit.winner(metric);
    if (!winner) continue;
    auto it = slot.constFind(winner->pid);
    if (it == slot.cend()) {
      it = slot.insert(winner->pid, leaders.size());
      leaders << CompetitionLeader{winner->pid, {}, 0, 0};
    }
    CompetitionLeader& leader = leaders[*it];
    // Overwritten at each win, so the name from the last unit won stands.
    leader.name = winner->name;
    ++leader.wins;
  }
  // Stability keeps ties in first-lead order, so the same units give the same ranks and colours
  // each time.
  std::stable_sort(
      leaders.begin(), leaders.end(),
      [](const CompetitionLeader& a, const CompetitionLeader& b) { return a.wins > b.wins; });
  // Colours follow the final rank and so come after the sort; the 17th leader, at j = 16, repeats
  // entry 0.
  for (qsizetype j = 0; j < leaders.size(); ++j) leaders[j].rgb = kCompetitionPalette[j % 16];
  return leaders;
}
