#include "models/diary/group.h"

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

std::shared_ptr<Group> GroupAdapter::read(qorm::BinaryReader& reader) const {
  using namespace box_fields;
  const Fields f = box_fields::read(reader);
  auto g = std::make_shared<Group>();
  g->nId = requiredInt(f, 0, "Group");
  g->sName = requiredString(f, 1, "Group");
  g->sEventPrefix = requiredString(f, 2, "Group");
  return g;
}

void GroupAdapter::write(qorm::BinaryWriter& writer, const Group& g) const {
  using namespace box_fields;
  Writer(writer, 3)
      .field(0, qorm::Value(g.nId))
      .field(1, text(g.sName))
      .field(2, text(g.sEventPrefix));
}
