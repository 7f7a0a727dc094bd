/*
 * Converts a wish between the server's JSON and the Wish struct. Reading is strict about the
 * number and the text and lenient about the type and the date, so an odd optional value never
 * costs the whole message.
 */
#include "models/wish_box/wish.h"

#include "models/record_fields.h"

namespace {
constexpr const char* kWishRecord = "Wish";
}  // namespace

QString wishTypeWireName(WishType type) {
  return type == WishType::complaint ? QStringLiteral("complaint") : QStringLiteral("wish");
}

Wish Wish::fromJson(const Json& json) {
  using namespace record_json;
  requireObject(json, kWishRecord);
  Wish wish;
  wish.nId = requiredNumberAsInt(json, "nId", kWishRecord);
  wish.sText = requiredString(json, "sText", kWishRecord);
  // The comparison is exact: "Complaint", a number or a missing key all read as a wish, and toJson
  // then writes "wish", not the text received.
  const Json* type = member(json, "sType");
  wish.sType = type && type->is_string() && type->get<std::string>() == "complaint"
                   ? WishType::complaint
                   : WishType::wish;
  // A date that is not a string leaves dCreated without a value, the same as a missing one.
  if (const Json* created = member(json, "dCreated"); created && created->is_string()) {
    wish.dCreated = QString::fromStdString(created->get<std::string>());
  }
  return wish;
}

Json Wish::toJson() const {
  Json json = Json::object();
  json["nId"] = nId;
  json["sText"] = sText.toStdString();
  json["sType"] = wishTypeWireName(sType).toStdString();
  json["dCreated"] = record_json::text(dCreated);
  return json;
}
