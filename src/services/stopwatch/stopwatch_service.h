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
// Results belong to the account that measured them: a pass sends only the results of the account
// signed in when it started, and stops once the session changes (what is left stays queued). The
// unsent results are cleared with the other queues when a user's changes are discarded.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "models/stopwatch/stopwatch_records.h"

class ApiService;
class DatabaseService;

template <class T>
using StopwatchRecords = QList<std::shared_ptr<T>>;

class StopwatchService {
 public:
  StopwatchService(ApiService* api, DatabaseService* database);

  ApiService* api() const { return _api; }
  DatabaseService* database() const { return _database; }

  // The person id of the account signed in now, asked at the start of every pass; by default the
  // stored user id (none when none is stored or it is no integer).
  using SignedInPerson = std::function<QCoro::Task<std::optional<qint64>>()>;
  void setSignedInPerson(SignedInPerson person) { _signedInPerson = std::move(person); }

  // Every discipline, newest first.
  StopwatchRecords<StopwatchEvent> getEvents() const;
  // Stores it under its id.
  QCoro::Task<void> createEvent(std::shared_ptr<StopwatchEvent> event);
  // Deletes the discipline and every result of it, sent or not; nothing goes to the server.
  QCoro::Task<void> deleteEvent(QString eventId);
  // The discipline's results, fastest first.
  StopwatchRecords<StopwatchResult> getResultsForEvent(const QString& eventId) const;

  // Stores the result (a failing write reaches the caller, nothing is sent), then sends.
  QCoro::Task<StopwatchSyncResult> saveResult(std::shared_ptr<StopwatchResult> result);
  // One pass (or the one under way); the shared empty outcome when nothing of the signed-in
  // account waits.
  QCoro::Task<StopwatchSyncResult> syncPending();
  // A pass is under way in the process.
  bool isSyncing() const;
  // Unsent results measured by `person` (a fresh scan each time).
  int pendingCount(std::optional<qint64> person) const;

 private:
  QCoro::Task<StopwatchSyncResult> _pass();

  ApiService* _api;
  DatabaseService* _database;
  SignedInPerson _signedInPerson;
};
