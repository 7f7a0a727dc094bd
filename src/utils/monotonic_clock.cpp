/*
 * Supplies the shared system clock, counting from its own construction.
 */
#include "utils/monotonic_clock.h"

#include <QElapsedTimer>

namespace {

class SystemMonotonicClock : public MonotonicClock {
 public:
  SystemMonotonicClock() { _timer.start(); }
  // Integer division drops the remainder: 1999 ns reads as 1 µs.
  qint64 nowMicroseconds() const override { return _timer.nsecsElapsed() / 1000; }

 private:
  QElapsedTimer _timer;
};

}  // namespace

const MonotonicClock& MonotonicClock::system() {
  static const SystemMonotonicClock clock;
  return clock;
}
