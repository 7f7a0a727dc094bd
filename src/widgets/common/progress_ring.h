#pragma once
// An indeterminate circular progress indicator: a rotating arc in the primary colour (or one
// given).
//
// It animates only while it is visible, so hidden rings cost nothing. Its diameter is fixed at
// construction; buttons that show progress instead of their label put a small one in their middle
// through `setButtonBusy`.

#include <QColor>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>

class QPushButton;

class ProgressRing : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressRing(int diameter = 40, QWidget* parent = nullptr);

  // None: the theme's primary colour.
  void setColor(std::optional<QColor> color);
  int diameter() const { return _diameter; }

  QSize sizeHint() const override { return QSize(_diameter, _diameter); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int _diameter;
  int _phase = 0;  // in steps of the timer
  std::optional<QColor> _color;
  QTimer _timer;
};

// Shows a small ring in place of `button`'s label while `busy` (the label comes back afterwards:
// `label` is the text the button shows when not busy). The accessible name stays `label`.
void setButtonBusy(QPushButton* button, bool busy, const QString& label);
// The ring `setButtonBusy` put on `button`, or null.
ProgressRing* buttonRing(const QPushButton* button);
