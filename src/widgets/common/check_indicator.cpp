/*
 * Paints the 18 px box straight onto the caller's painter, as a filled square with a tick or as an
 * outline, and restores the painter's state afterwards.
 */
#include "widgets/common/check_indicator.h"

#include <QPainter>
#include <QPainterPath>

#include "widgets/common/theme.h"

void paintCheckIndicator(QPainter* painter, const QRect& rect, bool checked,
                         const ColorScheme& colors) {
  constexpr qreal kSide = 18;
  constexpr qreal kStroke = 2;
  // QRect::center() is a whole pixel, and 0.5 moves to its middle: a rect 25 wide at 0 has centre
  // 12, so the box runs from 3.5 to 21.5.
  const QRectF box(rect.center().x() + 0.5 - kSide / 2, rect.center().y() + 0.5 - kSide / 2, kSide,
                   kSide);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (checked) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors.primary);
    painter->drawRoundedRect(box, 2, 2);
    QPainterPath tick;
    tick.moveTo(box.left() + kSide * 0.22, box.top() + kSide * 0.52);
    tick.lineTo(box.left() + kSide * 0.42, box.top() + kSide * 0.72);
    tick.lineTo(box.left() + kSide * 0.78, box.top() + kSide * 0.30);
    painter->setPen(QPen(colors.onPrimary, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(tick);
  } else {
    // A pen straddles its path, so the outline moves in by half the stroke to keep the same 18 px
    // outer size as the filled box.
    const qreal inset = kStroke / 2;
    painter->setPen(QPen(colors.onSurfaceVariant, kStroke));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), 2, 2);
  }
  painter->restore();
}
