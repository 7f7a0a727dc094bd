#pragma once
// The explorer's queues for the whole process, and the one writer of its cell, revisit and
// waypoint boxes: a new or downloaded record goes in here, a waypoint's delete, a reset of the
// flags and the clear of one owner's data go here, and so do the cell, revisit and trail uploads,
// which the general sync run, the explorer's own sync and its "send pending" all use (they are the
// one sender of each queue), and the waypoint exchange, which writes the server's answer. The
// trails' own records are the trail service's, which records them.
//
// One flight per queue for the process (the background task builds its own services): a caller
// that comes while a pass is under way waits for it and then makes its own, so a record stored
// during a send goes in that follow-up and none is sent twice at once. A pass sends only the
// signed-in owner's unsynced records, all in one request, and gives up, sending nothing, when the
// session changes before the request leaves; what the server answered is marked synced
// (rejected ones too: the server has them), one record written at a time, except one deleted
// while the request was out, which stays deleted. A stored record that cannot be sent (a cell that
// is no valid cell, a trail point without its longitude) is left out and stays as it is: one bad
// record never holds back the others.
//
// The waypoint exchange sends the owners' waypoints the server does not know and takes back their
// server ids and the camp's waypoints, which it stores for the owner it started for, whoever is
// signed in when the answer lands; an answer that lands after a clear of stored data writes
// nothing. A waypoint that cannot be sent, or a row of the answer that does not read, fails the
// exchange: the rows before it stay written.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>

#include "models/data_owner.h"
#include "models/explorer/explorer_models.h"
#include "services/auth/data_owners.h"

class ApiService;
struct CellRevisit;
struct ExploredCell;
struct ExplorerTrail;
struct ExplorerWaypoint;

struct ExplorerFlagsReset {
  int cells = 0;
  int revisits = 0;
};

// What a waypoint exchange did, for the holder's list and message.
struct WaypointExchange {
  bool written = false;        // the server's whole answer is in the box
  std::exception_ptr failure;  // why not (none: nothing was due to be written)
};

struct ExplorerUploadPass {
  int pending = 0;                           // records found to send
  std::optional<ExplorerSyncCounts> counts;  // the server's answer, when it answered
  std::optional<QString> error;              // why nothing (or not everything) was marked
  QStringList skipped;                       // why a stored record that cannot be sent was left out
};

namespace explorer_sync {

// A failure's text for the explorer log: a request failure's message, else what it says.
QString failureText(const std::exception_ptr& error);

// The box elements the server takes: a cell with its centre, a revisit as it is, a finished
// trail with its points (coordinates to six decimals; a point that cannot be written fails with
// RecordTypeError).
Json cellElement(const ExploredCell& cell);
Json trailElement(const ExplorerTrail& trail);

// Stores a record the caller made and stamped (a new cell or revisit waits to be sent; a
// downloaded cell comes synced), under an automatic key. A box failure reaches the caller.
void storeCell(std::shared_ptr<ExploredCell> cell);
void storeRevisit(std::shared_ptr<CellRevisit> revisit);
// Every synced cell and revisit of the owners' signed-in account (none: everybody's) waits to be
// sent again; how many of each.
ExplorerFlagsReset resetSyncFlags(const std::optional<DataOwners>& owners);
// A waypoint the caller made and stamped, under its id (a waypoint of that id is replaced); the
// delete of one. A box failure reaches the caller.
void storeWaypoint(std::shared_ptr<ExplorerWaypoint> waypoint);
void deleteWaypoint(const QString& id);

QCoro::Task<ExplorerUploadPass> uploadCells(ApiService* api, DataOwnersReader readOwners);
QCoro::Task<ExplorerUploadPass> uploadRevisits(ApiService* api, DataOwnersReader readOwners);
// The finished trails only: the open one goes once it is finished.
QCoro::Task<ExplorerUploadPass> uploadTrails(ApiService* api, DataOwnersReader readOwners);
// The owners' (none: everybody's) waypoints the server does not know yet go, and its answer is
// written; a caller that comes during an exchange waits for it, then makes its own.
QCoro::Task<WaypointExchange> exchangeWaypoints(ApiService* api, std::optional<DataOwners> owners);
bool cellsUploading();
bool revisitsUploading();

// Unsynced cells and revisits of the owner (none: everybody's), as the pending-changes screen and
// the user-switch warning count them.
int countUnsyncedCells(const std::optional<DataOwner>& owner);
int countUnsyncedRevisits(const std::optional<DataOwner>& owner);
// The owner's waypoints the server does not know yet (a waypoint whose state is unknown counts).
int countUnsentWaypoints(const std::optional<DataOwner>& owner);

// The preference that holds the server's time of the last complete cell download.
inline const QString kLastSyncAtKey = QStringLiteral("explorer_last_sync_at");

// Deletes the owner's (none: everybody's) cells, revisits and waypoints, synced ones too, and the
// last download time, which belongs to no user; then tells the explorer's state holder to forget
// what it holds. The trails are the trail service's own queue, which clears their unsent ones.
// The clear of the explorer's member of the account lifecycle.
void clearUserData(const std::optional<DataOwner>& owner = std::nullopt);
// Joins the explorer's stored data to the account lifecycle (again: replaces).
void registerQueues();

// Announces clearUserData, and an upload the server answered, to the state holder.
class ExplorerDataEvents : public QObject {
  Q_OBJECT
 public:
  static ExplorerDataEvents& instance();
 signals:
  void cleared();
  void sent();
};

}  // namespace explorer_sync
