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
