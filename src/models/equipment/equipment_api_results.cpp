/*
 * Reads one step of a storage path, throwing unless the JSON is an object with an id and a name;
 * the barcode is optional.
 */
#include "models/equipment/equipment_api_results.h"

LocationPathItem LocationPathItem::fromJson(const Json& json) {
  static constexpr const char* kRecord = "LocationPathItem";
  record_json::requireObject(json, kRecord);
  LocationPathItem item;
  item.id = record_json::requiredNumberAsInt(json, "nId", kRecord);
  item.name = record_json::requiredString(json, "sName", kRecord);
  item.barcode = record_json::optionalString(json, "sBarcode", kRecord);
  return item;
}
