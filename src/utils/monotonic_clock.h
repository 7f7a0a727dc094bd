#pragma once
// A time source that only moves forward, for measuring durations: changes of the wall clock (a
// time sync, a zone change, the user setting the time) never move it. Tests install a fake.

#include <QtGlobal>

class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  // Microseconds since an arbitrary fixed start; never decreases.
  virtual qint64 nowMicroseconds() const = 0;

  // The machine's monotonic clock (QElapsedTimer).
  static const MonotonicClock& system();
};

// A clock that stands still until told to move; for tests.
class FakeMonotonicClock : public MonotonicClock {
 public:
  qint64 nowMicroseconds() const override { return _now; }
  void advanceMicroseconds(qint64 us) { _now += us; }
  void advanceMs(qint64 ms) { _now += ms * 1000; }

 private:
  qint64 _now = 1'000'000;
};
