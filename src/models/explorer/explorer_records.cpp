/*
 * Converts cells, revisits and waypoints between memory, the device's boxes and, for cells and
 * revisits, the server's JSON. Storage runs through one schema per record type, used by its
 * adapter for both reading and writing, so the two directions share one layout. Cells and revisits
 * also share a schema builder and a JSON writer, which take the name of the time field as a
 * parameter. Only cells are read back from the server here.
 */
#include "models/explorer/explorer_records.h"

#include "models/box_schema.h"
#include "models/record_fields.h"

namespace {

// Names the record in the server reader's errors and in the box schema alike.
constexpr const char* kCellRecord = "ExploredCell";

// The server's form of a cell or revisit. The stored times have whole milliseconds, so the three
// digits of microseconds the server would also take never show.
Json cellApiJson(const QString& h3Index, const char* timeKey, const QDateTime& at,
                 const QString& travelMode, const std::optional<qint64>& steps) {
  // `timeKey` is the only thing that differs between the callers: "exploredAt" for a cell,
  // "visitedAt" for a revisit.
  Json body = Json::object();
  body["h3Index"] = h3Index.toStdString();
  body[timeKey] = json::toUtcIso(at).toStdString();
  body["travelMode"] = travelMode.toStdString();
  // A count of 0 or below is left out just like a missing one. The cast picks the integer type by
  // name, as `qint64` and `std::int64_t` can be distinct types of the same width.
  if (steps && *steps > 0) body["steps"] = static_cast<std::int64_t>(*steps);
  return body;
}

QDateTime requiredServerTime(const Json& row, const char* key) {
  QString text = record_json::requiredString(row, key, kCellRecord);
  // The server writes a blank between the date and the time.
  const qsizetype blank = text.indexOf(u' ');
  // "2024-07-01 10:15:00" is parsed as "2024-07-01T10:15:00". No zone is added, so a text without
  // one stays local time.
  if (blank >= 0) text[blank] = u'T';
  QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(text, Qt::ISODate);
  // Reached with an invalid time only after both forms have failed, so a text that fits either one
  // is accepted.
  if (!at.isValid()) {
    throw RecordTypeError(std::string(kCellRecord) + ": \"" + key +
                          "\" must be an ISO 8601 date-time.");
  }
  return at;
}

// A cell and a revisit share their layout; only the name of the time differs.
template <class R>
BoxSchema<R> cellSchema(const char* record, const char* timeName, QDateTime R::*time) {
  // The numbers are the stored indexes, so changing one would make existing boxes read into the
  // wrong field. `time` points to the member that holds index 1, which lets two structs with
  // differently named times share this list.
  return BoxSchema<R>(record, {boxField(0, "h3Index", &R::h3Index), boxField(1, timeName, time),
                               boxField(2, "travelMode", &R::travelMode),
                               boxField(3, "synced", &R::synced), boxField(4, "steps", &R::steps),
                               boxFieldOmittedWhenNull(5, "ownerOrigin", &R::ownerOrigin),
                               boxFieldOmittedWhenNull(6, "ownerUserId", &R::ownerUserId)});
}

const BoxSchema<ExploredCell>& exploredCellSchema() {
  // A local static is built on the first call and reused afterwards, so no adapter can meet it
  // before it is constructed.
  static const BoxSchema<ExploredCell> schema =
      cellSchema(kCellRecord, "exploredAt", &ExploredCell::exploredAt);
  return schema;
}

const BoxSchema<CellRevisit>& cellRevisitSchema() {
  static const BoxSchema<CellRevisit> schema =
      cellSchema("CellRevisit", "visitedAt", &CellRevisit::visitedAt);
  return schema;
}

const BoxSchema<ExplorerWaypoint>& explorerWaypointSchema() {
  using R = ExplorerWaypoint;
  // Indexes 8 and 9 are written even when empty, as null; 10 and 11 disappear instead, which is
  // why the field count varies with the owner.
  static const BoxSchema<R> schema(
      "ExplorerWaypoint",
      {boxField(0, "id", &R::id), boxField(1, "lat", &R::lat), boxField(2, "lng", &R::lng),
       boxField(3, "name", &R::name), boxField(4, "icon", &R::icon),
       boxField(5, "createdAt", &R::createdAt), boxField(6, "visibility", &R::visibility),
       boxField(7, "synced", &R::synced), boxField(8, "authorName", &R::authorName),
       boxField(9, "serverId", &R::serverId),
       boxFieldOmittedWhenNull(10, "ownerOrigin", &R::ownerOrigin),
       boxFieldOmittedWhenNull(11, "ownerUserId", &R::ownerUserId)});
  return schema;
}

}  // namespace

// Parameters carry the members' names; inside the parentheses the parameter is meant, so each move
// empties the argument. The owner fields stay unset.
ExploredCell::ExploredCell(QString h3Index, QDateTime exploredAt, QString travelMode, bool synced,
                           std::optional<qint64> steps)
    : h3Index(std::move(h3Index)),
      exploredAt(std::move(exploredAt)),
      travelMode(std::move(travelMode)),
      synced(synced),
      steps(steps) {}

Json ExploredCell::toApiJson() const {
  return cellApiJson(h3Index, "exploredAt", exploredAt, travelMode, steps);
}

ExploredCell ExploredCell::fromServerJson(const Json& row) {
  record_json::requireObject(row, kCellRecord);
  ExploredCell cell;
  cell.h3Index = record_json::requiredString(row, "h3Index", kCellRecord);
  cell.exploredAt = requiredServerTime(row, "exploredAt");
  cell.travelMode = record_json::requiredString(row, "travelMode", kCellRecord);
  // Steps and both owner fields remain empty, so whoever stores the cell still has to stamp its
  // owner.
  cell.synced = true;
  return cell;
}

CellRevisit::CellRevisit(QString h3Index, QDateTime visitedAt, QString travelMode, bool synced,
                         std::optional<qint64> steps)
    : h3Index(std::move(h3Index)),
      visitedAt(std::move(visitedAt)),
      travelMode(std::move(travelMode)),
      synced(synced),
      steps(steps) {}

Json CellRevisit::toApiJson() const {
  return cellApiJson(h3Index, "visitedAt", visitedAt, travelMode, steps);
}

bool ExplorerWaypoint::isCamp() const {
  // A missing and an empty visibility both count as "private". The comparison is exact, so "Camp"
  // would not be a camp waypoint.
  const QString shown =
      visibility && !visibility->isEmpty() ? *visibility : QStringLiteral("private");
  return shown == u"camp";
}

std::shared_ptr<ExploredCell> ExploredCellAdapter::read(qorm::BinaryReader& reader) const {
  return exploredCellSchema().read(reader);
}

void ExploredCellAdapter::write(qorm::BinaryWriter& writer, const ExploredCell& cell) const {
  exploredCellSchema().write(writer, cell);
}

std::shared_ptr<CellRevisit> CellRevisitAdapter::read(qorm::BinaryReader& reader) const {
  return cellRevisitSchema().read(reader);
}

void CellRevisitAdapter::write(qorm::BinaryWriter& writer, const CellRevisit& revisit) const {
  cellRevisitSchema().write(writer, revisit);
}

std::shared_ptr<ExplorerWaypoint> ExplorerWaypointAdapter::read(qorm::BinaryReader& reader) const {
  return explorerWaypointSchema().read(reader);
}

void ExplorerWaypointAdapter::write(qorm::BinaryWriter& writer,
                                    const ExplorerWaypoint& waypoint) const {
  explorerWaypointSchema().write(writer, waypoint);
}
