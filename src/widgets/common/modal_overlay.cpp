/*
 * Covers the context's window with a scrim and keeps that window's input with its topmost
 * unfinished overlay. The constructor filters the window's events to follow its size; open() adds
 * the overlay to a process-wide list and filters the whole application's events. finish() or the
 * destructor, whichever comes first, sets the shared state's done flag and wakes the tasks waiting
 * in result(). The list's order decides which overlay acts on input.
 */
#include "widgets/common/modal_overlay.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include "widgets/common/theme.h"

namespace {

// Open overlays in opening order, per process; the last one of a window is its topmost.
QList<QPointer<ModalOverlay>>& openOverlays() {
  static QList<QPointer<ModalOverlay>> overlays;
  return overlays;
}

}  // namespace

ModalOverlay::ModalOverlay(QWidget* context) : QWidget(context->window()) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::StrongFocus);
  parentWidget()->installEventFilter(this);
  // An explicit hide keeps Qt from showing this child together with its window; only open() shows
  // it.
  hide();
}

ModalOverlay::~ModalOverlay() {
  openOverlays().removeAll(QPointer<ModalOverlay>(this));
  // A cleared QPointer equals a null one, so this drops entries whose overlay is already gone.
  openOverlays().removeAll(QPointer<ModalOverlay>());
  qApp->removeEventFilter(this);
  if (!_state->done) {
    _state->done = true;
    emit finished();
    _state->notifier.notifyListeners();
  }
}

ModalOverlay* ModalOverlay::of(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* overlay = qobject_cast<ModalOverlay*>(w)) return overlay;
  }
  return nullptr;
}

// Searches from the newest entry back. With A opened before B in one window, B is returned until
// it finishes, then A; overlays of other windows are passed over.
ModalOverlay* ModalOverlay::topmost(QWidget* context) {
  QWidget* window = context->window();
  const auto& overlays = openOverlays();
  for (auto it = overlays.crbegin(); it != overlays.crend(); ++it) {
    if (*it && !(*it)->isFinished() && (*it)->window() == window) return it->data();
  }
  return nullptr;
}

void ModalOverlay::open() {
  // Read before show() and setFocus() below move the focus, so finish() can give it back.
  _previousFocus = QApplication::focusWidget();
  openOverlays().append(this);
  qApp->installEventFilter(this);
  setGeometry(parentWidget()->rect());
  layoutPanel();
  show();
  raise();
  if (QWidget* focus = initialFocus()) focus->setFocus(Qt::OtherFocusReason);
}

void ModalOverlay::finish(std::optional<QVariant> value) {
  // The first answer wins. The flag is set before the focus change and the signals, so a finish()
  // called from within them returns here.
  if (_state->done) return;
  _state->done = true;
  _state->value = std::move(value);
  openOverlays().removeAll(QPointer<ModalOverlay>(this));
  qApp->removeEventFilter(this);
  hide();
  if (_previousFocus) _previousFocus->setFocus(Qt::OtherFocusReason);
  emit finished();
  _state->notifier.notifyListeners();
  // Deletion is deferred because finish() may be running inside this overlay's own event handler,
  // such as keyPressEvent().
  deleteLater();
}

QCoro::Task<std::optional<QVariant>> ModalOverlay::result() {
  return awaitState(QPointer<ModalOverlay>(this), _state);
}

// When the overlay has already ended, this returns the stored value without suspending, as no
// further signal would come.
QCoro::Task<std::optional<QVariant>> ModalOverlay::awaitState(QPointer<ModalOverlay> overlay,
                                                              std::shared_ptr<State> state) {
  // The state outlives the overlay, so the answer can be read after the overlay is gone.
  if (!state->done) co_await qCoro(&state->notifier, &ChangeNotifier::changed);
  co_return state->value;
}

bool ModalOverlay::isInside(QObject* object) const {
  for (QObject* o = object; o; o = o->parent()) {
    if (o == this) return true;
  }
  return false;
}

void ModalOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::withOpacity(Theme::instance().colors().scrim, scrimOpacity()));
}

void ModalOverlay::mousePressEvent(QMouseEvent* event) {
  if (!panelGeometry().contains(event->position().toPoint()) && _dismissible && _scrimDismisses) {
    finish(std::nullopt);
    return;
  }
  event->accept();
}

void ModalOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (_dismissible) finish(std::nullopt);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    layoutPanel();
    // The window must still handle its own resize.
    return false;
  }
  // Lower overlays stay passive, so one Escape ends just the topmost one.
  if (_state->done || topmost(this) != this || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  // Widgets of other windows, such as a popup menu, keep their input.
  if (widget->window() != window() || isInside(widget)) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
      // Keys meant for the page beneath go to the overlay instead, so Escape still dismisses it.
      if (event->type() == QEvent::KeyPress &&
          static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (_dismissible) finish(std::nullopt);
      }
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      return widget != window();  // the scrim itself gets them through the overlay
    case QEvent::FocusIn:
      // The zero delay lets the current focus change complete before focus is pulled back; the
      // overlay may have finished by then.
      QTimer::singleShot(0, this, [self = QPointer<ModalOverlay>(this)] {
        if (self && !self->isFinished()) {
          if (QWidget* focus = self->initialFocus()) focus->setFocus(Qt::OtherFocusReason);
        }
      });
      return false;
    default:
      return false;
  }
}
