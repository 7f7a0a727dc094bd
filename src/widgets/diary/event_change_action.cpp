/*
 * Runs an opener's coroutine detached from the view that started it. Starting marks the run busy
 * and spawns the coroutine; its end stores the result and notifies those awaiting the outcome, and
 * the owner's callback comes last.
 */
#include "widgets/diary/event_change_action.h"

#include <QCoro/QCoroSignal>

#include "utils/spawn.h"

std::shared_ptr<EventChangeActionRun> makeEventChangeActionRun() {
  auto run = std::make_shared<EventChangeActionRun>();
  // Weak, so that the run can hand out owning pointers to itself without keeping itself alive.
  run->_self = run;
  return run;
}

namespace {

QCoro::Task<void> runEventChangeAction(std::shared_ptr<EventChangeActionRun> run,
                                       std::function<QCoro::Task<bool>()> action,
                                       QPointer<QObject> owner, std::function<void(bool)> onDone,
                                       std::function<void(bool)> finish) {
  QCoro::Task<bool> running = action();
  const bool ok = co_await std::move(running);
  // Recorded before the owner check, so the outcome is kept even when the view is gone.
  finish(ok);
  if (owner && onDone) onDone(ok);
}

}  // namespace

void EventChangeActionRun::start(std::function<QCoro::Task<bool>()> action, QObject* owner,
                                 std::function<void(bool)> onDone) {
  if (_running) return;
  _running = true;
  _done = false;
  // The closure and the coroutine share ownership, so the run outlives a dismissed view.
  std::shared_ptr<EventChangeActionRun> self = _self.lock();
  auto finish = [self](bool ok) {
    self->_running = false;
    self->_done = true;
    self->_succeeded = ok;
    self->_ended->notifyListeners();
  };
  spawn(runEventChangeAction(self, std::move(action), QPointer<QObject>(owner), std::move(onDone),
                             std::move(finish)),
        QStringLiteral("EventChangeAction"));
}

QCoro::Task<bool> EventChangeActionRun::outcome() {
  std::shared_ptr<EventChangeActionRun> self = _self.lock();
  std::shared_ptr<ChangeNotifier> ended = _ended;
  if (self->_running) co_await qCoro(ended.get(), &ChangeNotifier::changed);
  co_return self->_done && self->_succeeded;
}
