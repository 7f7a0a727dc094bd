#include "startup_probe.h"

#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

// Watches the whole application: the top-level window itself may paint nothing, while the page in
// it does; any paint inside the window counts as the window's first frame.
class FirstPaintProbe : public QObject {
 public:
  explicit FirstPaintProbe(QWidget* window) : QObject(window), _window(window) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (_done || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!_window || widget->window() != _window) return false;
    _done = true;
    // Reported once this paint event has been handled, so the frame is complete.
    QTimer::singleShot(0, qApp, [] {
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      std::printf("orvik-startup-probe first-frame peak-rss-kb=%ld\n", usage.ru_maxrss);
      std::fflush(stdout);
      QCoreApplication::exit(0);
    });
    qApp->removeEventFilter(this);
    return false;
  }

 private:
  QPointer<QWidget> _window;
  bool _done = false;
};

}  // namespace

void installStartupProbe(QWidget* window) {
  if (qEnvironmentVariableIsEmpty("ORVIK_STARTUP_PROBE") || !window) return;
  qApp->installEventFilter(new FirstPaintProbe(window));
}
