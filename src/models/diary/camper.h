#pragma once
// A camper: one person of the camp as the server sends it. The signed-in user's own record is the
// camper whose nId equals the user id. Never changed in place: new campers go through the queue
// (PendingCamper) and edits to the server (buildCamperUpdatePayload); both come back with the next
// sync as fresh records.

#include <QString>
#include <optional>

#include "models/record_fields.h"
#include "qorm/registry/type_adapter.h"

struct Camper {
  qint64 nId = 0;
  qint64 nGroupId = 0;
  QString sName;
  QString sGroupName;
  QString sSurname;
  QString sNickname;
  std::optional<QString> sEmail;
  std::optional<QString> sTel;
  std::optional<qint64> nNotify;  // the person notified about this camper; none: nobody
  qint64 bDisabled = 0;           // 1: disabled
  std::optional<QString> sProfileImage;

  // Fails with RecordTypeError when nId or nGroupId is no number, a required text is missing, null
  // or no text, or sEmail, sTel or sProfileImage is neither a text nor null.
  static Camper fromJson(const Json& json);
  // All eleven keys in field order, nulls kept.
  Json toJson() const;

  // sName, one blank and sSurname (the blank also when a part is empty).
  QString fullName() const;

  bool operator==(const Camper&) const = default;
};

class CamperAdapter : public qorm::TypeAdapter<Camper> {
 public:
  static constexpr int kTypeId = 0;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<Camper> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const Camper& value) const override;
};

// The edit form's values, named as the update request takes them.
struct CamperUpdateInput {
  QString email;
  qint64 groupId = 0;
  QString name;
  QString nickname;
  std::optional<qint64> notify;  // none: nobody, sent as 0
  QString password;              // sent as typed, only when not empty
  QString surname;
  QString tel;
};

// The body of the camper update request: sName, sSurname (trimmed), nGroupId, nNotify (0 for
// nobody), then sNickname, sEmail, sTel trimmed and only when not empty, then sPassword untrimmed
// and only when not empty. Leaving a field out keeps the server's value.
Json buildCamperUpdatePayload(const CamperUpdateInput& input);

// A copy of a request body for debug lines: "sPassword" (at any depth) reads "***".
Json maskPasswordsForLog(const Json& body);
