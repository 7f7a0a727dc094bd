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
