/*
 * Draws a turning arc from a single step counter that a timer advances, and puts such a ring on
 * buttons. Show and hide events start and stop the timer, so making the ring visible is all it
 * takes to animate it. The button helpers find an existing ring by its object name, so each button
 * keeps one ring, hidden and reused between busy periods.
 */
#include "widgets/common/progress_ring.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <cmath>

#include "widgets/common/theme.h"

namespace {
constexpr int kTickMs = 16;
constexpr int kStepsPerTurn = 84;  // about 1.3 s per turn
constexpr char kRingName[] = "_busyRing";
}  // namespace

ProgressRing::ProgressRing(int diameter, QWidget* parent) : QWidget(parent), _diameter(diameter) {
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(QStringLiteral("Načítání"));
  _timer.setInterval(kTickMs);
  connect(&_timer, &QTimer::timeout, this, [this] {
    // Wraps after 336 steps, where the rotation and the length both complete whole cycles, so the
    // arc doesn't jump.
    _phase = (_phase + 1) % (kStepsPerTurn * 4);
    update();
  });
}

void ProgressRing::setColor(std::optional<QColor> color) {
  _color = std::move(color);
  update();
}

void ProgressRing::showEvent(QShowEvent* event) {
  _timer.start();
  QWidget::showEvent(event);
}

void ProgressRing::hideEvent(QHideEvent* event) {
  _timer.stop();
  QWidget::hideEvent(event);
}

void ProgressRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double stroke = std::max(2.0, _diameter / 10.0);
  // The pen is centred on its path, so half the stroke is inset to keep the arc inside the widget.
  const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
  const QColor color = _color.value_or(Theme::instance().colors().primary);
  p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
  // The arc turns steadily while its length breathes between a short and a long sweep.
  const double turn = double(_phase % kStepsPerTurn) / kStepsPerTurn;
  // One breath lasts two turns: at step 0 the span is 30 degrees, at step 84 it peaks at 270, and
  // at 168 it is back at 30.
  const double breath = 0.5 - 0.5 * std::cos(2 * M_PI * double(_phase) / (kStepsPerTurn * 2));
  const double span = 30 + 240 * breath;
  const double start = -360.0 * turn - 720.0 * double(_phase) / (kStepsPerTurn * 4);
  // QPainter counts angles in sixteenths of a degree, and negative ones run clockwise.
  p.drawArc(box, int(start * 16), int(-span * 16));
}

void setButtonBusy(QPushButton* button, bool busy, const QString& label) {
  ProgressRing* ring = buttonRing(button);
  if (busy && !ring) {
    ring = new ProgressRing(18, button);
    ring->setObjectName(QLatin1String(kRingName));
    auto* layout = button->layout() ? button->layout() : new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ring);
    layout->setAlignment(ring, Qt::AlignCenter);
  }
  if (ring) {
    // Read again on every call, so the ring follows a palette changed since it was created.
    ring->setColor(button->palette().color(QPalette::Disabled, QPalette::ButtonText));
    ring->setVisible(busy);
  }
  button->setText(busy ? QString() : label);
  button->setAccessibleName(label);
}

ProgressRing* buttonRing(const QPushButton* button) {
  return button->findChild<ProgressRing*>(QLatin1String(kRingName), Qt::FindDirectChildrenOnly);
}
