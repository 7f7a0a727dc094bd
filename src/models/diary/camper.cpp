/*
 * Converts a camper between the server's JSON, the in-memory record and the box, and builds the
 * body that asks the server to change one. Reading is strict for ids and names but lenient for
 * nNotify and bDisabled. An edit does not pass through the record: the form's values go straight
 * into an update body, whose password maskPasswordsForLog hides before the body is printed.
 */
#include "models/diary/camper.h"

#include "models/box_schema.h"

using record_json::member;

namespace {

// null stays none, an integer is taken, a text is parsed (none when it is no integer), anything
// else (a fractional number, a boolean) is none.
std::optional<qint64> notifyFromJson(const Json* value) {
  if (value == nullptr) return std::nullopt;
  // Narrower than the reading of nId, which cuts any number: here 5 and "5" give 5, but 5.0 is not
  // stored as an integer and gives none.
  if (value->is_number_integer()) return record_json::truncateNumber(*value);
  if (value->is_string()) {
    return record_json::parseIntText(QString::fromStdString(value->get<std::string>()));
  }
  return std::nullopt;
}

// As notifyFromJson, with 0 in place of none.
qint64 disabledFromJson(const Json* value) { return notifyFromJson(value).value_or(0); }

void putTrimmedIfNotEmpty(Json& body, const char* key, const QString& value) {
  // A value of blanks alone counts as empty, so its key is left out just as for an untouched
  // field.
  const QString trimmed = value.trimmed();
  if (!trimmed.isEmpty()) body[key] = trimmed.toStdString();
}

}  // namespace

Camper Camper::fromJson(const Json& json) {
  Camper c;
  c.nId = record_json::requiredNumberAsInt(json, "nId", "Camper");
  c.nGroupId = record_json::requiredNumberAsInt(json, "nGroupId", "Camper");
  c.sName = record_json::requiredString(json, "sName", "Camper");
  c.sGroupName = record_json::requiredString(json, "sGroupName", "Camper");
  c.sSurname = record_json::requiredString(json, "sSurname", "Camper");
  c.sNickname = record_json::requiredString(json, "sNickname", "Camper");
  c.sEmail = record_json::optionalString(json, "sEmail", "Camper");
  c.sTel = record_json::optionalString(json, "sTel", "Camper");
  c.nNotify = notifyFromJson(member(json, "nNotify"));
  c.bDisabled = disabledFromJson(member(json, "bDisabled"));
  c.sProfileImage = record_json::optionalString(json, "sProfileImage", "Camper");
  return c;
}

Json Camper::toJson() const {
  Json out = Json::object();
  out["nId"] = static_cast<std::int64_t>(nId);
  out["nGroupId"] = static_cast<std::int64_t>(nGroupId);
  out["sName"] = sName.toStdString();
  out["sGroupName"] = sGroupName.toStdString();
  out["sSurname"] = sSurname.toStdString();
  out["sNickname"] = sNickname.toStdString();
  out["sEmail"] = record_json::text(sEmail);
  out["sTel"] = record_json::text(sTel);
  out["nNotify"] = record_json::integer(nNotify);
  out["bDisabled"] = static_cast<std::int64_t>(bDisabled);
  out["sProfileImage"] = record_json::text(sProfileImage);
  return out;
}

QString Camper::fullName() const { return sName + u' ' + sSurname; }

namespace {

const BoxSchema<Camper>& camperSchema() {
  using R = Camper;
  // The field numbers follow the order of the members, and the one schema serves both directions,
  // so a record is read back in the layout it was written in.
  static const BoxSchema<R> schema(
      "Camper", {boxField(0, "nId", &R::nId), boxField(1, "nGroupId", &R::nGroupId),
                 boxField(2, "sName", &R::sName), boxFieldRepeated(3, "sGroupName", &R::sGroupName),
                 boxField(4, "sSurname", &R::sSurname), boxField(5, "sNickname", &R::sNickname),
                 boxField(6, "sEmail", &R::sEmail), boxField(7, "sTel", &R::sTel),
                 boxField(8, "nNotify", &R::nNotify), boxField(9, "bDisabled", &R::bDisabled),
                 boxField(10, "sProfileImage", &R::sProfileImage)});
  return schema;
}

}  // namespace

std::shared_ptr<Camper> CamperAdapter::read(qorm::BinaryReader& reader) const {
  return camperSchema().read(reader);
}

void CamperAdapter::write(qorm::BinaryWriter& writer, const Camper& c) const {
  camperSchema().write(writer, c);
}

Json buildCamperUpdatePayload(const CamperUpdateInput& input) {
  Json body = Json::object();
  body["sName"] = input.name.trimmed().toStdString();
  body["sSurname"] = input.surname.trimmed().toStdString();
  body["nGroupId"] = static_cast<std::int64_t>(input.groupId);
  // Nobody has to be sent as an explicit 0: without the key the server would keep the person
  // notified so far.
  body["nNotify"] = static_cast<std::int64_t>(input.notify.value_or(0));
  putTrimmedIfNotEmpty(body, "sNickname", input.nickname);
  putTrimmedIfNotEmpty(body, "sEmail", input.email);
  putTrimmedIfNotEmpty(body, "sTel", input.tel);
  // Blanks may belong to a password, so it is neither trimmed nor tested for being blank; three
  // typed blanks are sent as three blanks.
  if (!input.password.isEmpty()) body["sPassword"] = input.password.toStdString();
  return body;
}

// Rebuilds the body recursively and leaves the argument untouched, so the real request can still
// be sent. In {"a":[{"sPassword":"x"}]} the object goes to the list, the list to the inner object,
// and there the value becomes "***".
Json maskPasswordsForLog(const Json& body) {
  if (body.is_array()) {
    // Started as a list, since a default Json is null and an empty list would otherwise come out
    // as null.
    Json out = Json::array();
    for (const Json& item : body) out.push_back(maskPasswordsForLog(item));
    return out;
  }
  if (!body.is_object()) return body;
  Json out = Json::object();
  for (auto it = body.begin(); it != body.end(); ++it) {
    // The key decides, whatever the value's kind: an object or list under "sPassword" is replaced
    // whole and not walked into.
    out[it.key()] = it.key() == "sPassword" ? Json("***") : maskPasswordsForLog(it.value());
  }
  return out;
}
