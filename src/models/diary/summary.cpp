#include "models/diary/summary.h"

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
    if (!persons->is_array()) throw RecordTypeError("SummaryData: \"persons\" must be a list.");
    for (const Json& item : *persons) {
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
  for (const PersonSummary& p : this->persons) persons.push_back(p.toJson());
  out["persons"] = std::move(persons);
  out["summary"] = summary.toJson();
  return out;
}

std::shared_ptr<SummaryData> SummaryDataAdapter::read(qorm::BinaryReader& reader) const {
  using namespace box_fields;
  const Fields f = box_fields::read(reader);
  auto d = std::make_shared<SummaryData>();
  d->persons = requiredRecordList<PersonSummary>(f, 0, "SummaryData");
  d->summary = requiredRecord<Summary>(f, 1, "SummaryData");
  return d;
}

void SummaryDataAdapter::write(qorm::BinaryWriter& writer, const SummaryData& d) const {
  using namespace box_fields;
  Writer(writer, 2)
      .field(0, recordList(d.persons))
      .field(1, qorm::Value(std::make_shared<Summary>(d.summary)));
}

std::shared_ptr<PersonSummary> PersonSummaryAdapter::read(qorm::BinaryReader& reader) const {
  using namespace box_fields;
  const Fields f = box_fields::read(reader);
  auto p = std::make_shared<PersonSummary>();
  p->nPerson = requiredInt(f, 0, "PersonSummary");
  p->fPoints = requiredString(f, 1, "PersonSummary");
  p->sPersonName = requiredString(f, 2, "PersonSummary");
  p->sName = requiredString(f, 3, "PersonSummary");
  p->nPersonId = requiredInt(f, 4, "PersonSummary");
  p->Ssurname = requiredString(f, 5, "PersonSummary");
  p->nGroupId = requiredInt(f, 6, "PersonSummary");
  return p;
}

void PersonSummaryAdapter::write(qorm::BinaryWriter& writer, const PersonSummary& p) const {
  using namespace box_fields;
  Writer(writer, 7)
      .field(0, qorm::Value(p.nPerson))
      .field(1, text(p.fPoints))
      .field(2, text(p.sPersonName))
      .field(3, text(p.sName))
      .field(4, qorm::Value(p.nPersonId))
      .field(5, text(p.Ssurname))
      .field(6, qorm::Value(p.nGroupId));
}

std::shared_ptr<Summary> SummaryAdapter::read(qorm::BinaryReader& reader) const {
  using namespace box_fields;
  const Fields f = box_fields::read(reader);
  auto s = std::make_shared<Summary>();
  s->nTotalPersons = requiredInt(f, 0, "Summary");
  s->fTotalPoints = requiredDouble(f, 1, "Summary");
  s->nTotalEvents = requiredInt(f, 2, "Summary");
  s->dtUpdatedAt = requiredString(f, 3, "Summary");
  return s;
}

void SummaryAdapter::write(qorm::BinaryWriter& writer, const Summary& s) const {
  using namespace box_fields;
  Writer(writer, 4)
      .field(0, qorm::Value(s.nTotalPersons))
      .field(1, finiteDouble(s.fTotalPoints, "Summary.fTotalPoints"))
      .field(2, qorm::Value(s.nTotalEvents))
      .field(3, text(s.dtUpdatedAt));
}
