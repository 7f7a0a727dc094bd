#pragma once
// The race stopwatch: the stored stopwatch events, the running timer and its laps.
//
// So far only the construction exists: the timer is idle and the load of the stored events, which
// starts at once, finds none.

#include <QCoro/QCoroTask>

#include "utils/change_notifier.h"
#include "utils/spawn.h"

class StopwatchService;

class StopwatchProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit StopwatchProvider(StopwatchService* service, QObject* parent = nullptr)
      : ChangeNotifier(parent), _service(service) {
    spawn(loadEvents(), QStringLiteral("StopwatchProvider.loadEvents"));
  }

  StopwatchService* service() const { return _service; }
  // -- pending changes screen: what it reads (stand-in values until the queue lands) --
  // Unsent results.
  int pendingCount() const { return 0; }
  // A syncPending run is under way.
  bool isSyncing() const { return false; }
  // Sends the unsent results.
  QCoro::Task<void> syncPending() { co_return; }
  // -- end pending changes screen --
  bool isTimerRunning() const { return false; }
  bool loadStarted() const { return _loadStarted; }

  QCoro::Task<void> loadEvents() {
    _loadStarted = true;
    co_return;
  }

 private:
  StopwatchService* _service;
  bool _loadStarted = false;
};
