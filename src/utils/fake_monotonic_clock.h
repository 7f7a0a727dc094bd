#pragma once
// The clock of tests. A stand-in for tests and the screens tool: the shipped client links none of
// the fakes.

#include "utils/monotonic_clock.h"

// A clock that stands still until told to move; for tests.
class FakeMonotonicClock : public MonotonicClock {
 public:
  qint64 nowMicroseconds() const override { return _now; }
  void advanceMicroseconds(qint64 us) { _now += us; }
  void advanceMs(qint64 ms) { _now += ms * 1000; }

 private:
  qint64 _now = 1'000'000;
};
