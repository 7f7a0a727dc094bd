#pragma once
// Snack bars: short messages floating at the bottom of a window.
//
// Each top-level window has one `SnackBarHost` (made on first use by `SnackBarHost::of`). It shows
// one snack bar at a time: showing a new one replaces the one on screen at once, and each hides
// itself after its duration. The host is a child of the window that covers only the snack bar
// itself, so the rest of the window stays clickable; it follows the window's size.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

#include "widgets/common/icons.h"

class QLabel;
class QPushButton;

enum class SnackBarVariant {
  Plain,    // inverse surface, the default
  Error,    // red 700 with white text: failures, most often network ones
  Success,  // green 700 with white text: something found or done
  Warning,  // dark orange with white text: a try that came to nothing and may be repeated
};

struct SnackBarOptions {
  QString text;
  SnackBarVariant variant = SnackBarVariant::Plain;
  QString icon = {};  // drawn before the text
  int iconSize = 20;
  std::chrono::milliseconds duration{4000};
  QString actionLabel = {};           // a text button at the end when not empty
  std::function<void()> action = {};  // run when the action is pressed; the snack bar hides first
};

class SnackBar : public QWidget {
  Q_OBJECT
 public:
  explicit SnackBar(SnackBarOptions options, QWidget* parent);
  const SnackBarOptions& options() const { return _options; }
  QString text() const { return _options.text; }
  QColor backgroundColor() const;

 signals:
  void actionTriggered();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateColors();

  SnackBarOptions _options;
  QLabel* _icon = nullptr;
  QLabel* _label = nullptr;
  QPushButton* _actionButton = nullptr;
};

class SnackBarHost : public QWidget {
  Q_OBJECT
 public:
  // The host of `context`'s window, made on first use. `context` must not be null.
  static SnackBarHost* of(QWidget* context);

  // Shows `options`, replacing whatever is shown. Returns the snack bar (owned by the host; it is
  // deleted when it hides, so keep a QPointer if you hold it).
  SnackBar* show(SnackBarOptions options);
  // Hides the shown snack bar at once, if any.
  void hideCurrent();
  // The snack bar on screen, or null.
  SnackBar* current() const { return _current; }

 signals:
  void shown(SnackBar* bar);
  void hidden();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit SnackBarHost(QWidget* window);
  void place();

  QPointer<SnackBar> _current;
  QTimer _timer;
};

// Shorthands for the common cases.
SnackBar* showSnackBar(QWidget* context, const QString& text,
                       SnackBarVariant variant = SnackBarVariant::Plain);
