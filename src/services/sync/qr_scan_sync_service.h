#pragma once
// Sends the QR scans queued offline (box "pending_qr_scans"), game by game: one POST to
// "/api/v2/qr/sync" per game with {"nGameId", "dtDeviceNow" (UTC), "scans": [...]}; a game's scans
// are deleted once its request succeeded, a failed game keeps its scans and the next game goes on.
// Scans queued while a send is under way wait for the next one. Never fails.
//
// The application has one service (application()), made by its service graph and handed to the
// sync run and to the game page's holder; the background task uses it too while it lives. Its one
// flight keeps a scan from being posted twice at once, whichever of them asks.
//
// A game whose request the server refuses with a 4xx (other than 401, 408 and 429, which say
// nothing about the scans) is sent again scan by scan: each scan the server refuses on its own is
// marked failed (errorMessage) and is never sent again, the others go on. Every send belongs to a
// session (the one handed in, else the one it started under) and stops before its next request,
// of a game or of a single scan, once that session has ended.
//
// Every scan keeps its owner (models/data_owner.h): a send takes only the signed-in owner's scans,
// the rest stays queued for its own owner. Each send leaves one line in the QR log: "sync-ok"
// with the count sent, or "sync-error" with the count queued and the failure.

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "services/auth/data_owners.h"
#include "services/sync/single_flight.h"

class ApiService;
struct PendingQrScan;

class QrScanSyncService {
 public:
  explicit QrScanSyncService(ApiService* api);

  // The application's service, made once for its server client; later calls answer the same one
  // while it lives.
  static std::shared_ptr<QrScanSyncService> makeApplications(ApiService* api);
  // The application's service while it lives; none otherwise (a background run on its own).
  static std::shared_ptr<QrScanSyncService> application();

  ApiService* api() const { return _api; }
  // Who is signed in, asked by every send and every stamp; by default the stores are read.
  void setOwnersReader(DataOwnersReader reader) { _readOwners = std::move(reader); }

  // The number of scans sent. `session`, when given, is the sync run's (else the one of the
  // send's start): nothing more is sent once it has ended.
  QCoro::Task<int> syncAllPending(std::optional<quint64> session = std::nullopt);
  // Joins a send under way, then sends what the game still has queued; answers how many of the
  // game's scans queued at the call have gone (0: nothing queued, or the send failed).
  QCoro::Task<int> syncGame(qint64 gameId, std::optional<quint64> session = std::nullopt);
  bool isSyncing() const;
  // Why the last send of this service left scans queued (the failure's own text); none after a
  // send where every request went through.
  const std::optional<QString>& lastFailure() const { return _lastFailure; }

  // Stamps the signed-in owner on a scan that has none; nobody signed in leaves it without.
  QCoro::Task<void> stamp(PendingQrScan& scan);

 private:
  QCoro::Task<int> _send(std::optional<qint64> onlyGame, std::optional<quint64> session);
  // Until no send of this service is under way.
  QCoro::Task<void> _waitForFlights();

  ApiService* _api;
  DataOwnersReader _readOwners;
  std::optional<QString> _lastFailure;
  SingleFlight<int> _flight;
};
