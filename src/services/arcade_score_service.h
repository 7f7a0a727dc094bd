#pragma once
// Arcade results and leaderboards. Results played offline wait in the local database until a sync
// run sends them.
//
// So far the results box does not exist in this build, so syncPending has nothing to send; it
// already runs as one flight that the sync run and the pending-changes card share, so a result is
// never sent by two callers at once.

#include <QCoro/QCoroTask>
#include <QStringList>

#include "services/sync/single_flight.h"

class ApiService;
class DatabaseService;

// The outcome of one send of the queue: how many results went out and the error texts of those
// that did not.
struct ArcadeSyncResult {
  int sent = 0;
  QStringList errors;
};

class ArcadeScoreService {
 public:
  ArcadeScoreService(ApiService* api, DatabaseService* database) : _api(api), _database(database) {}

  ApiService* api() const { return _api; }
  DatabaseService* database() const { return _database; }

  // Sends the results not yet sent, one flight at a time; never fails.
  QCoro::Task<ArcadeSyncResult> syncPending() {
    return _flight.run([]() -> QCoro::Task<ArcadeSyncResult> { co_return ArcadeSyncResult{}; });
  }
  bool isSyncing() const { return _flight.isRunning(); }
  int pendingCount() const { return 0; }

 private:
  ApiService* _api;
  DatabaseService* _database;
  SingleFlight<ArcadeSyncResult> _flight;
};
