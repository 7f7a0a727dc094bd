#pragma once
// A one-shot latch a coroutine waits on while several signals may end the wait: connect each of
// them to `fire`, then await `wait`. Lives in the waiting coroutine's frame, so nothing outlives
// the wait.

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>

class SignalLatch : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  void fire() {
    if (_fired) return;
    _fired = true;
    emit fired();
  }
  bool hasFired() const { return _fired; }
  void reset() { _fired = false; }

  // True once fired (at once when it already was), false when `timeout` passed first.
  QCoro::Task<bool> wait(std::chrono::milliseconds timeout) {
    if (_fired) co_return true;
    const auto result = co_await qCoro(this, &SignalLatch::fired, timeout);
    co_return result.has_value();
  }

 signals:
  void fired();

 private:
  bool _fired = false;
};
