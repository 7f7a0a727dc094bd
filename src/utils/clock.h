#pragma once
// The one source of "now" for code whose behaviour depends on time, so tests can fix or advance it.

#include <QDateTime>
#include <memory>

class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime now() const { return QDateTime::currentDateTime(); }
  qint64 nowMs() const { return now().toMSecsSinceEpoch(); }

  // The clock in use; the system clock unless a test installed another. The caller keeps ownership
  // of an installed clock and must reset it (nullptr) before destroying it.
  static const Clock& instance();
  static void install(const Clock* clock);
};

// A clock that stands still until told to move; for tests.
class FixedClock : public Clock {
 public:
  explicit FixedClock(QDateTime start) : _now(std::move(start)) {}
  QDateTime now() const override { return _now; }
  void set(QDateTime time) { _now = std::move(time); }
  void advanceMs(qint64 ms) { _now = _now.addMSecs(ms); }

 private:
  QDateTime _now;
};

// Names the machine's zone to the C library once, as TZ=":/etc/localtime", when TZ is unset and
// that file exists. Without TZ, glibc looks at /etc/localtime again at every local-time conversion
// (a system call each), which was most of what reading 10,000 stored event times cost; Qt takes
// this value as the system zone. A change of the machine's zone is seen at the next start. Call it
// first in main, before any thread starts (it sets the environment).
void pinLocalTimeZone();
