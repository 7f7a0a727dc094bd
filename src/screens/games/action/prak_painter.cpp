/*
 * Turns the state of a running game into one painted frame, with nothing kept between calls.
 * paintPrak builds a PrakView from the scene's height and the camera, sends world positions
 * through toScreen, and paints from back to front, so the order of its steps decides what covers
 * what. Each standing block goes through drawPrakBlock, whose colours come from the block's size
 * and damage alone. The game is only read here.
 */
#include "screens/games/action/prak_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <cmath>
#include <numbers>

#include "game_logic/arcade/prak/prak_logic.h"

namespace {

// Made with fromRgba because QColor's constructor from a QRgb ignores the alpha, which the hills
// need.
const QColor kPrakSkyTop = QColor::fromRgba(0xFF87CEEB);
const QColor kPrakSkyBottom = QColor::fromRgba(0xFFDDF1FB);
const QColor kPrakHills = QColor::fromRgba(0x6681C784);  // a soft green at 40 %
const QColor kPrakGrassTop = QColor::fromRgba(0xFF66BB6A);
const QColor kPrakGrassBottom = QColor::fromRgba(0xFF2E7D32);
const QColor kPrakWood = QColor::fromRgba(0xFF5D4037);
const QColor kPrakWoodTips = QColor::fromRgba(0xFF3E2723);
const QColor kPrakBand = QColor::fromRgba(0xFF8D3B2A);
const QColor kPrakBallLight = QColor::fromRgba(0xFF708090);
const QColor kPrakBallDark = QColor::fromRgba(0xFF111418);

constexpr double kPrakGrassPixels = 8;

// The colours need their leading FF: prakBlend mixes the alpha as well, and an alpha of 00 would
// make the block invisible.
struct PrakBlockLook {
  QRgb from;
  QRgb to;
  QRgb outline;
};

// The look follows the size, first rule that holds: beam, post, slab, square.
PrakBlockLook prakLookOf(const PrakBlockState& block) {
  // The order matters: a block with half sizes 0.5 by 0.1 is also wide enough for the slab's rule,
  // but is grey because its height is tested first.
  if (block.halfHeight < 0.15) return {0xFFB0B0B0, 0xFF606060, 0xFF505050};
  if (block.halfWidth < 0.18) return {0xFF8A8A8A, 0xFF404040, 0xFF303030};
  if (block.halfWidth > 0.35) return {0xFFD4956A, 0xFF6E3210, 0xFF8B5A20};
  return {0xFFC07840, 0xFF5C2800, 0xFF7A4020};
}

// Mixes each channel by itself; t is 0 for `from` and 1 for `to`, and must stay between them or a
// channel could leave 0 to 255.
QColor prakBlend(QRgb from, QRgb to, double t) {
  const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
  return QColor(mix(qRed(from), qRed(to)), mix(qGreen(from), qGreen(to)),
                mix(qBlue(from), qBlue(to)), mix(qAlpha(from), qAlpha(to)));
}

QColor prakAlpha(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

// Moves the painter's origin to the block's centre and turns it there, so everything below is in
// the block's own axes; save and restore keep the turn from reaching the next block.
void drawPrakBlock(QPainter& p, const PrakView& view, const PrakBlockState& block) {
  const double b = block.halfWidth * view.scale;
  const double c = block.halfHeight * view.scale;
  p.save();
  p.translate(view.toScreen(block.position));
  // Screen y points down: a turn to the left in the world is clockwise on the screen.
  p.rotate(-block.angle * 180 / std::numbers::pi);
  const QRectF body(-b, -c, 2 * b, 2 * c);
  p.setPen(Qt::NoPen);
  p.setBrush(prakAlpha(Qt::black, 0.22));
  p.drawRoundedRect(body.translated(2, 3), 2, 2);
  p.setBrush(prakBlockFill(block));
  p.drawRoundedRect(body, 2, 2);
  p.setBrush(prakAlpha(Qt::white, 0.2));
  p.drawRect(QRectF(-b, -c, 2 * b, 0.35 * c));
  // Crack points are shares of the half sizes, so they stretch with the block. At damage 0.5 two
  // of the three cracks show, with an alpha of 0.65 * 0.5 = 0.325.
  if (block.damage > 0.15) {
    p.setPen(QPen(prakAlpha(Qt::black, 0.65 * block.damage), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{-0.1 * b, -0.6 * c}, {0.4 * b, 0.5 * c}, {0.1 * b, 0.8 * c}}));
    if (block.damage > 0.45) p.drawLine(QPointF(0.3 * b, -0.7 * c), QPointF(-0.2 * b, 0.2 * c));
    if (block.damage > 0.75) p.drawLine(QPointF(-0.5 * b, 0.1 * c), QPointF(-0.1 * b, 0.9 * c));
  }
  // The outline comes last so that the highlight and the cracks end under it.
  p.setPen(QPen(prakBlockOutline(block), 1.2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(body, 2, 2);
  p.restore();
}

}  // namespace

// Only the height sets the scale; a wider scene shows more of the world. 425 pixels give 50 pixels
// per metre.
PrakView PrakView::of(QSizeF size, double cameraX) {
  PrakView view;
  view.cameraX = cameraX;
  view.height = size.height();
  view.scale = size.height() / kShownMetres;
  return view;
}

// At 50 pixels per metre, height 425 and camera 1, the world point (3, 2) lands on (100, 325).
QPointF PrakView::toScreen(QPointF world) const {
  return QPointF((world.x() - cameraX) * scale, height - world.y() * scale);
}

// The exact inverse of toScreen; it divides by the scale, so the view needs a height above 0.
QPointF PrakView::toWorld(QPointF pixel) const {
  return QPointF(pixel.x() / scale + cameraX, (height - pixel.y()) / scale);
}

// Even at damage 1 the colour goes only 60 % of the way: a beam's grey falls from 176 to 128, not
// to 96.
QColor prakBlockFill(const PrakBlockState& block) {
  const PrakBlockLook look = prakLookOf(block);
  return prakBlend(look.from, look.to, 0.6 * block.damage);
}

QColor prakBlockOutline(const PrakBlockState& block) {
  return QColor::fromRgba(prakLookOf(block).outline);
}

// Leaves its last pen, brush and antialiasing set on the painter; a caller that paints on must set
// its own.
void paintPrak(QPainter& p, const GamePrakLogic& logic, QSizeF size, double cameraX) {
  const PrakView view = PrakView::of(size, cameraX);
  const double w = size.width();
  const double h = size.height();
  p.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, kPrakSkyTop);
  sky.setColorAt(1, kPrakSkyBottom);
  p.fillRect(QRectF(0, 0, w, h), sky);

  // Hills fixed to the screen: they do not move with the camera.
  QPainterPath hills(QPointF(0, h));
  // One arc per 40 pixels, running past the right edge so that no gap shows there. The fmod term
  // varies where the arcs meet: 20 pixels above the bottom at the first joint, 8 at the second.
  for (double a = 0; a <= w + 40; a += 40)
    hills.quadTo(QPointF(a + 20, h - 60), QPointF(a + 40, h - 20 + std::fmod(0.3 * a, 30)));
  hills.lineTo(w, h);
  hills.closeSubpath();
  p.fillPath(hills, kPrakHills);

  QLinearGradient grass(0, h - kPrakGrassPixels, 0, h);
  grass.setColorAt(0, kPrakGrassTop);
  grass.setColorAt(1, kPrakGrassBottom);
  p.fillRect(QRectF(0, h - kPrakGrassPixels, w, kPrakGrassPixels), grass);

  // The post follows kAnchorX while the tips have fixed world positions, so moving the anchor
  // means moving the tips too.
  const QPointF base = view.toScreen({GamePrakLogic::kAnchorX, 0});
  const QPointF fork = view.toScreen({GamePrakLogic::kAnchorX, 1.5});
  const QPointF leftTip = view.toScreen({1.1, 1.95});
  const QPointF rightTip = view.toScreen({1.9, 1.95});
  p.setPen(QPen(kPrakWood, 0.09 * view.scale, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(base, fork);
  p.drawLine(fork, leftTip);
  p.drawLine(fork, rightTip);
  p.setPen(Qt::NoPen);
  p.setBrush(kPrakWoodTips);
  const double tip = 0.07 * view.scale;
  p.drawEllipse(leftTip, tip, tip);
  p.drawEllipse(rightTip, tip, tip);

  const PrakPhase phase = logic.phase();
  const QPointF ball = view.toScreen(logic.ballPosition());
  // The band is stretched to the ball only before the shot; painted here, it lies over the fork
  // and under the ball.
  if (phase == PrakPhase::idle || phase == PrakPhase::dragging) {
    p.setPen(QPen(kPrakBand, 2.5));
    p.drawLine(leftTip, ball);
    p.drawLine(rightTip, ball);
  }
  if (phase == PrakPhase::dragging) {
    const QList<QPointF> path = logic.previewTrajectory();
    const double n = double(path.size());
    p.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < path.size(); ++i) {
      // With ten points the first dot has alpha 0.8 and radius 5, the last 0.08 and 1.85. An empty
      // path skips the loop, so n is never a divisor of 0.
      const double fade = 1 - double(i) / n;
      p.setBrush(prakAlpha(Qt::white, fade * 0.8));
      const double r = fade * 3.5 + 1.5;
      p.drawEllipse(view.toScreen(path[i]), r, r);
    }
  }

  for (const PrakBlockState& block : logic.blockStates())
    if (block.standing) drawPrakBlock(p, view, block);

  const double r = GamePrakLogic::kBallRadius * view.scale;
  const QPointF shine = ball + QPointF(-0.3 * r, -0.3 * r);
  // The gradient is centred on the shine, up and left of the ball's centre; past 1.2 radii the
  // dark colour simply continues, which shades the lower right rim.
  QRadialGradient metal(shine, 1.2 * r);
  metal.setColorAt(0, kPrakBallLight);
  metal.setColorAt(1, kPrakBallDark);
  p.setPen(Qt::NoPen);
  p.setBrush(metal);
  p.drawEllipse(ball, r, r);
  p.setBrush(prakAlpha(Qt::white, 0.35));
  p.drawEllipse(shine, 0.3 * r, 0.3 * r);
}
