#pragma once
// The base of the in-window modal views (bottom sheets and dialogs).
//
// A `ModalOverlay` is a child of the top-level window that covers it with a scrim and shows one
// panel of content. While it is the topmost overlay of its window, keyboard and mouse input for the
// widgets beneath it is swallowed and focus is kept inside it, so it is modal without being a
// separate OS window (it therefore follows the theme, renders offscreen and never gets lost behind
// its parent).
//
// It ends exactly once, with a value or with none: `finish(value)` from its content, none on
// Escape, on a click on the scrim (when dismissible) and when it is destroyed unfinished (its
// window closed). `result()` waits for that answer; the overlay deletes itself after answering.
// Callers holding the task must check their own QPointer after awaiting it: their view may be gone
// by then.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>

#include "utils/change_notifier.h"

class ModalOverlay : public QWidget {
  Q_OBJECT
 public:
  explicit ModalOverlay(QWidget* context);
  ~ModalOverlay() override;

  // The overlay that contains `widget`, or null.
  static ModalOverlay* of(QWidget* widget);
  // The topmost open overlay of `context`'s window, or null.
  static ModalOverlay* topmost(QWidget* context);

  // Whether a click on the scrim and Escape dismiss it (answering none). Default true.
  void setDismissible(bool dismissible) { _dismissible = dismissible; }
  bool isDismissible() const { return _dismissible; }
  // Whether a click on the scrim dismisses it while Escape still does. Default true.
  void setScrimDismisses(bool dismisses) { _scrimDismisses = dismisses; }

  // Ends the overlay with `value` (none when empty). Later calls do nothing.
  void finish(std::optional<QVariant> value);
  bool isFinished() const { return _state->done; }

  // Waits for the answer. May be called before or after the overlay has ended.
  QCoro::Task<std::optional<QVariant>> result();

  // Shows the overlay over its window and moves focus into it.
  void open();

  // The panel's rectangle in overlay coordinates; clicks outside it hit the scrim.
  virtual QRect panelGeometry() const = 0;

 signals:
  void finished();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Lays the panel out after the window was resized.
  virtual void layoutPanel() = 0;
  // The widget that takes focus when the overlay opens.
  virtual QWidget* initialFocus() { return this; }
  double scrimOpacity() const { return 0.32; }

 private:
  // The answer, shared with the tasks that wait for it. The waiters are woken through `notifier`,
  // which lives with the state and not with the overlay: QCoro delivers signals queued to their
  // sender, and a signal of an overlay that is being destroyed would never arrive.
  struct State {
    bool done = false;
    std::optional<QVariant> value;
    ChangeNotifier notifier;
  };
  bool isInside(QObject* object) const;
  static QCoro::Task<std::optional<QVariant>> awaitState(QPointer<ModalOverlay> overlay,
                                                         std::shared_ptr<State> state);

  std::shared_ptr<State> _state = std::make_shared<State>();
  bool _dismissible = true;
  bool _scrimDismisses = true;
  QPointer<QWidget> _previousFocus;
};
