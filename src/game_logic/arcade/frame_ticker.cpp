/*
 * Turns QTimer timeouts into frames stamped with microseconds of elapsed time, so a late timeout
 * still reports the real time. makeFrameTicker picks the installed factory or the precise ticker;
 * a game then feeds the frame times to FrameSteps for movement and to FrameSeconds for whole
 * seconds.
 */
#include "game_logic/arcade/frame_ticker.h"

#include <algorithm>
#include <utility>

PreciseFrameTicker::PreciseFrameTicker(QObject* parent) : FrameTicker(parent) {
  _timer.setTimerType(Qt::PreciseTimer);
  _timer.setInterval(kFrameMs);
  connect(&_timer, &QTimer::timeout, this, [this] { emit frame(_since.nsecsElapsed() / 1000); });
}

void PreciseFrameTicker::start() {
  _since.start();
  _timer.start();
}

void PreciseFrameTicker::stop() { _timer.stop(); }

namespace {

FrameTickerFactory& installedFactory() {
  static FrameTickerFactory factory;
  return factory;
}

}  // namespace

void installFrameTickerFactory(FrameTickerFactory factory) {
  installedFactory() = std::move(factory);
}

std::unique_ptr<FrameTicker> makeFrameTicker() {
  if (const FrameTickerFactory& factory = installedFactory()) return factory();
  return std::make_unique<PreciseFrameTicker>();
}

std::optional<double> FrameSteps::next(qint64 microsecondsSinceStart) {
  // The frame is stored before the early return, so even a first frame becomes the base of the
  // next step.
  const std::optional<qint64> last = std::exchange(_last, microsecondsSinceStart);
  if (!last) return std::nullopt;
  const double seconds = double(microsecondsSinceStart - *last) / 1'000'000.0;
  // Clamped, 200,000 µs gives 0.05 s instead of 0.2; a time that went backwards gives 0, never a
  // negative step.
  return std::clamp(seconds, 0.0, _max);
}

bool FrameSeconds::next(qint64 microsecondsSinceStart) {
  if (microsecondsSinceStart - _mark < 1'000'000) return false;
  _mark = microsecondsSinceStart;
  return true;
}
