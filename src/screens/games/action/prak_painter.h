#pragma once
// One frame of the slingshot's scene: the sky, the hills fixed to the screen, the grass, the
// slingshot and its band, the fading aiming dots, the blocks darkening and cracking with their
// damage, and the ball. The scene always shows 8.5 m from the ground line up (the scale is the
// height / 8.5), its left edge at the camera's x; it keeps its own outdoor colours in either theme.

#include <QColor>
#include <QPointF>
#include <QSizeF>

class GamePrakLogic;
class QPainter;
struct PrakBlockState;

struct PrakView {
  static constexpr double kShownMetres = 8.5;
  double cameraX = 0;  // world x at the left edge
  double scale = 1;    // pixels per metre
  double height = 0;   // pixels

  static PrakView of(QSizeF size, double cameraX);
  // World (y up) to the scene's pixels (y down), and back.
  QPointF toScreen(QPointF world) const;
  QPointF toWorld(QPointF pixel) const;
};

// The fill a block of this size and damage is drawn in, and its outline.
QColor prakBlockFill(const PrakBlockState& block);
QColor prakBlockOutline(const PrakBlockState& block);

void paintPrak(QPainter& painter, const GamePrakLogic& logic, QSizeF size, double cameraX);
