/*
 * Draws a frame of the ball maze from back to front, so that the ball ends up above the floor,
 * walls, goal and start mark. BludisteMapping::fitting() finds one scale for both axes and centres
 * the maze, and toScreen() then converts each position from maze units to pixels. Nothing is kept
 * between frames: level and ball are read from the logic at each call.
 */
#include "screens/games/action/bludiste_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>

#include "game_logic/arcade/bludiste/bludiste_logic.h"

namespace {

const QColor kFloor = QColor::fromRgba(0xFFF5ECD7);
const QColor kWall = QColor::fromRgba(0xFF5D4037);
const QColor kGoal = QColor::fromRgba(0xFF4CAF50);
const QColor kStart = QColor::fromRgba(0xFF2196F3);
const QColor kBallShadow = QColor::fromRgba(0xFF0D47A1);
const QColor kBall = QColor::fromRgba(0xFF4FC3F7);
constexpr double kShadowSigma = 3;

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

// A disc blurred with a sigma of 3: opaque to one sigma inside its edge, gone two sigmas outside.
void paintBlurredDisc(QPainter& painter, QPointF centre, double radius, const QColor& color) {
  // With a radius of 20 the gradient reaches 26: full colour up to 17 (stop 0.65), half at 20
  // (stop 0.77) and nothing at 26.
  const double outer = radius + 2 * kShadowSigma;
  QRadialGradient gradient(centre, outer);
  gradient.setColorAt(0, color);
  // A disc smaller than one sigma would give a negative stop, and stops must lie between 0 and 1.
  gradient.setColorAt(std::max(0.0, (radius - kShadowSigma) / outer), color);
  gradient.setColorAt(radius / outer, withAlpha(color, 0.5));
  gradient.setColorAt(1, withAlpha(color, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawEllipse(centre, outer, outer);
}

}  // namespace

// The smaller ratio wins, so the whole maze fits, and the space left over is halved. A view of 400
// × 480 offers 50 and 40: the scale is 40, the maze 320 × 480, left 40 and top 0.
BludisteMapping BludisteMapping::fitting(QSizeF view) {
  BludisteMapping mapping;
  mapping.scale = std::min(view.width() / 8, view.height() / 12);
  mapping.left = (view.width() - 8 * mapping.scale) / 2;
  mapping.top = (view.height() - 12 * mapping.scale) / 2;
  return mapping;
}

// Subtracting from 12 flips the axis. With scale 40, left 40 and top 0, the maze point (2, 9)
// lands at (120, 120).
QPointF BludisteMapping::toScreen(QPointF maze) const {
  return {left + maze.x() * scale, top + (12 - maze.y()) * scale};
}

void paintBludiste(QPainter& painter, const GameBludisteLogic& logic, QSizeF view) {
  const BludisteMapping map = BludisteMapping::fitting(view);
  const BludisteMazeLevel& level = logic.level();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);

  painter.fillRect(QRectF(map.left, map.top, 8 * map.scale, 12 * map.scale), kFloor);

  painter.setPen(Qt::NoPen);
  painter.setBrush(kWall);
  for (const BludisteWall& wall : level.walls) {
    // A wall is stored as its centre and half sizes. Because y is flipped, its upper edge on
    // screen is the larger maze y; using y - halfHeight would draw it one full height too low.
    const QPointF topLeft =
        map.toScreen(QPointF(wall.x - wall.halfWidth, wall.y + wall.halfHeight));
    const QRectF rect(topLeft,
                      QSizeF(2 * wall.halfWidth * map.scale, 2 * wall.halfHeight * map.scale));
    painter.drawRoundedRect(rect, 3, 3);
  }

  const QPointF goal = map.toScreen(level.goal);
  const double goalRadius = level.goalRadius * map.scale;
  painter.setBrush(withAlpha(kGoal, 0.4));
  painter.setPen(QPen(kGoal, 2.5));
  painter.drawEllipse(goal, goalRadius, goalRadius);
  QFont flagFont = painter.font();
  // The flag, like the start mark below, is sized in pixels and does not grow with the maze,
  // whereas the goal's circle does.
  flagFont.setPixelSize(18);
  painter.setFont(flagFont);
  painter.setPen(Qt::black);
  painter.drawText(QRectF(goal.x() - 20, goal.y() - 14, 40, 28), Qt::AlignCenter,
                   QStringLiteral("🏁"));

  const QPointF start = map.toScreen(level.startPosition);
  QPainterPath mark;
  mark.moveTo(start + QPointF(0, -10));
  mark.lineTo(start + QPointF(7, 6));
  mark.lineTo(start + QPointF(-7, 6));
  mark.closeSubpath();
  painter.fillPath(mark, withAlpha(kStart, 0.5));

  const QPointF ball = map.toScreen(logic.ballPosition());
  const double r = GameBludisteLogic::kBallRadius * map.scale;
  // Painted before the ball, whose opaque disc hides the middle, so only the soft rim of six
  // pixels shows.
  paintBlurredDisc(painter, ball, r, kBallShadow);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kBall);
  painter.drawEllipse(ball, r, r);
  painter.setBrush(withAlpha(Qt::white, 0.7));
  painter.drawEllipse(ball + QPointF(-0.3 * r, -0.3 * r), 0.3 * r, 0.3 * r);
  painter.setBrush(withAlpha(Qt::black, 0.2));
  painter.drawEllipse(ball + QPointF(0, 0.6 * r), 0.8 * r, 0.25 * r);

  painter.restore();
}
