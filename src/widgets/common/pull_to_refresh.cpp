/*
 * Watches the events of a scroll area's viewport and turns a drag or wheel movement at the top
 * into a pull distance, which positions a floating indicator. Mouse and wheel both feed setPull
 * and end in release, which starts refresh when the threshold was reached. While _refreshing is
 * set, the indicator belongs to the running refresh and new pulls are ignored. The refresh task is
 * awaited, so the widget may be gone by the time it ends.
 */
#include "widgets/common/pull_to_refresh.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "l10n/app_localizations.h"
#include "utils/spawn.h"
#include "widgets/common/theme.h"

// The round indicator: an arc that grows with the pull and spins while refreshing.
class PullIndicator : public QWidget {
 public:
  explicit PullIndicator(QWidget* parent) : QWidget(parent) {
    setFixedSize(48, 48);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _spin.setInterval(16);
    QObject::connect(&_spin, &QTimer::timeout, this, [this] {
      _angle = (_angle + 8) % 360;
      update();
    });
  }
  void setProgress(double progress) {
    _progress = std::clamp(progress, 0.0, 1.0);
    update();
  }
  void setSpinning(bool spinning) {
    spinning ? _spin.start() : _spin.stop();
    update();
  }
  bool spinning() const { return _spin.isActive(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = Theme::instance().colors();
    const QRectF disc = QRectF(rect()).adjusted(4, 4, -4, -4);
    p.setPen(Qt::NoPen);
    // Three faint black discs, each larger than the next and shifted down by one pixel, add up to
    // a soft shadow.
    for (int i = 3; i > 0; --i) {
      p.setBrush(QColor(0, 0, 0, 10));
      p.drawEllipse(disc.adjusted(-i, -i + 1, i, i + 1));
    }
    p.setBrush(c.surfaceContainerHigh);
    p.drawEllipse(disc);
    p.setPen(QPen(c.primary, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF ring = disc.adjusted(10, 10, -10, -10);
    if (_spin.isActive()) {
      p.drawArc(ring, -_angle * 16, 270 * 16);
    } else {
      p.setOpacity(0.4 + 0.6 * _progress);
      // Starts at twelve o'clock and grows clockwise up to 300 degrees at full progress.
      p.drawArc(ring, 90 * 16, -int(_progress * 300) * 16);
    }
  }

 private:
  QTimer _spin;
  int _angle = 0;
  double _progress = 0;
};

PullToRefresh::PullToRefresh(QAbstractScrollArea* view, QWidget* parent)
    : QWidget(parent), _view(view) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  _indicator = new PullIndicator(this);
  _indicator->hide();
  view->viewport()->installEventFilter(this);
  _wheelSettle.setSingleShot(true);
  _wheelSettle.setInterval(220);
  // A wheel has no release event, so 220 ms without a further step counts as letting go. While the
  // left button is down, the drag's own release decides instead.
  connect(&_wheelSettle, &QTimer::timeout, this, [this] {
    if (!_pressed) release();
  });
  _indicator->setAccessibleName(
      AppLocalizations::pair(QStringLiteral("Obnovování"), QStringLiteral("Refreshing")));
}

bool PullToRefresh::atTop() const {
  const QScrollBar* bar = _view->verticalScrollBar();
  return !bar || bar->value() <= bar->minimum();
}

// During a refresh only the distance is stored; visibility and progress stay with the running
// refresh.
void PullToRefresh::setPull(double pull) {
  _pull = std::max(0.0, pull);
  if (!_refreshing) {
    _indicator->setVisible(_pull > 0);
    _indicator->setProgress(_pull / kThreshold);
  }
  placeIndicator();
}

void PullToRefresh::setTopInset(int inset) {
  _topInset = inset;
  placeIndicator();
}

void PullToRefresh::placeIndicator() {
  // With a threshold of 80 the indicator rests at a travel of 60 while refreshing, and a pull
  // moves it by at most 100. The 48 pixel indicator therefore sits at 40 above the inset when
  // idle, and 20 below it while refreshing.
  const double travel = _refreshing ? kThreshold * 0.75 : std::min(_pull, kThreshold * 1.25);
  _indicator->move((width() - _indicator->width()) / 2,
                   _topInset + int(travel) - _indicator->height() + 8);
  _indicator->raise();
}

// The indicator is in no layout, so it must be centred again whenever the width changes.
void PullToRefresh::resizeEvent(QResizeEvent*) { placeIndicator(); }

void PullToRefresh::release() {
  // Decided before setPull(0) clears the distance it depends on.
  const bool fire = _pull >= kThreshold && !_refreshing;
  _pulling = false;
  setPull(0);
  if (fire) spawn(refresh(), QStringLiteral("PullToRefresh"), ErrorKind::caught);
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _view->viewport()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton) {
        _pressed = true;
        _pulling = false;
        _pressY = e->position().y();
      }
      // The press still reaches the view, since it may turn out to be an ordinary click.
      return false;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (!_pressed || _refreshing) return false;
      const double dy = e->position().y() - _pressY;
      // More than 8 pixels of downward movement are needed, so a slightly shaky click starts no
      // pull. With the factor of 0.6 below, the threshold takes a drag of about 134 pixels.
      if (!_pulling && dy > 8 && atTop()) _pulling = true;
      if (!_pulling) return false;
      setPull(dy * 0.6);  // resistance: the indicator moves slower than the pointer
      return true;        // no drag selection while pulling
    }
    case QEvent::MouseButtonRelease: {
      _pressed = false;
      if (!_pulling) return false;
      release();
      return true;
    }
    case QEvent::Wheel: {
      auto* e = static_cast<QWheelEvent*>(event);
      // Pixel deltas are preferred where the device reports them. A usual wheel notch of 120
      // becomes 60 here and 30 of pull below, so three notches in quick succession reach 90 and
      // fire.
      const int dy = e->pixelDelta().y() != 0 ? e->pixelDelta().y() : e->angleDelta().y() / 2;
      // Scrolling down is taken only while there is a pull to give back; otherwise the view
      // scrolls as usual.
      if (_refreshing || !atTop() || (dy <= 0 && _pull <= 0)) return false;
      setPull(_pull + dy * 0.5);
      _wheelSettle.start();
      return true;
    }
    default:
      return false;
  }
}

QCoro::Task<void> PullToRefresh::refresh() {
  if (_refreshing) co_return;
  QPointer<PullToRefresh> self(this);
  // Replacing the callback or deleting the widget during the wait would otherwise destroy the
  // function object, and its captures, under the running task.
  const Refresh refresh = _refresh;  // kept in this frame for the whole wait
  _refreshing = true;
  _indicator->show();
  _indicator->setSpinning(true);
  placeIndicator();
  emit refreshStarted();
  std::exception_ptr failure;
  if (refresh) {
    try {
      co_await refresh();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (self) {
    // Cleared before setPull(0), which leaves the indicator alone while this flag is set.
    self->_refreshing = false;
    self->_indicator->setSpinning(false);
    self->_indicator->hide();
    self->setPull(0);
    emit self->refreshFinished();
  }
  // Kept in a local until now so that the indicator is cleaned up on failure too, and the
  // exception survives the widget's deletion.
  if (failure) std::rethrow_exception(failure);
}
