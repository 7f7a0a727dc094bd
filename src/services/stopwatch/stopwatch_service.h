#pragma once
// The race stopwatch's store and send queue: disciplines and measured times in the local database,
// and the passes that post the times not yet sent, one request each.
//
// A pass reads the unsent results of the signed-in account, in the order they were added, and
// posts them one after another; a failed post or a failed marking is kept as its error text and the
// pass goes on; a result posted but not marked stays unsent and goes again next time. Failures of
// the box store reach the caller.
//
// One flight in the process (the saves, the sync run, the pending-changes card and the background
// task share it), so a result never goes out twice at once. saveResult stores the result first;
// when a pass is already under way it waits for that pass and then for a follow-up pass, which
// takes the new result along, and answers the follow-up's outcome.
//
// Results belong to the account that measured them on the server they were measured for: a pass
// sends only the results of the account signed in when it started on the server it talks to, and
// stops once the session changes (what is left stays queued). The unsent results are cleared with
// the other queues when a user's changes are discarded.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "models/stopwatch/stopwatch_records.h"
#include "services/auth/data_owners.h"

class ApiService;
class DatabaseService;

template <class T>
using StopwatchRecords = QList<std::shared_ptr<T>>;

class StopwatchService {
 public:
  StopwatchService(ApiService* api, DatabaseService* database);

  ApiService* api() const { return _api; }
  DatabaseService* database() const { return _database; }

  // Who is signed in, asked at the start of every pass; by default the stores are read.
  void setOwnersReader(DataOwnersReader reader) { _readOwners = std::move(reader); }
  // Who is signed in now, for the counts screens show; without it only the person is compared.
  void setOwners(DataOwnersNow owners) { _owners = std::move(owners); }

  // Every discipline, newest first.
  StopwatchRecords<StopwatchEvent> getEvents() const;
  // Stores it under its id.
  QCoro::Task<void> createEvent(std::shared_ptr<StopwatchEvent> event);
  // Deletes the discipline and every result of it, sent or not; nothing goes to the server.
  QCoro::Task<void> deleteEvent(QString eventId);
  // The discipline's results, fastest first.
  StopwatchRecords<StopwatchResult> getResultsForEvent(const QString& eventId) const;

  // Stores the result (a failing write reaches the caller, nothing is sent), then sends. A result
  // without a server is stamped with the client's.
  QCoro::Task<StopwatchSyncResult> saveResult(std::shared_ptr<StopwatchResult> result);
  // Stores it, stamped the same way, and sends nothing.
  QCoro::Task<void> storeResult(std::shared_ptr<StopwatchResult> result);
  // The send after a store: a pass already under way read its results before the store, so it
  // is waited for and followed by one more (or the one that started meanwhile is joined).
  QCoro::Task<StopwatchSyncResult> sendStored();
  // One pass (or the one under way); the shared empty outcome when nothing of the signed-in
  // account waits.
  QCoro::Task<StopwatchSyncResult> syncPending();
  // A pass is under way in the process.
  bool isSyncing() const;
  // Unsent results measured by `person` for the signed-in owner's server (a fresh scan each time).
  int pendingCount(std::optional<qint64> person) const;

 private:
  QCoro::Task<StopwatchSyncResult> _pass();

  ApiService* _api;
  DatabaseService* _database;
  DataOwnersReader _readOwners;
  DataOwnersNow _owners;
};
