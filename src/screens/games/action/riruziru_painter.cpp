/*
 * Paints one frame of the hill climber from the logic's current state and keeps nothing between
 * frames. A camera is worked out anew from the chassis position and the view's size, and toScreen
 * then maps world metres with y up to pixels with y down. The layers go from back to front: sky,
 * clouds, ground, cans, wheels, body. The painter's state is saved at the start and restored at
 * the end, and the wheel and body helpers do the same around their own turning.
 */
#include "screens/games/action/riruziru_painter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <numbers>

#include "game_logic/arcade/riruziru/riruziru_logic.h"

namespace {

// Where the chassis sits, as shares of the width from the left and of the height from the bottom.
// Being left of the middle leaves about 10 of the 14 metres for the road ahead.
constexpr double kChassisAcross = 0.28;
constexpr double kChassisUp = 0.48;

const QColor kSkyTop = QColor::fromRgba(0xFF5DADE2);
const QColor kSkyLow = QColor::fromRgba(0xFFD6EAF8);
const QColor kGround = QColor::fromRgba(0xFF795548);
const QColor kGrass = QColor::fromRgba(0xFF4CAF50);
const QColor kCanFill = QColor::fromRgba(0xFFFDD835);
const QColor kCanRing = QColor::fromRgba(0xFFEF6C00);
const QColor kTyreRing = QColor::fromRgba(0xFF9E9E9E);
const QColor kHub = QColor::fromRgba(0xFFBDBDBD);
const QColor kSpoke = QColor::fromRgba(0xFFE0E0E0);
const QColor kWindow = QColor::fromRgba(0xFF90CAF9);

// From 0 up to the divisor, also for a negative value.
double wrapped(double value, double divisor) {
  // Guards fmod, which gives NaN for a zero divisor. A negative remainder is lifted by one
  // divisor: -3 with divisor 10 becomes 7.
  if (divisor <= 0) return 0;
  const double r = std::fmod(value, divisor);
  return r < 0 ? r + divisor : r;
}

void paintWheel(QPainter& painter, QPointF centre, double angle, double radius, QColor tyre) {
  painter.save();
  painter.translate(centre);
  // World angles are radians and grow anticlockwise, while QPainter takes degrees and turns
  // clockwise on a y-down screen, hence the minus.
  painter.rotate(-angle * 180 / std::numbers::pi);
  painter.setPen(Qt::NoPen);
  painter.setBrush(tyre);
  painter.drawEllipse(QPointF(0, 0), radius, radius);
  painter.setBrush(Qt::NoBrush);
  // The pen is centred on the tyre's edge, so the ring reaches 0.06 of the radius beyond it.
  painter.setPen(QPen(kTyreRing, 0.12 * radius));
  painter.drawEllipse(QPointF(0, 0), radius, radius);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kHub);
  painter.drawEllipse(QPointF(0, 0), 0.25 * radius, 0.25 * radius);
  painter.setPen(QPen(kSpoke, 2));
  // The one mark that isn't round, so it is what makes the turning visible.
  painter.drawLine(QPointF(0, 0), QPointF(0.9 * radius, 0));
  painter.restore();
}

// `centre` is in pixels, and `s` turns the vehicle's metres into pixels. After the translate and
// rotate the boxes are given relative to the chassis centre, so the cabin tilts along with it.
void paintBody(QPainter& painter, QPointF centre, double angle, const VehicleConfig& config,
               double s) {
  const double w = config.chassisWidth * s;
  const double h = config.chassisHeight * s;
  const auto box = [](double cx, double cy, double width, double height) {
    return QRectF(cx - width / 2, cy - height / 2, width, height);
  };
  painter.save();
  painter.translate(centre);
  painter.rotate(-angle * 180 / std::numbers::pi);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(config.bodyColor));
  painter.drawRoundedRect(box(0, 0, w, h), 0.175 * h, 0.175 * h);
  // The cabin and its window sit a little toward the rear (−x), above the chassis (up is −y).
  painter.setBrush(QColor::fromRgba(config.accentColor));
  // The cabin spans from 0.95 h to 0.2 h above the centre and the chassis ends at 0.5 h, so they
  // overlap and no gap shows between them.
  painter.drawRoundedRect(box(-0.025 * w, -0.575 * h, 0.55 * w, 0.75 * h), 0.125 * h, 0.125 * h);
  painter.setOpacity(0.75);
  painter.setBrush(kWindow);
  painter.drawRoundedRect(box(-0.025 * w, -0.6 * h, 0.36 * w, 0.425 * h), 4, 4);
  painter.restore();
}

}  // namespace

