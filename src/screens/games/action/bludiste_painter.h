#pragma once
// One frame of the ball maze, seen from above: the cream floor, the brown walls, the goal with its
// flag, the start mark and the ball with its shadow and highlight. The 8 × 12 maze is drawn as
// large as the view allows and centred, its y axis pointing up the screen. Its colours are the
// maze's own, the same in either theme.

#include <QPointF>
#include <QSizeF>

class GameBludisteLogic;
class QPainter;

struct BludisteMapping {
  double scale = 1;  // pixels per maze unit
  double left = 0;   // of the maze in the view
  double top = 0;

  static BludisteMapping fitting(QSizeF view);
  QPointF toScreen(QPointF maze) const;
};

void paintBludiste(QPainter& painter, const GameBludisteLogic& logic, QSizeF view);
