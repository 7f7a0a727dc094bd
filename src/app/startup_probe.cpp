#include "startup_probe.h"

#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

// Watches the whole application: the top-level window itself may paint nothing, while the page in
// it does; any paint inside the window counts as the window's first frame.
class FirstPaintWatch : public QObject {
 public:
  FirstPaintWatch(QWidget* window, std::function<void()> done)
      : QObject(window), _window(window), _done(std::move(done)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!_done || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!_window || widget->window() != _window) return false;
    // Called once this paint event has been handled, so the frame is complete.
    QTimer::singleShot(0, this, std::exchange(_done, nullptr));
    qApp->removeEventFilter(this);
    return false;
  }

 private:
  QPointer<QWidget> _window;
  std::function<void()> _done;
};

bool probing() { return !qEnvironmentVariableIsEmpty("ORVIK_STARTUP_PROBE"); }

void printPeak(const char* moment) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const long cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000L;
  std::printf("orvik-startup-probe %s peak-rss-kb=%ld cpu-ms=%ld\n", moment, usage.ru_maxrss,
              cpuMs);
  std::fflush(stdout);
}

bool gFirstFrameShown = false;
bool gSettled = false;

// ORVIK_STARTUP_PROBE=first-frame ends the process at the first frame: a profile of the start then
// holds nothing that came after it.
bool endAtFirstFrame() { return qgetenv("ORVIK_STARTUP_PROBE") == "first-frame"; }

void endWhenBothSeen() {
  // At once: the work queued behind the first frame would otherwise still run in this turn.
  if (gFirstFrameShown && endAtFirstFrame()) std::_Exit(0);
  if (!gFirstFrameShown || !gSettled) return;
  printPeak("settled");
  // After the events already queued: a deferred delete or a last write still runs.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

}  // namespace

void onFirstFrame(QWidget* window, std::function<void()> done) {
  if (!window || !done) return;
  qApp->installEventFilter(new FirstPaintWatch(window, std::move(done)));
}

void installStartupProbe(QWidget* window) {
  if (!probing() || !window) return;
  onFirstFrame(window, [] {
    printPeak("first-frame");
    gFirstFrameShown = true;
    endWhenBothSeen();
  });
}

void startupStepsDone() {
  if (probing()) printPeak("steps-done");
}

void startupSettled() {
  if (!probing() || gSettled) return;
  gSettled = true;
  endWhenBothSeen();
}
