#pragma once
// Race stopwatch events and their timed results, kept in the local database; results wait there
// until a sync run sends them.
//
// So far the stopwatch boxes do not exist in this build, so syncPending has nothing to send; it
// already runs as one flight that the sync run and the pending-changes card share, so a result is
// never sent by two callers at once.

#include <QCoro/QCoroTask>
#include <QStringList>

#include "services/sync/single_flight.h"

class ApiService;
class DatabaseService;

class StopwatchService {
 public:
  StopwatchService(ApiService* api, DatabaseService* database) : _api(api), _database(database) {}

  ApiService* api() const { return _api; }
  DatabaseService* database() const { return _database; }

  // Sends the results not yet sent, one flight at a time; completes with the error texts; never
  // fails.
  QCoro::Task<QStringList> syncPending() {
    return _flight.run([]() -> QCoro::Task<QStringList> { co_return QStringList{}; });
  }
  bool isSyncing() const { return _flight.isRunning(); }
  int pendingCount() const { return 0; }

 private:
  ApiService* _api;
  DatabaseService* _database;
  SingleFlight<QStringList> _flight;
};
