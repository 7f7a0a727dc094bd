#pragma once
// The race stopwatch: the stored stopwatch events, the running timer and its laps.
//
// So far only the construction exists: the timer is idle and the load of the stored events, which
// starts at once, finds none.

#include <QCoro/QCoroTask>
#include <QPointer>

#include "services/stopwatch_service.h"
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
  // -- pending changes screen: what it reads --
  // Unsent results.
  int pendingCount() const { return _service ? _service->pendingCount() : 0; }
  // The queue is being sent, by this holder or by a sync run.
  bool isSyncing() const { return _service && _service->isSyncing(); }
  // Sends the unsent results through the queue's one flight, which the sync run shares: while a
  // run sends them this waits for that run instead of sending again. Notifies when the send starts
  // and when it has ended.
  QCoro::Task<void> syncPending() {
    QPointer<StopwatchProvider> self(this);
    StopwatchService* service = _service;
    if (!service) co_return;
    auto send = service->syncPending();
    notifyListeners();
    co_await std::move(send);
    if (self) notifyListeners();
  }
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
