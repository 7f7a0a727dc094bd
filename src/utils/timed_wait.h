#pragma once
// A wait of a given length that a state holder is handed, so tests can run it in virtual time.
// The system's wait is a timer on the event loop.

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <chrono>
#include <functional>

using TimedWait = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

inline TimedWait systemTimedWait() {
  return [](std::chrono::milliseconds delay) { return QCoro::sleepFor(delay); };
}
