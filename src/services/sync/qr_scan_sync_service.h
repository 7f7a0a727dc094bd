#pragma once
// Sends the QR scans queued offline (box "pending_qr_scans"), game by game: one POST to
// "/api/v2/qr/sync" per game with {"nGameId", "dtDeviceNow" (UTC), "scans": [...]}; a game's scans
// are deleted once its request succeeded, a failed game keeps its scans and the next game goes on.
// Scans queued while a send is under way wait for the next one. One flight at a time, whoever asks.
// Never fails.
//
// A game whose request the server refuses with a 4xx (other than 401, 408 and 429, which say
// nothing about the scans) is sent again scan by scan: each scan the server refuses on its own is
// marked failed (errorMessage) and is never sent again, the others go on. A send that belongs to
// a session stops before the next game once that session has ended.

#include <QCoro/QCoroTask>
#include <optional>

#include "services/sync/single_flight.h"

class ApiService;

class QrScanSyncService {
 public:
  explicit QrScanSyncService(ApiService* api) : _api(api) {}

  ApiService* api() const { return _api; }

  // The number of scans sent. `session`, when given, is the sync run's: no game is sent once it
  // has ended.
  QCoro::Task<int> syncAllPending(std::optional<quint64> session = std::nullopt);
  bool isSyncing() const { return _flight.isRunning(); }

 private:
  QCoro::Task<int> _sendAll(std::optional<quint64> session);

  ApiService* _api;
  SingleFlight<int> _flight;
};
