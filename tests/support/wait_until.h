#pragma once
// The one wait of the tests: lets the event loop run (posted events, timers, deferred deletions)
// until a condition holds or the time is up.

#include <QElapsedTimer>
#include <QTest>
#include <functional>

namespace testing_support {

// Answers whether `condition` held before `timeoutMs` passed.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeoutMs) return false;
    QTest::qWait(5);
  }
  return true;
}

// The same wait under the name the widget and screen tests use; one function, so that the helpers
// of several test files can be seen together. The same deadline too: a sanitized build on a loaded
// two-core machine runs its screens at a fraction of their speed, and a wait that ends early only
// turns a slow machine into a failure.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
  return waitUntil(done, timeoutMs);
}

}  // namespace testing_support
