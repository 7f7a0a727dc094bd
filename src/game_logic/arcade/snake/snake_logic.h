#pragma once
// Snake on a grid of rows × columns: the snake moves one cell a tick, the player turns it, each
// food eaten makes it one segment longer and scores 10. It ends when the head leaves the grid or
// runs into the body; there is no win.
//
// A turn waits for the next tick and may not reverse the direction moved last, so of several turns
// between two ticks the last allowed one wins (moving right, up then left keeps up). The cell the
// tail is leaving may be entered. The food lies on a free cell, drawn from the snake games' one
// generator, or on the tail when no cell is free.

#include <QList>
#include <QString>

class GameRandom;

// In this order; stored by name.
enum class SnakeDirection { up, down, left, right };
QString snakeDirectionName(SnakeDirection direction);

struct SnakePoint {
  int r = 0;  // row, 0 at the top
  int c = 0;  // column, 0 at the left
  bool operator==(const SnakePoint&) const = default;
};

class GameSnakeLogic {
 public:
  // The largest grid side a saved game may claim (the largest game is 25).
  static constexpr int kMaxSide = 200;
  static constexpr int kPointsPerFood = 10;

  // One segment in the middle ((rows ÷ 2, cols ÷ 2)), moving right, and a first food. `random`
  // (kept, not owned) draws the food; none: the generator all snake games share.
  GameSnakeLogic(int rows, int cols, GameRandom* random = nullptr);

  // The next tick's direction, unless it reverses the direction moved last.
  void changeDirection(SnakeDirection next);
  // One move; nothing once the game is over. A crash leaves the snake as it was.
  void tick();
  int score() const { return kPointsPerFood * foodEaten; }
  int length() const { return int(snake.size()); }

  // {"rows", "cols", "snake": [{"r", "c"}, …] head first, "food": {"r", "c"}, "direction",
  // "foodEaten"} in that order.
  QString toJson() const;
  // Every key with its type (integers written as such: 3.0 is refused), every cell on the grid; a
  // turn made after the last tick is not kept. Fails with ArcadeRestoreError.
  static GameSnakeLogic fromJson(const QString& text, GameRandom* random = nullptr);

  int rows = 0;
  int cols = 0;
  QList<SnakePoint> snake;  // head first
  SnakePoint food;
  SnakeDirection direction = SnakeDirection::right;
  SnakeDirection nextDirection = SnakeDirection::right;
  bool isGameOver = false;
  int foodEaten = 0;

 private:
  GameSnakeLogic() = default;
  static SnakePoint _step(SnakePoint from, SnakeDirection direction);
  SnakePoint _randomFood();
  GameRandom* _rng = nullptr;
};
