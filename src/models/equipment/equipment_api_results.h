#pragma once
// What the equipment endpoints return beyond the six records: a step of a storage path, one place
// with its path and children, and the result of a barcode search over all groups.

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "models/equipment/equipment_records.h"

struct LocationPathItem {
  qint64 id = 0;
  QString name;
  std::optional<QString> barcode;

  // "nId" a number made integer, "sName" a text, both required; "sBarcode" an optional text.
  static LocationPathItem fromJson(const Json& json);
};

struct EquipmentLocationDetail {
  EquipmentLocation location;
  QList<LocationPathItem> path;  // in the server's order
  QList<EquipmentLocation> children;
};

struct EquipmentBarcodeSearch {
  QMap<qint64, EquipmentGroup> groupsById;  // every group fetched, matched or not
  QList<EquipmentItem> items;
  QList<EquipmentLocation> locations;
};
