#pragma once
// Sends the QR scans queued offline (box "pending_qr_scans"), game by game: one POST to
// "/api/v2/qr/sync" per game with {"nGameId", "dtDeviceNow" (UTC), "scans": [...]}; a game's scans
// are deleted once its request succeeded, a failed game keeps its scans and the next game goes on.
// Scans queued while a send is under way wait for the next one. One flight at a time, whoever asks.
// Never fails.

#include <QCoro/QCoroTask>

#include "services/sync/single_flight.h"

class ApiService;

class QrScanSyncService {
 public:
  explicit QrScanSyncService(ApiService* api) : _api(api) {}

  ApiService* api() const { return _api; }

  // The number of scans sent.
  QCoro::Task<int> syncAllPending();
  bool isSyncing() const { return _flight.isRunning(); }

 private:
  QCoro::Task<int> _sendAll();

  ApiService* _api;
  SingleFlight<int> _flight;
};
