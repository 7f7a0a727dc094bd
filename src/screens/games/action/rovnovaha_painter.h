#pragma once
// One frame of the balance ride's scene: the sky, the course with its checkpoints and finish flag,
// and the motorbike with its rider, at 46 px per metre with a camera that keeps the chassis 3.84 m
// from the left edge and at 48 % of the height from the bottom. The scene has its own fixed
// colours: it is outdoors in either theme.

#include <QPointF>
#include <QSizeF>

class GameRovnovahaLogic;
class QPainter;

struct RovnovahaCamera {
  static constexpr double kScale = 46;  // pixels per metre
  static constexpr double kChassisFromLeft = 3.84;
  static constexpr double kChassisUp = 0.48;
  double left = 0;    // world x of the view's left edge
  double bottom = 0;  // world y of the view's bottom edge
  double height = 0;  // of the view, in pixels

  static RovnovahaCamera following(QPointF chassis, QSizeF view);
  QPointF toScreen(QPointF world) const;
};

void paintRovnovaha(QPainter& painter, const GameRovnovahaLogic& logic, QSizeF view);
