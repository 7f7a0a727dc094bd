#pragma once
// The run of the action a dialog or sheet that changes an event was handed (the opener's request,
// answering success). The view starts it and may be dismissed while it runs; the run goes on and
// its outcome still reaches the opener, so a change the server made is never lost to it.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>

#include "utils/change_notifier.h"

class EventChangeActionRun {
 public:
  bool isRunning() const { return _running; }
  bool isDone() const { return _done; }
  bool succeeded() const { return _succeeded; }

  // Runs `action` without waiting (one run at a time; a call while one runs does nothing), then
  // calls `onDone` with its outcome. `onDone` is dropped when `owner` is gone by then.
  void start(std::function<QCoro::Task<bool>()> action, QObject* owner,
             std::function<void(bool)> onDone);
  // The outcome of the run: at once when it has ended, after it otherwise; false when none ran.
  QCoro::Task<bool> outcome();

 private:
  bool _running = false;
  bool _done = false;
  bool _succeeded = false;
  std::shared_ptr<ChangeNotifier> _ended = std::make_shared<ChangeNotifier>();
  std::weak_ptr<EventChangeActionRun> _self;
  friend std::shared_ptr<EventChangeActionRun> makeEventChangeActionRun();
};

std::shared_ptr<EventChangeActionRun> makeEventChangeActionRun();
