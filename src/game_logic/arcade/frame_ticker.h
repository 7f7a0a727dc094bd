#pragma once
// The per-frame clock of the games that move on their own (the flying bird, the action games), and
// the rules that turn its frame times into steps of the game and into seconds of play.
//
// A ticker reports every frame with the time since it was started. The page's is a precise timer
// at about 60 frames a second timed by a monotonic clock; tests drive a manual one frame by frame
// (installFrameTickerFactory hands manual ones to the game page).
// FrameSteps keeps the previous frame: the first frame after a (re)start only sets it, so a start
// or a resume moves nothing, and a step is clamped to [0, 0.05] s, so a stalled machine (a
// debugger, a suspended laptop, a busy UI thread) slows the game instead of letting it jump through
// a pipe or the ground. A game whose rules take the real time (a drawing against the clock) may
// take steps unclamped.
// FrameSeconds counts whole seconds of play on the frames of a second ticker: at most one per
// frame.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <limits>
#include <memory>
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

// The tickers the game page makes: precise ones, unless a test installed a factory of its own
// (an empty one returns to precise tickers).
using FrameTickerFactory = std::function<std::unique_ptr<FrameTicker>()>;
void installFrameTickerFactory(FrameTickerFactory factory);
std::unique_ptr<FrameTicker> makeFrameTicker();

class FrameSteps {
 public:
  static constexpr double kMaxStepSeconds = 0.05;
  // `clamped` false: a step is the whole time since the previous frame.
  explicit FrameSteps(bool clamped = true)
      : _max(clamped ? kMaxStepSeconds : std::numeric_limits<double>::infinity()) {}
  // The step in seconds since the previous frame; none for the first frame after a reset.
  std::optional<double> next(qint64 microsecondsSinceStart);
  void reset() { _last.reset(); }

 private:
  double _max;
  std::optional<qint64> _last;
};

class FrameSeconds {
 public:
  // Whether the frame at `t` completes a second of play: at least one second since the mark. The
  // mark then moves to the frame itself, so a long frame counts one second, not several.
  bool next(qint64 microsecondsSinceStart);
  // Play (re)starts: time until now counts for nothing.
  void reset(qint64 microsecondsSinceStart = 0) { _mark = microsecondsSinceStart; }

 private:
  qint64 _mark = 0;
};
