/*
 * Paints one frame of a side-on balancing game from the logic's current state, which it only
 * reads. A camera is derived from the vehicle's position, and that one camera turns world metres,
 * with y up, into screen pixels, with y down, for the ground, checkpoints, finish and vehicle
 * alike. Painting runs from back to front, so the order of the calls decides what covers what.
 * Sizes that belong to the world are scaled by the camera, while marks such as ticks, pennants and
 * the flag are given in pixels.
 */
#include "screens/games/action/rovnovaha_painter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <cmath>
#include <numbers>

#include "game_logic/arcade/rovnovaha/rovnovaha_logic.h"

namespace {

const QColor kBalanceSkyTop = QColor::fromRgba(0xFF87CEEB);
const QColor kBalanceSkyLow = QColor::fromRgba(0xFFB0E0E6);
const QColor kBalanceEarth = QColor::fromRgba(0xFF8B6914);
const QColor kBalanceGrass = QColor::fromRgba(0xFF4CAF50);
const QColor kBalancePoleReached = QColor::fromRgba(0xFF9E9E9E);
const QColor kBalanceTick = QColor::fromRgba(0xFFB2FF59);
const QColor kBalancePennant = QColor::fromRgba(0xFFFFD700);
const QColor kBalanceSpoke = QColor::fromRgba(0xFFE0E0E0);
const QColor kBalanceEngine = QColor::fromRgba(0xFF424242);
const QColor kBalanceHandlebar = QColor::fromRgba(0xFFBDBDBD);
const QColor kBalanceRider = QColor::fromRgba(0xFF1565C0);
const QColor kBalanceHelmet = QColor::fromRgba(0xFFE53935);
const QColor kBalanceVisor = QColor::fromRgba(0xFF37474F);
// The pole is measured in world metres and goes through the camera; the flag squares below are
// screen pixels.
constexpr double kFinishPoleMetres = 3.5;
constexpr double kFlagSquare = 8;

void paintBalanceCheckpoints(QPainter& p, const GameRovnovahaLogic& logic,
                             const RovnovahaCamera& camera) {
  QFont number = p.font();
  number.setPixelSize(11);
  number.setBold(true);
  for (qsizetype i = 0; i < logic.checkpoints().size(); ++i) {
    const RovnovahaCheckpoint& checkpoint = logic.checkpoints()[i];
    // The pole runs from 1.8 below the checkpoint's y to 0.2 above it, so it is 2 metres long in
    // the world.
    const QPointF foot = camera.toScreen(QPointF(checkpoint.x, checkpoint.y - 1.8));
    const QPointF top = camera.toScreen(QPointF(checkpoint.x, checkpoint.y + 0.2));
    p.setPen(QPen(checkpoint.reached ? kBalancePoleReached : QColor(Qt::white), 3));
    p.drawLine(foot, top);
    if (checkpoint.reached) {
      p.setPen(QPen(kBalanceTick, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      const QPointF tick[] = {top + QPointF(-6, 6), top + QPointF(0, 14), top + QPointF(10, -2)};
      p.drawPolyline(tick, 3);
      // A reached checkpoint ends with its tick and gets neither pennant nor number. Numbers come
      // from the index, so the remaining ones keep theirs: with the first reached, the next still
      // shows 2.
      continue;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kBalancePennant);
    const QPointF pennant[] = {top, top + QPointF(22, 8), top + QPointF(0, 16)};
    p.drawPolygon(pennant, 3);
    p.setFont(number);
    p.setPen(Qt::black);
    const QFontMetricsF metrics(number);
    // drawText() takes the baseline, so adding the ascent puts the top of the text 3 pixels below
    // the pole's top.
    p.drawText(top + QPointF(7, 3 + metrics.ascent()), QString::number(i + 1));
  }
}

void paintBalanceFinish(QPainter& p, const GameRovnovahaLogic& logic,
                        const RovnovahaCamera& camera) {
  // The loop keeps the last listed point at or before the finish, which is the nearest one as long
  // as the points are ordered by x. Its height is used as it is, without interpolation: with
  // points at 98 and 103 and a length of 100, the pole stands at the height of 98. With no such
  // point the height stays 0.
  QPointF base(logic.levelLength(), 0);
  for (const QPointF& point : logic.terrainPoints())
    if (point.x() <= logic.levelLength()) base = point;
  const QPointF foot = camera.toScreen(QPointF(logic.levelLength(), base.y()));
  const QPointF top = camera.toScreen(QPointF(logic.levelLength(), base.y() + kFinishPoleMetres));
  p.setPen(QPen(Qt::white, 4));
  p.drawLine(foot, top);
  p.setPen(Qt::NoPen);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 3; ++column) {
      // Squares with an odd sum are white, so the corner at the pole's top is black. Three columns
      // and four rows of 8 pixels make a flag of 24 by 32.
      p.setBrush((row + column) % 2 == 1 ? Qt::white : Qt::black);
      p.drawRect(QRectF(top.x() + column * kFlagSquare, top.y() + row * kFlagSquare, kFlagSquare,
                        kFlagSquare));
    }
}

void paintBalanceWheel(QPainter& p, QPointF centre, double angle, double r, QColor tyre) {
  p.setPen(Qt::NoPen);
  p.setBrush(tyre);
  p.drawEllipse(centre, 0.72 * r, 0.72 * r);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(tyre, 0.28 * r));
  // The pen is centred on the radius, so the ring covers 0.86 r to 1.14 r and leaves a thin gap
  // around the inner disc, which ends at 0.72 r. The spokes stop at 0.7 r, inside that disc.
  p.drawEllipse(centre, r, r);
  p.setPen(QPen(kBalanceSpoke, 1.5));
  for (int k = 0; k < 5; ++k) {
    // The world turns counter-clockwise with y up; on the screen, with y down, that is the
    // negative screen angle, so the spokes turn the way the wheel rolls.
    const double a = k * 72 * std::numbers::pi / 180 - angle;
    // For an angle of a quarter turn, the spoke with k = 0 gets a = -90 degrees and a negative y
    // offset, so it points up on the screen.
    p.drawLine(centre, centre + QPointF(0.7 * r * std::cos(a), 0.7 * r * std::sin(a)));
  }
}

// Both w and h are half sizes in pixels, and each part of the bike and rider is a multiple of
// them, so the whole figure scales with the chassis. In this local frame negative y is up.
void paintBalanceBody(QPainter& p, QPointF centre, double angle, const VehicleConfig& config) {
  const double w = config.chassisWidth / 2 * RovnovahaCamera::kScale;
  const double h = config.chassisHeight / 2 * RovnovahaCamera::kScale;
  p.save();
  // Moving the origin before rotating makes the figure turn about the chassis centre; the other
  // order would swing it around the view's corner.
  p.translate(centre);
  // QPainter takes degrees and turns clockwise for positive values, while the angle is in radians
  // and counter-clockwise: 0.5 becomes about -28.6.
  p.rotate(-angle * 180 / std::numbers::pi);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(config.bodyColor));
  p.drawRoundedRect(QRectF(QPointF(-w, -h), QPointF(w, h)), 4, 4);
  p.setBrush(kBalanceEngine);
  p.drawRoundedRect(QRectF(QPointF(-1.2 * h, 0.2 * h), QPointF(1.2 * h, 1.4 * h)), 3, 3);
  p.setPen(QPen(kBalanceHandlebar, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(0.5 * w, -h), QPointF(0.5 * w, -3.5 * h));
  p.drawLine(QPointF(0.1 * w, -3.5 * h), QPointF(0.9 * w, -3.5 * h));
  p.setPen(Qt::NoPen);
  p.setBrush(kBalanceRider);
  p.drawEllipse(QRectF(QPointF(-0.8 * h, -4.5 * h), QPointF(0.8 * h, -1.7 * h)));
  p.setBrush(kBalanceHelmet);
  // The helmet reaches from -6.3 h to -4.1 h and so overlaps the rider's top at -4.5 h. It must be
  // drawn after the body, and the visor after it.
  p.drawEllipse(QPointF(0, -5.2 * h), 1.1 * h, 1.1 * h);
  p.setBrush(kBalanceVisor);
  p.drawEllipse(QRectF(QPointF(-0.7 * h, -5.8 * h), QPointF(0.7 * h, -5.1 * h)));
  p.restore();
}

}  // namespace

