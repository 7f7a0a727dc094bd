#pragma once
// What the world explorer keeps on the device besides its trails: the first entry into a grid cell
// (box "explorer_cells", automatic keys), a later entry into a known cell (box
// "explorer_revisits", automatic keys) and a point the user pinned on the map (box
// "explorer_waypoints", under its id).
//
// Box adapters (type ids 23, 24 and 29): the field count (5, 5 and 10, two more with an owner),
// then index/value pairs in index order; an empty optional field is written as null. A cell or
// revisit needs its index, time, travel mode and synced flag, each of its kind, or the read fails
// with RecordTypeError; its steps take any stored number cut towards zero. A waypoint needs its id,
// name, icon and creation time; its latitude, longitude and server id take any number. Unknown
// indexes are ignored; bytes that end before the announced pairs fail with the engine's
// "Unexpected end of data.".
//
// Every record belongs to one owner (models/data_owner.h), stamped when it is stored: the server
// and the signed-in user's id there (indexes 5 and 6 of a cell or revisit, 10 and 11 of a
// waypoint). Two servers may know different people under one id, so both parts are kept. They are
// left out while unknown, so a record without them reads as before (the stored last owner's).

#include <QDateTime>
#include <QString>
#include <optional>

#include "qorm/object/qorm_object.h"
#include "qorm/registry/type_adapter.h"
#include "utils/json.h"

struct ExploredCell : qorm::QormObject {
  QString h3Index;                     // 0, resolution-10 cell as lower-case hex text
  QDateTime exploredAt;                // 1, local time the cell was first entered
  QString travelMode;                  // 2, "walk", "run" or "vehicle" at that moment
  bool synced = false;                 // 3, the server has accepted it
  std::optional<qint64> steps;         // 4, steps counted in the cell
  std::optional<QString> ownerOrigin;  // 5, the owner's server
  std::optional<QString> ownerUserId;  // 6, the owner's user id there

  ExploredCell() = default;
  ExploredCell(QString h3Index, QDateTime exploredAt, QString travelMode, bool synced = false,
               std::optional<qint64> steps = std::nullopt);

  // The server's form: "h3Index", "exploredAt" (UTC ISO 8601 with milliseconds and "Z"),
  // "travelMode", and "steps" only when there is a count above zero.
  Json toApiJson() const;
  // One row of the server's cell list: "h3Index", "exploredAt" (a blank may stand for the "T"; a
  // time without a zone is local) and "travelMode", all texts and required (RecordTypeError
  // otherwise). The server has the row, so it is synced; steps are not read.
  static ExploredCell fromServerJson(const Json& row);
};

struct CellRevisit : qorm::QormObject {
  QString h3Index;                     // 0
  QDateTime visitedAt;                 // 1, local time the cell was entered again
  QString travelMode;                  // 2
  bool synced = false;                 // 3
  std::optional<qint64> steps;         // 4
  std::optional<QString> ownerOrigin;  // 5
  std::optional<QString> ownerUserId;  // 6

  CellRevisit() = default;
  CellRevisit(QString h3Index, QDateTime visitedAt, QString travelMode, bool synced = false,
              std::optional<qint64> steps = std::nullopt);

  // As the cell's, with "visitedAt".
  Json toApiJson() const;
};

struct ExplorerWaypoint : qorm::QormObject {
  QString id;                          // 0, epoch ms as text, or "server_<id>"; the box key
  double lat = 0;                      // 1
  double lng = 0;                      // 2
  QString name;                        // 3
  QString icon;                        // 4, "pin" for a server waypoint without one
  QDateTime createdAt;                 // 5
  std::optional<QString> visibility;   // 6, "private" or "camp"; none is "private"
  std::optional<bool> synced;          // 7, the server knows it
  std::optional<QString> authorName;   // 8, of a server waypoint
  std::optional<qint64> serverId;      // 9, once synced
  std::optional<QString> ownerOrigin;  // 10
  std::optional<QString> ownerUserId;  // 11

  bool isCamp() const;
};

class ExploredCellAdapter : public qorm::TypeAdapter<ExploredCell> {
 public:
  static constexpr int kTypeId = 23;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<ExploredCell> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const ExploredCell& value) const override;
};

class CellRevisitAdapter : public qorm::TypeAdapter<CellRevisit> {
 public:
  static constexpr int kTypeId = 24;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<CellRevisit> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const CellRevisit& value) const override;
};

class ExplorerWaypointAdapter : public qorm::TypeAdapter<ExplorerWaypoint> {
 public:
  static constexpr int kTypeId = 29;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<ExplorerWaypoint> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const ExplorerWaypoint& value) const override;
};
