#pragma once
// Snake's game view: the crash banner, the square board, the four values (portrait) and the hint;
// a drag over any of it turns the snake.
//
// A drag is horizontal or vertical by its first clear movement; at its end the velocity along its
// axis over the last tenth of a second turns the snake: right (or down) when it is not below zero,
// so a finger that stopped before lifting turns right or down.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>

#include "game_logic/arcade/snake/snake_logic.h"

class QLabel;
class ReactionInfoChip;

// The colours of the board.
struct SnakeColors {
  static constexpr QRgb board = 0xFFE8F5E9;
  static constexpr QRgb head = 0xFF1B5E20;
  static constexpr QRgb crashedHead = 0xFFEF9A9A;
  static constexpr QRgb body = 0xFF66BB6A;
  static constexpr QRgb food = 0xFFE53935;
};

// The direction a drag that ended with `velocity` (pixels a second, along its axis) turns to.
SnakeDirection snakeSwipeDirection(bool horizontal, double velocity);

// The board, square in the middle of its area.
class SnakeBoard : public QWidget {
  Q_OBJECT
 public:
  explicit SnakeBoard(std::function<const GameSnakeLogic*()> game, QWidget* parent = nullptr);
  // The square the grid is drawn in.
  QRectF boardRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<const GameSnakeLogic*()> _game;
};

class SnakeGameView : public QWidget {
  Q_OBJECT
 public:
  SnakeGameView(std::function<const GameSnakeLogic*()> game,
                std::function<void(SnakeDirection)> onSwipe, QWidget* parent = nullptr);
  // Draws the game again: the banner, the board and the values.
  void refresh(qint64 elapsedSeconds, bool landscape);
  SnakeBoard* board() const { return _board; }
  QLabel* banner() const { return _banner; }
  QWidget* values() const { return _values; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Sample {
    QPointF at;
    quint64 ms;
  };
  void _restyle();
  std::function<const GameSnakeLogic*()> _game;
  std::function<void(SnakeDirection)> _onSwipe;
  QLabel* _banner = nullptr;
  SnakeBoard* _board = nullptr;
  QWidget* _values = nullptr;
  ReactionInfoChip* _food = nullptr;
  ReactionInfoChip* _length = nullptr;
  ReactionInfoChip* _score = nullptr;
  ReactionInfoChip* _time = nullptr;
  QLabel* _hint = nullptr;
  // The drag under way: where it started, its axis once decided, its recent points.
  std::optional<QPointF> _pressedAt;
  std::optional<bool> _horizontal;
  QList<Sample> _samples;
};
