#include "services/explorer/explorer_sync.h"

#include <cmath>
#include <exception>
#include <functional>

#include "game_logic/world_explorer_logic.h"
#include "models/explorer/explorer_records.h"
#include "models/explorer/explorer_trail.h"
#include "models/qorm_for_qt.h"
#include "platform/preferences/preference_store.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"
#include "services/auth/account_lifecycle.h"
#include "services/auth/auth_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "services/sync/single_flight.h"
#include "utils/spawn.h"

namespace explorer_sync_detail {

SingleFlight<ExplorerUploadPass>& cellsFlight() {
  static SingleFlight<ExplorerUploadPass> flight;
  return flight;
}

SingleFlight<ExplorerUploadPass>& revisitsFlight() {
  static SingleFlight<ExplorerUploadPass> flight;
  return flight;
}

SingleFlight<ExplorerUploadPass>& trailsFlight() {
  static SingleFlight<ExplorerUploadPass> flight;
  return flight;
}

SingleFlight<WaypointExchange>& waypointsFlight() {
  static SingleFlight<WaypointExchange> flight;
  return flight;
}

// Moves on with every clear of stored explorer data: an answer that lands after one was asked
// for records that are gone, or for an owner whose data went.
quint64& dataClears() {
  static quint64 clears = 0;
  return clears;
}

// How a record that cannot be sent is named in the log.
QString uploadLabel(const ExploredCell& cell) {
  return QStringLiteral("h3=") + cell.h3Index.left(40);
}
QString uploadLabel(const CellRevisit& revisit) {
  return QStringLiteral("h3=") + revisit.h3Index.left(40);
}
QString uploadLabel(const ExplorerTrail& trail) {
  return QStringLiteral("id=") + trail.id.left(40);
}

// Cells and revisits go as soon as they are stored; a trail only once it is finished.
bool readyToSend(const ExploredCell&) { return true; }
bool readyToSend(const CellRevisit&) { return true; }
bool readyToSend(const ExplorerTrail& trail) { return trail.endedAt.has_value(); }

// A coordinate with six decimals, as the server keeps trail points.
double sixDecimals(double degrees, const char* field) {
  if (!std::isfinite(degrees)) {
    throw RecordTypeError(std::string("Trail point \"") + field + "\" is not a number.");
  }
  return QString::number(degrees, 'f', 6).toDouble();
}

template <class List>
bool hasPointValue(const std::optional<List>& list, qsizetype i) {
  return list && i < list->size();
}

// A box that a clear or a count may find still waiting to open, or not open at all (a process
// without the database).
template <class Record>
std::shared_ptr<qorm::Box<Record>> boxIfOpen(const char* name) {
  BoxCatalog::openIfWaiting(name);
  if (!qorm::Qorm().isBoxOpen(name)) return nullptr;
  return openedBox<Record>(name);
}

template <class Record>
int countUnsynced(const char* box, const std::optional<DataOwner>& owner) {
  int count = 0;
  if (const auto records = boxIfOpen<Record>(box)) {
    for (const auto& record : records->values()) {
      if (record && !record->synced && isOwnersRecord(owner, *record)) ++count;
    }
  }
  return count;
}

template <class Record>
void deleteOwners(const char* box, const std::optional<DataOwner>& owner) {
  const auto records = boxIfOpen<Record>(box);
  if (!records) return;
  if (!owner) {
    records->clear();
    return;
  }
  for (const qorm::Key& key : records->keys()) {
    const std::shared_ptr<Record> record = records->get(key);
    if (record && isOwnersRecord(owner, *record)) records->deleteKey(key);
  }
}

template <class Record>
int markUnsynced(const char* box, const std::optional<DataOwners>& owners) {
  int count = 0;
  for (const auto& record : openedBox<Record>(box)->values()) {
    if (!record || !record->synced || (owners && !ownsRecord(*owners, *record))) continue;
    record->synced = false;
    record->save();
    ++count;
  }
  return count;
}

// One pass over a box: its signed-in owner's unsynced records, sent in one request.
template <class Record>
QCoro::Task<ExplorerUploadPass> uploadPass(
    ApiService* api, DataOwnersReader readOwners, const char* box,
    std::function<Json(const Record&)> element,
    std::function<QCoro::Task<ExplorerSyncCounts>(ApiService*, QList<Json>)> send) {
  const quint64 session = AuthService::sessionGeneration();
  ExplorerUploadPass pass;
  const DataOwners owners = co_await readOwners();
  if (AuthService::sessionGeneration() != session || !owners.signedIn) co_return pass;
  QList<std::shared_ptr<Record>> queue;
  QList<Json> elements;
  std::exception_ptr failure;
  try {
    for (const auto& record : openedBox<Record>(box)->values()) {
      if (!record || record->synced || !readyToSend(*record) || !ownsRecord(owners, *record))
        continue;
      std::optional<Json> made;
      try {
        made = element(*record);
      } catch (const std::exception& error) {
        pass.skipped << uploadLabel(*record) + QStringLiteral(": ") +
                            QString::fromUtf8(error.what());
        continue;
      }
      elements << std::move(*made);
      queue << record;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  pass.pending = static_cast<int>(queue.size());
  if (failure) {
    pass.error = explorer_sync::failureText(failure);
    co_return pass;
  }
  if (queue.isEmpty()) co_return pass;
  try {
    pass.counts = co_await send(api, std::move(elements));
    for (const auto& record : queue) {
      // One deleted while the request was out (a clear, the user's delete) stays deleted: the
      // mark would write it back.
      if (!record->isInBox()) continue;
      record->synced = true;
      record->save();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) pass.error = explorer_sync::failureText(failure);
  // Whoever lists what waits (the explorer's holder and its pages) reads the boxes again.
  if (pass.counts) emit explorer_sync::ExplorerDataEvents::instance().sent();
  co_return pass;
}

// The owners' waypoint (none: anybody's).
bool isTheirs(const std::optional<DataOwners>& owners, const ExplorerWaypoint& waypoint) {
  return !owners || ownsRecord(*owners, waypoint);
}

Json waypointElement(const ExplorerWaypoint& waypoint) {
  Json element = Json::object();
  element["localId"] = waypoint.id.toStdString();
  element["lat"] = record_json::finiteDouble(waypoint.lat, "lat");
  element["lng"] = record_json::finiteDouble(waypoint.lng, "lng");
  element["name"] = waypoint.name.toStdString();
  element["icon"] = waypoint.icon.toStdString();
  element["visibility"] = waypoint.visibility.value_or(QStringLiteral("private")).toStdString();
  element["createdAt"] = json::toUtcIso(waypoint.createdAt).toStdString();
  return element;
}

// A waypoint of the server's list: the owners' row of its server id takes its fields, else it is
// stored as a new row of `startedFor`.
void takeServerWaypoint(qorm::Box<ExplorerWaypoint>& box, const Json& row,
                        const std::optional<DataOwners>& owners,
                        const std::optional<DataOwner>& startedFor) {
  constexpr const char* kWhat = "server waypoint";
  record_json::requireObject(row, kWhat);
  const qint64 id = record_json::requiredNumberAsInt(row, "id", kWhat);
  std::shared_ptr<ExplorerWaypoint> found;
  for (const auto& waypoint : box.values()) {
    if (waypoint && waypoint->serverId == id && isTheirs(owners, *waypoint)) {
      found = waypoint;
      break;
    }
  }
  const std::optional<QString> name = record_json::optionalString(row, "name", kWhat);
  const std::optional<QString> icon = record_json::optionalString(row, "icon", kWhat);
  const std::optional<QString> visibility = record_json::optionalString(row, "visibility", kWhat);
  const std::optional<QString> author = record_json::optionalString(row, "authorName", kWhat);
  if (found) {
    if (name) found->name = *name;
    if (icon) found->icon = *icon;
    if (visibility) found->visibility = visibility;
    found->authorName = author;
    found->synced = true;
    found->save();
    return;
  }
  auto waypoint = std::make_shared<ExplorerWaypoint>();
  // A camp's waypoint is every account's of the camp (and ids repeat across servers): where
  // another account's row holds the plain key, this one takes the next free one instead of
  // writing over it.
  waypoint->id = QStringLiteral("server_%1").arg(id);
  for (int n = 2; box.get(qorm::Key(waypoint->id.toStdString())); ++n)
    waypoint->id = QStringLiteral("server_%1_%2").arg(id).arg(n);
  waypoint->lat = record_json::requiredNumberAsDouble(row, "lat", kWhat);
  waypoint->lng = record_json::requiredNumberAsDouble(row, "lng", kWhat);
  waypoint->name = name.value_or(QStringLiteral("?"));
  waypoint->icon = icon.value_or(QStringLiteral("pin"));
  waypoint->visibility = visibility.value_or(QStringLiteral("camp"));
  waypoint->authorName = author;
  waypoint->serverId = id;
  waypoint->synced = true;
  QString created = record_json::requiredString(row, "createdAt", kWhat);
  if (const qsizetype blank = created.indexOf(u' '); blank >= 0) created[blank] = u'T';
  waypoint->createdAt = QDateTime::fromString(created, Qt::ISODateWithMs);
  if (!waypoint->createdAt.isValid()) {
    waypoint->createdAt = QDateTime::fromString(created, Qt::ISODate);
  }
  if (!waypoint->createdAt.isValid()) {
    throw RecordTypeError("server waypoint: \"createdAt\" must be a date-time.");
  }
  if (startedFor) {
    waypoint->ownerOrigin = startedFor->origin;
    waypoint->ownerUserId = startedFor->userId;
  }
  const QString key = waypoint->id;
  box.put(qorm::Key(key.toStdString()), std::move(waypoint));
}

// The server's answer, a row at a time: the sent waypoints' server ids, then the camp's
// waypoints. A row that does not read throws; the rows before it stay written.
void storeWaypointAnswer(const Json& data, const std::optional<DataOwners>& owners) {
  const auto box = openedBox<ExplorerWaypoint>(DatabaseService::kExplorerWaypointsBox);
  const auto listOf = [&data](const char* key) {
    const Json* list = record_json::member(data, key);
    if (list && !list->is_array()) {
      throw RecordTypeError(std::string("waypoint sync: \"") + key + "\" is not a list.");
    }
    return list ? *list : Json::array();
  };
  for (const Json& accepted : listOf("accepted")) {
    record_json::requireObject(accepted, "accepted waypoint");
    const Json* localId = record_json::member(accepted, "localId");
    if (!localId) continue;
    const QString key = record_json::textForm(*localId);
    const std::shared_ptr<ExplorerWaypoint> waypoint = box->get(qorm::Key(key.toStdString()));
    if (!waypoint || !isTheirs(owners, *waypoint)) continue;
    waypoint->synced = true;
    waypoint->serverId =
        record_json::optionalNumberAsInt(accepted, "serverId", "accepted waypoint");
    waypoint->save();
  }
  const std::optional<DataOwner> startedFor = owners ? owners->signedIn : std::nullopt;
  for (const Json& row : listOf("waypoints")) takeServerWaypoint(*box, row, owners, startedFor);
}

// One exchange for the owners of the session `session`: none when that session has ended. The
// answer is theirs, whoever is signed in when it lands.
QCoro::Task<WaypointExchange> waypointPass(ApiService* api, std::optional<DataOwners> owners,
                                           quint64 session) {
  WaypointExchange exchange;
  if (AuthService::sessionGeneration() != session) co_return exchange;
  const quint64 clears = dataClears();
  try {
    QList<Json> push;
    for (const auto& waypoint :
         openedBox<ExplorerWaypoint>(DatabaseService::kExplorerWaypointsBox)->values()) {
      if (!waypoint || waypoint->synced.value_or(false) || !isTheirs(owners, *waypoint)) continue;
      push << waypointElement(*waypoint);
    }
    const Json data = co_await api->syncExplorerWaypoints(std::move(push));
    if (dataClears() != clears) co_return exchange;
    storeWaypointAnswer(data, owners);
    exchange.written = true;
  } catch (const std::exception&) {
    exchange.failure = std::current_exception();
  }
  co_return exchange;
}

// A pass already under way read its records before a new one may have been stored: wait for it,
// then pass again (or join whatever pass started meanwhile, which took the new one along).
template <class Result>
QCoro::Task<Result> followUp(SingleFlight<Result>& flight,
                             std::function<QCoro::Task<Result>()> start) {
  if (flight.isRunning()) co_await flight.run(start);
  co_return co_await flight.run(start);
}

}  // namespace explorer_sync_detail

using namespace explorer_sync_detail;

namespace explorer_sync {

QString failureText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (...) {
    return api_endpoints::currentFailureText();
  }
}

Json cellElement(const ExploredCell& cell) {
  if (!WorldExplorerLogic::isCell(cell.h3Index))
    throw RecordTypeError("ExploredCell: \"h3Index\" is no cell of the grid.");
  Json body = cell.toApiJson();
  const GeoPoint centre = WorldExplorerLogic::h3Center(cell.h3Index);
  body["lat"] = centre.lat;
  body["lng"] = centre.lng;
  return body;
}

Json trailElement(const ExplorerTrail& trail) {
  Json points = Json::array();
  for (qsizetype i = 0; i < trail.lats.size(); ++i) {
    Json point = Json::object();
    point["lat"] = sixDecimals(trail.lats[i], "lat");
    point["lng"] = sixDecimals(i < trail.lngs.size() ? trail.lngs[i] : NAN, "lng");
    if (hasPointValue(trail.timestamps, i))
      point["t"] = static_cast<std::int64_t>((*trail.timestamps)[i]);
    if (hasPointValue(trail.altitudes, i)) {
      point["alt"] = record_json::finiteDouble((*trail.altitudes)[i], "alt");
    }
    if (hasPointValue(trail.accuracies, i)) {
      const double accuracy = (*trail.accuracies)[i];
      if (accuracy >= 0) point["acc"] = accuracy;
    }
    if (hasPointValue(trail.headings, i)) {
      const qint64 heading = (*trail.headings)[i];
      if (heading >= 0 && heading <= 360) point["hdg"] = static_cast<std::int64_t>(heading);
    }
    points.push_back(std::move(point));
  }
  Json body = Json::object();
  body["id"] = trail.id.toStdString();
  body["startedAt"] = json::toUtcIso(trail.startedAt).toStdString();
  body["endedAt"] = json::toUtcIso(trail.endedAt.value_or(QDateTime())).toStdString();
  body["points"] = std::move(points);
  return body;
}

QCoro::Task<ExplorerUploadPass> uploadCells(ApiService* api, DataOwnersReader readOwners) {
  std::function<QCoro::Task<ExplorerUploadPass>()> start = [api, readOwners] {
    return uploadPass<ExploredCell>(
        api, readOwners, DatabaseService::kExplorerCellsBox, cellElement,
        [](ApiService* a, QList<Json> cells) { return a->syncExplorerCells(std::move(cells)); });
  };
  co_return co_await followUp(cellsFlight(), start);
}

QCoro::Task<ExplorerUploadPass> uploadRevisits(ApiService* api, DataOwnersReader readOwners) {
  std::function<QCoro::Task<ExplorerUploadPass>()> start = [api, readOwners] {
    return uploadPass<CellRevisit>(
        api, readOwners, DatabaseService::kExplorerRevisitsBox,
        [](const CellRevisit& revisit) { return revisit.toApiJson(); },
        [](ApiService* a, QList<Json> revisits) {
          return a->syncExplorerRevisits(std::move(revisits));
        });
  };
  co_return co_await followUp(revisitsFlight(), start);
}

QCoro::Task<ExplorerUploadPass> uploadTrails(ApiService* api, DataOwnersReader readOwners) {
  std::function<QCoro::Task<ExplorerUploadPass>()> start = [api, readOwners] {
    return uploadPass<ExplorerTrail>(
        api, readOwners, DatabaseService::kExplorerTrailsBox, trailElement,
        [](ApiService* a, QList<Json> trails) { return a->syncExplorerTrails(std::move(trails)); });
  };
  co_return co_await followUp(trailsFlight(), start);
}

QCoro::Task<WaypointExchange> exchangeWaypoints(ApiService* api, std::optional<DataOwners> owners) {
  // The session the caller asked in: a change of account while it waits for another exchange
  // sends nothing of this one's records under the next.
  const quint64 session = AuthService::sessionGeneration();
  std::function<QCoro::Task<WaypointExchange>()> start = [api, owners, session] {
    return waypointPass(api, owners, session);
  };
  co_return co_await followUp(waypointsFlight(), start);
}

bool cellsUploading() { return cellsFlight().isRunning(); }
bool revisitsUploading() { return revisitsFlight().isRunning(); }

void storeCell(std::shared_ptr<ExploredCell> cell) {
  openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox)->add(std::move(cell));
}

void storeRevisit(std::shared_ptr<CellRevisit> revisit) {
  openedBox<CellRevisit>(DatabaseService::kExplorerRevisitsBox)->add(std::move(revisit));
}

void storeWaypoint(std::shared_ptr<ExplorerWaypoint> waypoint) {
  const QString id = waypoint->id;
  openedBox<ExplorerWaypoint>(DatabaseService::kExplorerWaypointsBox)
      ->put(qorm::Key(id.toStdString()), std::move(waypoint));
}

void deleteWaypoint(const QString& id) {
  openedBox<ExplorerWaypoint>(DatabaseService::kExplorerWaypointsBox)
      ->deleteKey(qorm::Key(id.toStdString()));
}

ExplorerFlagsReset resetSyncFlags(const std::optional<DataOwners>& owners) {
  ExplorerFlagsReset reset;
  reset.cells = markUnsynced<ExploredCell>(DatabaseService::kExplorerCellsBox, owners);
  reset.revisits = markUnsynced<CellRevisit>(DatabaseService::kExplorerRevisitsBox, owners);
  return reset;
}

int countUnsyncedCells(const std::optional<DataOwner>& owner) {
  return countUnsynced<ExploredCell>(DatabaseService::kExplorerCellsBox, owner);
}

int countUnsyncedRevisits(const std::optional<DataOwner>& owner) {
  return countUnsynced<CellRevisit>(DatabaseService::kExplorerRevisitsBox, owner);
}

void clearUserData(const std::optional<DataOwner>& owner) {
  ++dataClears();
  deleteOwners<ExploredCell>(DatabaseService::kExplorerCellsBox, owner);
  deleteOwners<CellRevisit>(DatabaseService::kExplorerRevisitsBox, owner);
  deleteOwners<ExplorerWaypoint>(DatabaseService::kExplorerWaypointsBox, owner);
  if (const std::shared_ptr<PreferenceStore> store = PreferenceStore::instance()) {
    spawn(store->remove(kLastSyncAtKey), QStringLiteral("explorer_sync.clearLastSyncAt"),
          ErrorKind::caught);
  }
  emit ExplorerDataEvents::instance().cleared();
}

int countUnsentWaypoints(const std::optional<DataOwner>& owner) {
  int count = 0;
  if (const auto waypoints = boxIfOpen<ExplorerWaypoint>(DatabaseService::kExplorerWaypointsBox)) {
    for (const auto& waypoint : waypoints->values()) {
      // Unknown counts as unsent: only the server's answer marks a waypoint as known there.
      if (waypoint && !waypoint->synced.value_or(false) && isOwnersRecord(owner, *waypoint))
        ++count;
    }
  }
  return count;
}

void registerQueues() {
  // The cells' clear takes the explorer's whole stored data along: what is left of an owner
  // whose unsent cells went is not theirs to see either. What it deletes unsent is counted.
  account_lifecycle::join(AccountMember{
      .name = QStringLiteral("explorer_data"),
      .stop = {},
      .running = {},
      .count =
          [](const std::optional<DataOwner>& owner) {
            return countUnsyncedCells(owner) + countUnsyncedRevisits(owner) +
                   countUnsentWaypoints(owner);
          },
      .clear = clearUserData,
      .ownerChanged = {},
  });
}

ExplorerDataEvents& ExplorerDataEvents::instance() {
  static ExplorerDataEvents events;
  return events;
}

}  // namespace explorer_sync
