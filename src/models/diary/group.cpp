/*
 * Converts a Group between JSON and its box record. The JSON side names the keys by hand in both
 * directions, while the adapter's read and write share one schema.
 */
#include "models/diary/group.h"

#include "models/box_schema.h"

Group Group::fromJson(const Json& json) {
  Group g;
  g.nId = record_json::requiredNumberAsInt(json, "nId", "Group");
  g.sName = record_json::requiredString(json, "sName", "Group");
  g.sEventPrefix = record_json::requiredString(json, "sEventPrefix", "Group");
  return g;
}

Json Group::toJson() const {
  Json out = Json::object();
  out["nId"] = static_cast<std::int64_t>(nId);
  out["sName"] = sName.toStdString();
  out["sEventPrefix"] = sEventPrefix.toStdString();
  return out;
}

namespace {

// The schema is built on the first call and then reused. Each number ties a stored field to its
// member, so renumbering one would change how records already written are read.
const BoxSchema<Group>& groupSchema() {
  static const BoxSchema<Group> schema(
      "Group", {boxField(0, "nId", &Group::nId), boxField(1, "sName", &Group::sName),
                boxField(2, "sEventPrefix", &Group::sEventPrefix)});
  return schema;
}

}  // namespace

std::shared_ptr<Group> GroupAdapter::read(qorm::BinaryReader& reader) const {
  return groupSchema().read(reader);
}

void GroupAdapter::write(qorm::BinaryWriter& writer, const Group& g) const {
  groupSchema().write(writer, g);
}
