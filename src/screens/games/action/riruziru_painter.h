#pragma once
// One frame of the hill climber's scene: the sky, the clouds, the ground, the cans and the
// vehicle, with a camera that follows the chassis (at 28 % of the width and 48 % of the height
// from the bottom) and always shows 14 m across. The scene has its own fixed colours: it is
// outdoors in either theme.

#include <QPointF>
#include <QSizeF>

class GameRiruziruLogic;
class QPainter;

struct RiruziruCamera {
  static constexpr double kViewMetres = 14;
  double scale = 1;   // pixels per metre
  double left = 0;    // world x of the view's left edge
  double bottom = 0;  // world y of the view's bottom edge
  double height = 0;  // of the view, in pixels

  static RiruziruCamera following(QPointF chassis, QSizeF view);
  QPointF toScreen(QPointF world) const;
};

void paintRiruziru(QPainter& painter, const GameRiruziruLogic& logic, QSizeF view);
