/*
 * Carries the points summary between JSON, plain values and the binary box. SummaryData is the
 * root of the JSON route: its reader checks the kind of each part, then hands rows to
 * PersonSummary and totals to Summary, and its writer nests their output the same way. For the
 * box, each adapter forwards to one schema that serves both reading and writing, so a changed
 * field alters both directions at once. A JSON part that fails its check throws, and no partly
 * filled value reaches the caller.
 */
#include "models/diary/summary.h"

#include "models/box_schema.h"

#include "utils/clock.h"

Summary Summary::fromJson(const Json& json) {
  Summary s;
  s.nTotalPersons = record_json::requiredNumberAsInt(json, "nTotalPersons", "Summary");
  s.fTotalPoints = record_json::requiredNumberAsDouble(json, "fTotalPoints", "Summary");
  s.nTotalEvents = record_json::requiredNumberAsInt(json, "nTotalEvents", "Summary");
  s.dtUpdatedAt = record_json::requiredString(json, "dtUpdatedAt", "Summary");
  return s;
}

Json Summary::toJson() const {
  Json out = Json::object();
  out["nTotalPersons"] = static_cast<std::int64_t>(nTotalPersons);
  out["fTotalPoints"] = record_json::finiteDouble(fTotalPoints, "fTotalPoints");
  out["nTotalEvents"] = static_cast<std::int64_t>(nTotalEvents);
  out["dtUpdatedAt"] = dtUpdatedAt.toStdString();
  return out;
}

// The text is wrapped in a Json because json::toDateTime is called with one. When it does not
// parse, two calls can give different times, as the fallback reads the clock at each call.
QDateTime Summary::updatedAtDateTime() const {
  if (auto parsed = json::toDateTime(Json(dtUpdatedAt.toStdString()))) return *parsed;
  return Clock::instance().now();
}

PersonSummary PersonSummary::fromJson(const Json& json) {
  PersonSummary p;
  auto points = json.is_object() ? json.find("fPoints") : json.end();
  p.fPoints = points == json.end() ? QStringLiteral("null") : record_json::textForm(*points);
  p.nPerson = record_json::requiredNumberAsInt(json, "nPerson", "PersonSummary");
  p.nPersonId = record_json::requiredNumberAsInt(json, "nPersonId", "PersonSummary");
  p.nGroupId = record_json::requiredNumberAsInt(json, "nGroupId", "PersonSummary");
  p.sPersonName = record_json::requiredString(json, "sPersonName", "PersonSummary");
  p.sName = record_json::requiredString(json, "sName", "PersonSummary");
  p.Ssurname = record_json::requiredString(json, "Ssurname", "PersonSummary");
  return p;
}

Json PersonSummary::toJson() const {
  Json out = Json::object();
  out["nPerson"] = static_cast<std::int64_t>(nPerson);
  // Points leave as a text even when they came as a number: 12 is read as "12" and written as the
  // text "12", which fromJson then takes unchanged.
  out["fPoints"] = fPoints.toStdString();
  out["sPersonName"] = sPersonName.toStdString();
  out["sName"] = sName.toStdString();
  out["nPersonId"] = static_cast<std::int64_t>(nPersonId);
  out["Ssurname"] = Ssurname.toStdString();
  out["nGroupId"] = static_cast<std::int64_t>(nGroupId);
  return out;
}

SummaryData SummaryData::fromJson(const Json& json) {
  SummaryData data;
  if (const Json* persons = record_json::member(json, "persons")) {
    // Only a present value of another kind fails; with no value the list stays empty and reading
    // goes on to the totals.
    if (!persons->is_array()) throw RecordTypeError("SummaryData: \"persons\" must be a list.");
    for (const Json& item : *persons) {
      // Checked before the row is read so that the error names the list the item came from. One
      // bad row fails the whole summary.
      record_json::requireObject(item, "SummaryData: an item of \"persons\"");
      data.persons.push_back(PersonSummary::fromJson(item));
    }
  }
  const Json* summary = record_json::member(json, "summary");
  if (summary == nullptr) throw RecordTypeError("SummaryData: \"summary\" is missing.");
  record_json::requireObject(*summary, "SummaryData: \"summary\"");
  data.summary = Summary::fromJson(*summary);
  return data;
}

Json SummaryData::toJson() const {
  Json out = Json::object();
  Json persons = Json::array();
  // The local array hides the member of the same name, hence this->.
  for (const PersonSummary& p : this->persons) persons.push_back(p.toJson());
  out["persons"] = std::move(persons);
  out["summary"] = summary.toJson();
  return out;
}

namespace {

const BoxSchema<SummaryData>& summaryDataSchema() {
  using R = SummaryData;
  // Built on the first call and shared by later ones; C++ makes this first construction
  // thread-safe. The adapters need no state of their own for it.
  static const BoxSchema<R> schema(
      "SummaryData", {boxField(0, "persons", &R::persons), boxField(1, "summary", &R::summary)});
  return schema;
}

// Numbers 0 to 6 follow the key order of toJson, not the order in which fromJson reads. Points are
// kept as text here too.
const BoxSchema<PersonSummary>& personSummarySchema() {
  using R = PersonSummary;
  static const BoxSchema<R> schema(
      "PersonSummary",
      {boxField(0, "nPerson", &R::nPerson), boxField(1, "fPoints", &R::fPoints),
       boxField(2, "sPersonName", &R::sPersonName), boxField(3, "sName", &R::sName),
       boxField(4, "nPersonId", &R::nPersonId), boxField(5, "Ssurname", &R::Ssurname),
       boxField(6, "nGroupId", &R::nGroupId)});
  return schema;
}

const BoxSchema<Summary>& summarySchema() {
  using R = Summary;
  static const BoxSchema<R> schema("Summary", {boxField(0, "nTotalPersons", &R::nTotalPersons),
                                               boxField(1, "fTotalPoints", &R::fTotalPoints),
                                               boxField(2, "nTotalEvents", &R::nTotalEvents),
                                               boxField(3, "dtUpdatedAt", &R::dtUpdatedAt)});
  return schema;
}

}  // namespace

std::shared_ptr<SummaryData> SummaryDataAdapter::read(qorm::BinaryReader& reader) const {
  return summaryDataSchema().read(reader);
}
void SummaryDataAdapter::write(qorm::BinaryWriter& writer, const SummaryData& d) const {
  summaryDataSchema().write(writer, d);
}

std::shared_ptr<PersonSummary> PersonSummaryAdapter::read(qorm::BinaryReader& reader) const {
  return personSummarySchema().read(reader);
}
void PersonSummaryAdapter::write(qorm::BinaryWriter& writer, const PersonSummary& p) const {
  personSummarySchema().write(writer, p);
}

std::shared_ptr<Summary> SummaryAdapter::read(qorm::BinaryReader& reader) const {
  return summarySchema().read(reader);
}
void SummaryAdapter::write(qorm::BinaryWriter& writer, const Summary& s) const {
  summarySchema().write(writer, s);
}
