/*
 * Paints one frame from back to front: sky and hills, the visible terrain with its surface marks,
 * then the vehicle, each over the one before. Nothing is kept between frames; positions come from
 * the logic and the view's size. Terrain places are fractions of the width and heights are
 * fractions of the height, measured downwards from the top. The helpers set their own pen and
 * brush and may leave them changed, while those that move or clip the painter put it back.
 */
#include "screens/games/action/veda_vozeda_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <numbers>

#include "game_logic/arcade/veda_vozeda/veda_vozeda_logic.h"
#include "widgets/game_drawing_pad/game_drawing_pad.h"

namespace vv_scene {

const QColor kSkyTop = QColor::fromRgba(0xFF64B5F6);
const QColor kSkyLow = QColor::fromRgba(0xFFE3F2FD);
// fromRgba() keeps the alpha byte; 0x80 lets about half of the sky show through the hills.
const QColor kHills = QColor::fromRgba(0x8066BB6A);
const QColor kBody = QColor::fromRgba(0xFFF4511E);
const QColor kCabin = QColor::fromRgba(0xFFBF360C);
const QColor kWindow = QColor::fromRgba(0xFFB3E5FC);
const QColor kTyre = QColor::fromRgba(0xFF263238);
const QColor kHub = QColor::fromRgba(0xFFCFD8DC);
const QColor kMud = QColor::fromRgba(0xFFD2691E);
const QColor kSpike = QColor::fromRgba(0xFFE53935);

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(alpha);
  return color;
}

// The gradient ends at 65 % of the height and its last colour fills the rest. The hills are nine
// points of a sine wave: in a view of 800×500 they lie 100 px apart, between y 245 and 305. The
// scroll shifts the phase, so the shape repeats after about 21 units of scroll.
void paintSky(QPainter& p, double w, double h, double scroll) {
  QLinearGradient sky(0, 0, 0, 0.65 * h);
  sky.setColorAt(0, kSkyTop);
  sky.setColorAt(1, kSkyLow);
  p.fillRect(QRectF(0, 0, w, h), sky);
  QPolygonF hills;
  hills << QPointF(0, 0.55 * h);
  for (int i = 0; i <= 8; ++i)
    hills << QPointF(w * i / 8, 0.55 * h - std::sin(0.9 * i + 0.3 * scroll) * 0.06 * h);
  hills << QPointF(w, h) << QPointF(0, h);
  p.setPen(Qt::NoPen);
  p.setBrush(kHills);
  p.drawPolygon(hills);
}

// `line` must hold 20 points, as the marks index it up to 19.
void paintMarks(QPainter& p, const TerrainSegment& segment, const QPolygonF& line, double a,
                double b, double h) {
  // Takes x exactly but y from the nearest sample: f = 0.25 gives 4.75, so sample 5. The clamp
  // keeps the index within the line.
  const auto at = [&](double f) {
    const int sample = std::clamp(int(std::lround(19 * f)), 0, 19);
    return QPointF(a + f * (b - a), line[sample].y());
  };
  p.setBrush(Qt::NoBrush);
  switch (segment.kind) {
    case TerrainKind::asphalt:
      p.setPen(QPen(withAlpha(Qt::white, 0.6), 1.5));
      // Draws every third gap between samples, 0–1, 3–4 and so on to 18–19, so i + 1 ends exactly
      // on the last point.
      for (int i = 0; i <= 18; i += 3)
        p.drawLine(line[i] - QPointF(0, 0.01 * h), line[i + 1] - QPointF(0, 0.01 * h));
      break;
    case TerrainKind::mud: {
      p.setPen(QPen(withAlpha(kMud, 0.5), 1.5));
      // Each arc fills 60 % of its sixth: a 300 px segment has slots of 50 px and arcs 30 px wide.
      // The curve rises halfway to its control point, so the arc stands 3 px above its ends.
      const double half = 0.3 * (b - a) / 6;
      for (int i = 0; i < 6; ++i) {
        const QPointF m = at((i + 0.5) / 6);
        QPainterPath arc(QPointF(m.x() - half, m.y() - 1));
        arc.quadTo(QPointF(m.x(), m.y() - 7), QPointF(m.x() + half, m.y() - 1));
        p.drawPath(arc);
      }
      break;
    }
    case TerrainKind::stairs:
      p.setPen(QPen(withAlpha(Qt::white, 0.3), 1));
      // Strokes stand at 0, 0.2, 0.4, 0.6 and 0.8; none is drawn at the far end, where a
      // neighbour's first stroke would fall.
      for (int i = 0; i < 5; ++i) {
        const QPointF m = at(i / 5.0);
        p.drawLine(m, m + QPointF(0, 8));
      }
      break;
    case TerrainKind::ice:
      p.setPen(QPen(withAlpha(Qt::white, 0.7), 1.5));
      for (int i = 0; i < 4; ++i) {
        // Lifted by 3 px, the cross's lower tip just touches the surface.
        const QPointF c = at((i + 0.3) / 4) - QPointF(0, 3);
        p.drawLine(c - QPointF(3, 0), c + QPointF(3, 0));
        p.drawLine(c - QPointF(0, 3), c + QPointF(0, 3));
      }
      break;
    case TerrainKind::spikes: {
      p.setPen(Qt::NoPen);
      p.setBrush(kSpike);
      // Each spike's base takes 80 % of its fifth: on 250 px that is 40 px of spike and 10 px of
      // gap.
      const double half = 0.4 * (b - a) / 5;
      for (int i = 0; i < 5; ++i) {
        const QPointF m = at((i + 0.5) / 5);
        p.drawPolygon(QPolygonF{QPointF(m.x() - half, m.y()), QPointF(m.x() + half, m.y()),
                                QPointF(m.x(), m.y() - 10)});
      }
      break;
    }
  }
}

