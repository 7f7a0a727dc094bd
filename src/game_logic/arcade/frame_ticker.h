#pragma once
// The per-frame clock of the games that move on their own (the flying bird, later the action
// games), and the one rule that turns its frame times into steps of the game.
//
// A ticker reports every frame with the time since it was started. The page's is a precise timer
// at about 60 frames a second timed by a monotonic clock; tests drive a manual one frame by frame.
// FrameSteps keeps the previous frame: the first frame after a (re)start only sets it, so a start
// or a resume moves nothing, and a step is clamped to [0, 0.05] s, so a stalled machine (a
// debugger, a suspended laptop, a busy UI thread) slows the game instead of letting it jump through
// a pipe or the ground.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <optional>

class FrameTicker : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Starts again: later frames count from now.
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;

 signals:
  void frame(qint64 microsecondsSinceStart);
};

class PreciseFrameTicker : public FrameTicker {
  Q_OBJECT
 public:
  static constexpr int kFrameMs = 16;
  explicit PreciseFrameTicker(QObject* parent = nullptr);
  void start() override;
  void stop() override;
  bool isRunning() const override { return _timer.isActive(); }

 private:
  QTimer _timer;
  QElapsedTimer _since;
};

// A ticker whose frames come from the caller; for tests.
class ManualFrameTicker : public FrameTicker {
  Q_OBJECT
 public:
  using FrameTicker::FrameTicker;
  void start() override {
    _running = true;
    _now = 0;
  }
  void stop() override { _running = false; }
  bool isRunning() const override { return _running; }
  // One frame `microseconds` after the previous one (or the start); nothing while stopped.
  void advance(qint64 microseconds) {
    if (!_running) return;
    _now += microseconds;
    emit frame(_now);
  }

 private:
  bool _running = false;
  qint64 _now = 0;
};

class FrameSteps {
 public:
  static constexpr double kMaxStepSeconds = 0.05;
  // The step in seconds since the previous frame; none for the first frame after a reset.
  std::optional<double> next(qint64 microsecondsSinceStart);
  void reset() { _last.reset(); }

 private:
  std::optional<qint64> _last;
};