// Fixes the chassis to one place on the screen: its x lands at kScale * kChassisFromLeft, and its
// y at height * (1 - kChassisUp), whatever its position in the world.
RovnovahaCamera RovnovahaCamera::following(QPointF chassis, QSizeF view) {
  RovnovahaCamera camera;
  camera.left = chassis.x() - kChassisFromLeft;
  camera.bottom = chassis.y() - kChassisUp * (view.height() / kScale);
  camera.height = view.height();
  return camera;
}

// The subtraction from the height flips the y axis: a point at the camera's bottom lands on the
// lower edge of the view, and higher points get smaller y values.
QPointF RovnovahaCamera::toScreen(QPointF world) const {
  return QPointF(kScale * (world.x() - left), height - kScale * (world.y() - bottom));
}

void paintRovnovaha(QPainter& p, const GameRovnovahaLogic& logic, QSizeF view) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient ends at 60 % of the height; below that the last colour simply continues.
  QLinearGradient sky(0, 0, 0, view.height() * 0.6);
  sky.setColorAt(0, kBalanceSkyTop);
  sky.setColorAt(1, kBalanceSkyLow);
  p.fillRect(QRectF(QPointF(0, 0), view), sky);

  const RovnovahaCamera camera = RovnovahaCamera::following(logic.vehiclePosition(), view);
  const QList<QPointF>& points = logic.terrainPoints();
  // With fewer than two points there is no line to draw, and first() and last() would fail on an
  // empty list.
  if (points.size() >= 2) {
    QPolygonF line;
    line.reserve(points.size());
    for (const QPointF& point : points) line << camera.toScreen(point);
    QPolygonF ground;
    ground.reserve(line.size() + 2);
    // Two corners 20 pixels below the view turn the open terrain line into a closed shape that
    // fills down past the lower edge. The line itself is stroked separately, so the grass follows
    // the surface and not the sides.
    ground << QPointF(line.first().x(), view.height() + 20) << line
           << QPointF(line.last().x(), view.height() + 20);
    p.setPen(Qt::NoPen);
    p.setBrush(kBalanceEarth);
    p.drawPolygon(ground);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kBalanceGrass, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(line);
  }
  paintBalanceCheckpoints(p, logic, camera);
  paintBalanceFinish(p, logic, camera);

  const VehicleConfig& config = logic.vehicleConfig();
  const double r = config.wheelRadius * RovnovahaCamera::kScale;
  const QColor tyre = QColor::fromRgba(config.wheelColor);
  // The vehicle comes after the ground, poles and flag, so it passes in front of them, and its
  // body is drawn last, over the wheels.
  paintBalanceWheel(p, camera.toScreen(logic.rearWheelPosition()), logic.rearWheelAngle(), r, tyre);
  paintBalanceWheel(p, camera.toScreen(logic.frontWheelPosition()), logic.frontWheelAngle(), r,
                    tyre);
  paintBalanceBody(p, camera.toScreen(logic.vehiclePosition()), logic.vehicleAngle(), config);
  p.restore();
}
