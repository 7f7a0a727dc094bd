#pragma once
// Starts sync runs and shows their state: the status, the end time of the last successful run,
// whether the last run found the server, the progress text of the run under way, and the error
// text of the last run when it failed.
//
// One run at a time. A request that arrives while a run is under way returns at once, but it is
// remembered: when the run ends, one more run follows (with the year of the latest such request),
// so what was queued meanwhile is sent without waiting for the next trigger. Any number of such
// requests make one follow-up. After every run the data provider is reloaded and listeners are
// notified; they are also notified when a run starts and at each progress text. sync() never fails.
//
// While the hold answers true (another user signed in and has not yet said what becomes of the
// previous user's queued changes) no run starts: a request returns at once and is not remembered,
// so nothing queued by one account goes out under another.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "providers/diary/data_provider.h"
#include "services/sync/sync_service.h"  // SyncStatus, SyncResult
#include "utils/change_notifier.h"

class SyncProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  SyncProvider(SyncService* service, DataProvider* data, QObject* parent = nullptr);

  SyncStatus status() const { return _status; }
  // True from a run's start until it, its follow-up and the reload after them are done.
  bool isRunning() const { return _running; }
  const std::optional<QDateTime>& lastSyncTime() const { return _lastSyncTime; }
  bool isOnline() const { return _isOnline; }
  const std::optional<QString>& currentStep() const { return _currentStep; }
  // The error text of the last run when it failed (describeError of its failure); none after a
  // successful run and while a run is under way.
  const std::optional<QString>& lastError() const { return _lastError; }
  // The line a screen shows for the last failed run, "Synchronizace selhala: …" in the user's
  // language, ending in the failure as the user reads it (no request line); none unless the last
  // run failed.
  std::optional<QString> failureText() const;

  // Every request made, a remembered one included, and the year of the latest.
  int requestCount() const { return _requests; }
  std::optional<int> lastRequestedYear() const { return _lastYear; }

  // Completes when the run (and any follow-up it gathered) and the reload are done, or at once
  // when a run is already under way. `manual` changes nothing in the run.
  QCoro::Task<void> sync(bool manual = false, std::optional<int> year = std::nullopt);

  void setHold(std::function<bool()> held) { _held = std::move(held); }
  bool isHeld() const { return _held && _held(); }

 private:
  SyncService* _service;
  DataProvider* _data;
  SyncStatus _status = SyncStatus::idle;
  std::optional<QDateTime> _lastSyncTime;
  bool _isOnline = true;
  std::optional<QString> _currentStep;
  std::optional<QString> _lastError;
  std::optional<QString> _lastUserError;
  bool _running = false;
  bool _followUp = false;
  std::optional<int> _followUpYear;
  int _requests = 0;
  std::optional<int> _lastYear;
  std::function<bool()> _held;
};
