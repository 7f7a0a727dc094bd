#pragma once
// Waits in virtual time that end exactly at their deadlines: `advance` moves the time on and ends
// every wait due on the way, in the order of their deadlines, each at its own moment, so a test can
// read when things happened. Waits still pending when this goes away end then (declare it before
// the objects that wait, so they are gone by that time and their routines see it).

#include <QCoro/QCoroTask>
#include <chrono>
#include <coroutine>
#include <map>
#include <utility>

#include "utils/timed_wait.h"

namespace testing_support {

class ManualWaits {
 public:
  ManualWaits() = default;
  ManualWaits(const ManualWaits&) = delete;
  ManualWaits& operator=(const ManualWaits&) = delete;
  ~ManualWaits() {
    while (!_pending.empty()) resumeFirst();
  }

  std::chrono::milliseconds now() const { return _now; }
  int pending() const { return static_cast<int>(_pending.size()); }

  QCoro::Task<void> wait(std::chrono::milliseconds delay) {
    Due due{this, _now + delay};
    co_await due;
  }

  TimedWait waiter() {
    return [this](std::chrono::milliseconds delay) { return wait(delay); };
  }

  void advance(std::chrono::milliseconds by) {
    const std::chrono::milliseconds end = _now + by;
    while (!_pending.empty() && _pending.begin()->first.first <= end) resumeFirst();
    _now = end;
  }

 private:
  struct Due {
    ManualWaits* waits;
    std::chrono::milliseconds deadline;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
      waits->_pending.emplace(std::make_pair(deadline, waits->_order++), handle);
    }
    void await_resume() const noexcept {}
  };

  void resumeFirst() {
    const auto first = _pending.begin();
    if (first->first.first > _now) _now = first->first.first;
    const std::coroutine_handle<> handle = first->second;
    _pending.erase(first);
    handle.resume();
  }

  std::map<std::pair<std::chrono::milliseconds, long>, std::coroutine_handle<>> _pending;
  long _order = 0;
  std::chrono::milliseconds _now{0};
};

}  // namespace testing_support