void paintTerrain(QPainter& p, const GameVedaVozedaLogic& logic, double w, double h) {
  for (const VisibleSegment& visible : logic.visibleSegments(w)) {
    const double a = visible.startFraction * w;
    const double b = visible.endFraction * w;
    // The divisor 19 is the number of gaps between 20 samples, so the last point lands on b. It
    // has to change together with kSamples, as do the indices in paintMarks().
    QPolygonF line;
    for (int i = 0; i < TerrainSegment::kSamples; ++i)
      line << QPointF(a + i / 19.0 * (b - a), visible.segment.profile[std::size_t(i)] * h);
    const TerrainKindLook& look = terrainKindLook(visible.segment.kind);
    QPolygonF ground = line;
    // The two bottom corners close the profile into a shape that can be filled. The fill comes
    // first, so the surface line and then the marks lie over its edge.
    ground.prepend(QPointF(a, h));
    ground << QPointF(b, h);
    p.setPen(Qt::NoPen);
    p.setBrush(look.groundFill);
    p.drawPolygon(ground);
    p.setPen(QPen(look.color, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
    paintMarks(p, visible.segment, line, a, b, h);
  }
}

// Drawn in the vehicle's own coordinates, so the wheel's turn adds to the vehicle's tilt. Without
// a drawing, or with an empty one, it is a plain tyre with a hub.
void paintWheel(QPainter& p, QPointF centre, double r, const GameVedaVozedaLogic& logic) {
  const std::optional<WheelGrid>& bitmap = logic.wheelBitmap();
  p.setPen(Qt::NoPen);
  if (!bitmap || bitmap->isEmpty()) {
    p.setBrush(kTyre);
    p.drawEllipse(centre, r, r);
    p.setBrush(kHub);
    p.drawEllipse(centre, 0.45 * r, 0.45 * r);
    return;
  }
  const int n = int(bitmap->size());
  p.save();
  QPainterPath disc;
  disc.addEllipse(centre, r, r);
  // Cuts off the corners of the square drawing; IntersectClip keeps a clip the painter already
  // had.
  p.setClipPath(disc, Qt::IntersectClip);
  p.setBrush(kTyre);
  p.drawEllipse(centre, r, r);
  // Moving to the centre and back makes the wheel turn about its own middle. The angle is in
  // radians, while QPainter wants degrees.
  p.translate(centre);
  p.rotate(logic.wheelAngle() * 180 / std::numbers::pi);
  p.translate(-centre);
  p.setBrush(kHub);
  // With r = 20 and an 8×8 drawing a cell is 5 px, painted as a 4 px square that leaves a thin
  // gap. The loop also checks each row's length, so a shorter row is not read past its end.
  const double cell = 2 * r / n;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n && j < (*bitmap)[i].size(); ++j)
      if ((*bitmap)[i][j])
        p.drawRect(QRectF(centre.x() - r + j * cell + 0.5, centre.y() - r + i * cell + 0.5,
                          cell - 1, cell - 1));
  p.restore();
  p.setPen(Qt::NoPen);
  p.setBrush(kHub);
  p.drawEllipse(centre, 0.18 * r, 0.18 * r);
}

void paintVehicle(QPainter& p, const GameVedaVozedaLogic& logic, double w, double h) {
  // Stood on the ground drawn under it (the scroll offset), tilted as the game tilts it; the
  // game's own ground height only where no segment lies beneath.
  double ground = logic.terrainY();
  for (const TerrainSegment& segment : logic.segments()) {
    if (!segment.contains(logic.scrollOffset())) continue;
    ground = segment.heightAt(logic.scrollOffset());
    break;
  }
  const double angle = logic.vehicleAngle();
  // Thickness follows the height and length the width: a view of 800×500 gives s = 27.5, r =
  // 15.125 and length = 96.
  const double s = 0.055 * h;
  const double r = 0.55 * s;
  const double length = 0.12 * w;
  p.save();
  // The origin becomes the point on the ground, with negative y above it. Wheels centred at -r
  // therefore touch the ground, and the tilt turns the vehicle about that point.
  p.translate(0.22 * w, ground * h);
  p.rotate(angle * 180 / std::numbers::pi);
  p.setPen(Qt::NoPen);
  p.setBrush(kBody);
  p.drawRoundedRect(QRectF(-length / 2, -r - s, length, s), 0.3 * s, 0.3 * s);
  p.setBrush(kCabin);
  const QPointF cabin(-0.05 * length, -r - 1.15 * s);
  p.drawRoundedRect(
      QRectF(cabin.x() - 0.275 * length, cabin.y() - 0.375 * s, 0.55 * length, 0.75 * s), 0.2 * s,
      0.2 * s);
  p.setBrush(kWindow);
  const QPointF window(-0.05 * length, -r - 1.2 * s);
  p.drawRoundedRect(
      QRectF(window.x() - 0.19 * length, window.y() - 0.21 * s, 0.38 * length, 0.42 * s), 4, 4);
  paintWheel(p, QPointF(-0.3 * length, -r), r, logic);
  paintWheel(p, QPointF(0.3 * length, -r), r, logic);
  p.restore();
}

}  // namespace vv_scene

// The save and restore give the caller's painter back with its own pen, brush and render hints.
void paintVedaVozeda(QPainter& painter, const GameVedaVozedaLogic& logic, QSizeF view) {
  const double w = view.width();
  const double h = view.height();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  vv_scene::paintSky(painter, w, h, logic.scrollOffset());
  vv_scene::paintTerrain(painter, logic, w, h);
  vv_scene::paintVehicle(painter, logic, w, h);
  painter.restore();
}
