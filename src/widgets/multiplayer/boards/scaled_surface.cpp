/*
 * Draws a square board through one callback and reports presses through another, both in surface
 * units. Painting and the two conversions share _scale() and _origin(), so the picture and the hit
 * positions agree at any widget size.
 */
#include "widgets/multiplayer/boards/scaled_surface.h"

#include <QMouseEvent>
#include <QPainter>

ScaledSurface::ScaledSurface(double side, Painter paint, Tap tap, QWidget* parent)
    : QWidget(parent), _side(side), _paint(std::move(paint)), _tap(std::move(tap)) {
  setObjectName(QStringLiteral("boardSurface"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumSize(120, 120);
}

// The lower limit of 1 pixel keeps the scale above 0, since toSurface() divides by it. A widget of
// 840 by 630 with a side of 420 gives 630 / 420 = 1.5.
double ScaledSurface::_scale() const { return std::max(1, std::min(width(), height())) / _side; }

QPointF ScaledSurface::_origin() const {
  const double edge = _scale() * _side;
  // Centred across, at the top: the space a tall window leaves goes below the board, not between
  // it and the header.
  return QPointF((width() - edge) / 2, 0);
}

QPointF ScaledSurface::toWidget(QPointF surface) const { return _origin() + surface * _scale(); }

QPointF ScaledSurface::toSurface(QPointF widget) const { return (widget - _origin()) / _scale(); }

void ScaledSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(_origin());
  painter.scale(_scale(), _scale());
  painter.setClipRect(QRectF(0, 0, _side, _side));
  if (_paint) _paint(painter);
}

void ScaledSurface::mousePressEvent(QMouseEvent* event) {
  const QPointF at = toSurface(event->position());
  // The strips beside and below the square belong to the widget but not to the board, so presses
  // there are dropped; the edges themselves count.
  if (at.x() < 0 || at.y() < 0 || at.x() > _side || at.y() > _side) return;
  if (_tap) _tap(at);
}