// The scale comes from the width alone; the height only decides how much is seen above and below.
// A 700 × 500 view has 50 px per metre, so a chassis at (20, 3) gives left 16.08 and bottom -1.8.
RiruziruCamera RiruziruCamera::following(QPointF chassis, QSizeF view) {
  RiruziruCamera camera;
  camera.scale = view.width() / kViewMetres;
  camera.height = view.height();
  camera.left = chassis.x() - kChassisAcross * kViewMetres;
  camera.bottom = camera.scale > 0 ? chassis.y() - kChassisUp * view.height() / camera.scale : 0;
  return camera;
}

// With the numbers above, the chassis lands at (196, 260), which is 28 % across and 48 % up.
QPointF RiruziruCamera::toScreen(QPointF world) const {
  return QPointF((world.x() - left) * scale, height - (world.y() - bottom) * scale);
}

void paintRiruziru(QPainter& painter, const GameRiruziruLogic& logic, QSizeF view) {
  if (view.isEmpty()) return;
  const RiruziruCamera camera = RiruziruCamera::following(logic.vehiclePosition(), view);
  const double s = camera.scale;
  const double width = view.width();
  const double height = view.height();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, kSkyTop);
  sky.setColorAt(0.7, kSkyLow);
  sky.setColorAt(1, kSkyLow);
  painter.fillRect(QRectF(QPointF(0, 0), view), sky);

  // The clouds stay put sideways and drift up and down with the camera's height.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 204));
  for (int i = 0; i < 5; ++i) {
    const double cloudHeight = 30 + 12 * i;
    const double cloudWidth = 2.2 * cloudHeight;
    // Wrapping keeps each cloud's centre inside the width, however narrow the view is.
    const double x = wrapped((3.1 * i + 2 * std::sin(2.7 * i)) * s, width);
    // Clouds move at a twentieth of the camera's speed, which makes them look far away: at 50 px
    // per metre, a climb of 1 m lowers them by 2.5 px. The shift starts over after 0.3 of the
    // height.
    const double y = (0.1 + 0.05 * i) * height + wrapped(camera.bottom * s * 0.05, 0.3 * height);
    painter.drawEllipse(QPointF(x, y), cloudWidth / 2, cloudHeight / 2);
  }

  const QList<QPointF> ground = logic.visibleTerrainPoints(camera.left);
  if (ground.size() >= 2) {
    QPolygonF surface;
    surface.reserve(ground.size());
    for (const QPointF& point : ground) surface << camera.toScreen(point);
    QPolygonF fill;
    fill.reserve(surface.size() + 2);
    // Closes the shape 10 px below the view so its lower edge stays out of sight. The surface is
    // kept apart from it so the grass line follows only the top, not the sides.
    fill << QPointF(surface.first().x(), height + 10) << surface
         << QPointF(surface.last().x(), height + 10);
    painter.setBrush(kGround);
    painter.drawPolygon(fill);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kGrass, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(surface);
  }

  QFont canFont = painter.font();
  canFont.setPointSizeF(14);
  painter.setFont(canFont);
  // Cans keep a fixed pixel size at any scale; only their centres go through the camera.
  for (const FuelPickup& can : logic.visibleFuelPickups(camera.left)) {
    const QPointF at = camera.toScreen(QPointF(can.x, can.y));
    painter.setBrush(kCanFill);
    painter.setPen(QPen(kCanRing, 2));
    painter.drawEllipse(at, 12, 12);
    painter.drawText(QRectF(at.x() - 14, at.y() - 14, 28, 28), Qt::AlignCenter,
                     QStringLiteral("⛽"));
  }

  const VehicleConfig& config = logic.vehicleConfig();
  const QColor tyre = QColor::fromRgba(config.wheelColor);
  const double radius = config.wheelRadius * s;
  // The wheels come first, so the body covers their upper parts where they overlap.
  paintWheel(painter, camera.toScreen(logic.rearWheelPosition()), logic.rearWheelAngle(), radius,
             tyre);
  paintWheel(painter, camera.toScreen(logic.frontWheelPosition()), logic.frontWheelAngle(), radius,
             tyre);
  paintBody(painter, camera.toScreen(logic.vehiclePosition()), logic.vehicleAngle(), config, s);
  painter.restore();
}
