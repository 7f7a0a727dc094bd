#pragma once
// A camper group as the server sends it; kept in the box "groups" under its nId.

#include <QString>

#include "models/record_fields.h"
#include "qorm/registry/type_adapter.h"

struct Group {
  qint64 nId = 0;
  QString sName;
  QString sEventPrefix;  // stored and carried along

  // "nId" any number cut to an integer; "sName" and "sEventPrefix" required texts.
  static Group fromJson(const Json& json);
  // "nId", "sName", "sEventPrefix".
  Json toJson() const;

  bool operator==(const Group&) const = default;
};

// Type id 8; every field required.
class GroupAdapter : public qorm::TypeAdapter<Group> {
 public:
  static constexpr int kTypeId = 8;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<Group> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const Group& value) const override;
};
