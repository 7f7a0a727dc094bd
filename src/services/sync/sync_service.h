#pragma once
// One synchronisation with the server: first every queue of changes made on the device is sent, in
// a fixed order, then the reference data (groups, campers, the points summary and the events) is
// pulled into the local boxes. The outcome is a SyncResult; syncAll never fails.
//
// Order: pending events ("Odesílání čekajících změn…" before it), campers, comments, attachments,
// arcade results, stopwatch results, explorer cells, explorer revisits, explorer finished trails,
// QR scans, error reports;
// then groups ("Načítání skupin…"), campers ("Načítání táborniků…"), summary ("Načítání
// statistik…") and events ("Načítání událostí…"). The queue steps keep their failures on the items;
// a failing pull ends the run.
//
// Queued diary items: each run first puts items left "syncing" by an interrupted run back to
// pending, so they are sent again. Each item is read again by its key right before it is sent: one
// the user discarded while the run was under way is not sent. An item goes syncing, is sent, and is
// deleted; on failure it goes to error with its error text and is tried again by the next run.
//
// Events pull: the watermark is the server's time of the first page (its "Date" header; the device
// clock only when the answer has none), stored in UTC when the merge is done; each pull asks for
// changes since the stored watermark minus a small overlap, so a change made on the server while a
// pull was under way is pulled by the next run (repeats merge by id), whatever the device clock
// says. Events the overlap brings back unchanged are not written: a pull without real changes
// writes nothing and keeps the stored watermark. A later page that is not a proper page fails the
// pull: nothing is written and the watermark stays, so the next run asks again. The watermark is
// kept with the server it was taken on; on any other server the pull is a full one, which replaces
// the stored events even when it brings none.
//
// A run belongs to the session it started in (AuthService::sessionGeneration): each step and each
// queued item first checks that the session is still the same, and a run whose user signed out
// (or was replaced by another) stops there with an error result, sending nothing more. Its items
// stay queued.
//
// No state between runs and no timer; SyncProvider keeps runs from overlapping. The explorer cells,
// revisits and trails go through one flight per queue, shared with every other caller of those
// steps.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "services/auth/auth_service.h"
#include "services/auth/data_owners.h"
#include "services/sync/single_flight.h"
#include "utils/error_utils.h"
#include "utils/json.h"

class ApiService;
class ArcadeScoreService;
class DatabaseService;
class ErrorReportService;
class QrScanSyncService;
class StopwatchService;

// The state of a sync as the application shows it. A SyncResult uses only success and error.
enum class SyncStatus { idle, syncing, success, error };

// The outcome of one run.
struct SyncResult {
  SyncStatus status = SyncStatus::success;
  std::optional<QString> message;  // describeError of the failure; none on success
  QDateTime time;                  // local time the run ended
  bool isOffline = false;          // on error: the server was out of reach
  // On error: the failure in the user's words (describeErrorForUser); none: the message serves.
  std::optional<QString> userMessage;

  static SyncResult succeeded(QDateTime time) {
    return {SyncStatus::success, std::nullopt, time, false, std::nullopt};
  }
  static SyncResult failed(QString message, QDateTime time, bool offline,
                           std::optional<QString> userMessage = std::nullopt) {
    return {SyncStatus::error, std::move(message), time, offline, std::move(userMessage)};
  }
};

// The session a sync run started in has ended: the run stops, nothing more is sent. It reads, as
// every failure the user is shown, in Czech.
class SyncSessionEnded : public std::runtime_error, public DescribedFailure {
 public:
  SyncSessionEnded() : std::runtime_error("the session that started this sync run has ended") {}
  QString describe() const override {
    return QStringLiteral("Synchronizace skončila: uživatel byl odhlášen");
  }
  QString stackText() const override { return {}; }
};

class SyncService {
 public:
  using StepCallback = std::function<void(const QString& step)>;

  // How far before the stored watermark an incremental events pull asks.
  static constexpr std::chrono::milliseconds kEventsPullOverlap{60000};

  // Keeps the services; makes no request. The QR scan sync is the application's one
  // (QrScanSyncService::makeApplications), shared with the game page's holder.
  SyncService(ApiService* api, DatabaseService* database, ArcadeScoreService* arcadeScores,
              StopwatchService* stopwatch, ErrorReportService* errorReports,
              std::shared_ptr<QrScanSyncService> qrScanSync);
  // A run still under way (the application is closing) stops at its next step or item without
  // touching this service or its collaborators again.
  ~SyncService() { *_alive = false; }

  ApiService* api() const { return _api; }
  DatabaseService* database() const { return _database; }
  ArcadeScoreService* arcadeScores() const { return _arcadeScores; }
  StopwatchService* stopwatch() const { return _stopwatch; }
  ErrorReportService* errorReports() const { return _errorReports; }
  QrScanSyncService* qrScanSync() const { return _qrScanSync.get(); }
  // The same service, for the holders that send the QR queue themselves (the game page's).
  const std::shared_ptr<QrScanSyncService>& sharedQrScanSync() const { return _qrScanSync; }

  // `year` is used by the summary pull only; `onStep` receives each progress text at once. One run
  // at a time in the process, whichever instance asks (the application's and the background
  // task's): a call while a run is under way waits for that run and receives its result.
  QCoro::Task<SyncResult> syncAll(std::optional<int> year = std::nullopt, StepCallback onStep = {});
  static SingleFlight<SyncResult>& processRun();

  // Who the queue steps send for (the stores by default); tests hand their own.
  void setOwnersReader(DataOwnersReader reader) { _readOwners = std::move(reader); }

  // The steps, in run order. The queue steps send for `session` only (SyncSessionEnded once it
  // has ended), and only the signed-in owner's items: another's wait for their own run.
  QCoro::Task<void> syncPendingEvents(quint64 session = AuthService::sessionGeneration());
  QCoro::Task<void> syncPendingCampers(quint64 session = AuthService::sessionGeneration());
  QCoro::Task<void> syncPendingComments(quint64 session = AuthService::sessionGeneration());
  QCoro::Task<void> syncPendingAttachments(quint64 session = AuthService::sessionGeneration());
  // The number of records marked synced; through the process's one flight per queue, which the
  // explorer's own sync shares. A failure is logged and ends the step only.
  QCoro::Task<int> syncPendingExplorerCells();
  QCoro::Task<int> syncPendingExplorerRevisits();
  QCoro::Task<int> syncPendingExplorerTrails();
  QCoro::Task<void> syncGroups();
  QCoro::Task<void> syncCampers();
  QCoro::Task<void> syncSummary(std::optional<int> year);
  QCoro::Task<void> syncEvents(quint64 session = AuthService::sessionGeneration());

  // Items of the four diary queues left "syncing" (a run cut off during a send) go back to
  // pending.
  QCoro::Task<void> resetInterruptedSends();

  // A time-out or a failed connection of a request: the server is out of reach.
  static bool _isOfflineError(const std::exception_ptr& error);
  // The error text stored on a failed comment.
  static QString _pendingSyncErrorMessage(const std::exception_ptr& error);
  // The server's message in an answer body, or none.
  static std::optional<QString> _serverMessage(const Json& body);

 private:
  QCoro::Task<SyncResult> _runAll(std::optional<int> year, StepCallback onStep);
  QCoro::Task<void> _sendPendingComment(QString localId);

  ApiService* _api;
  DatabaseService* _database;
  ArcadeScoreService* _arcadeScores;
  StopwatchService* _stopwatch;
  ErrorReportService* _errorReports;
  std::shared_ptr<QrScanSyncService> _qrScanSync;
  DataOwnersReader _readOwners;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
