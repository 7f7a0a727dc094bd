#pragma once
// A wait of a given length that a state holder is handed, so tests can run it in virtual time.
// The system's wait is a timer on the event loop.

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

using TimedWait = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

inline TimedWait systemTimedWait() {
  return [](std::chrono::milliseconds delay) { return QCoro::sleepFor(delay); };
}

namespace timed_wait_detail {
// Resumes its coroutine once: when the time is up, or when the timer goes with its owner.
struct OwnedTimer {
  QObject* owner;
  std::chrono::milliseconds delay;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) const {
    auto* timer = new QTimer(owner);
    timer->setSingleShot(true);
    auto resumed = std::make_shared<bool>(false);
    const auto resume = [waiting, resumed] {
      if (std::exchange(*resumed, true)) return;
      waiting.resume();
    };
    QObject::connect(timer, &QTimer::timeout, timer, [timer, resume] {
      timer->deleteLater();
      resume();
    });
    // No context object: the owner's end reaches the coroutine while the timer is destroyed.
    QObject::connect(timer, &QObject::destroyed, resume);
    timer->start(delay);
  }
  void await_resume() const noexcept {}
};

inline QCoro::Task<void> ownedSleep(QObject* owner, std::chrono::milliseconds delay) {
  // Named first, as every braced value before a co_await (GCC 12).
  const OwnedTimer timer{owner, delay};
  co_await timer;
}
}  // namespace timed_wait_detail

// The system's wait, ended early when `owner` goes: a coroutine of the owner suspended in a plain
// timer wait would otherwise keep its frame (and the timer) past the owner's end, for as long as
// the process lives once the event loop has stopped. The coroutine is resumed from the owner's
// destruction, so after each wait it must check that the owner is still there.
inline TimedWait ownedTimedWait(QObject* owner) {
  return [owner](std::chrono::milliseconds delay) {
    return timed_wait_detail::ownedSleep(owner, delay);
  };
}
