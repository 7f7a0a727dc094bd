#pragma once
// Waits in virtual time: each wait ends once the test has advanced the clock past its deadline, so
// a test walks through seconds of timers without sleeping.

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <chrono>

#include "utils/change_notifier.h"

namespace testing_support {

class VirtualWaits {
 public:
  std::chrono::milliseconds now() const { return _now; }
  int pending() const { return _pending; }

  QCoro::Task<void> wait(std::chrono::milliseconds delay) {
    const std::chrono::milliseconds deadline = _now + delay;
    ++_pending;
    while (_now < deadline) co_await qCoro(&_ticked, &ChangeNotifier::changed);
    --_pending;
  }

  void advance(std::chrono::milliseconds by) {
    _now += by;
    _ticked.notifyListeners();
  }

 private:
  ChangeNotifier _ticked;
  std::chrono::milliseconds _now{0};
  int _pending = 0;
};

}  // namespace testing_support
