#pragma once
// 2048: a square board of number tiles pushed left, right, up or down; two equal tiles that meet
// become one of twice the value, which adds to the score, and a push that changes the board adds
// a new 2 (or, one time in ten, a 4) on a free cell. The game ends when no push can change the
// board. Its saved text is the grid alone; a text whose size or values are out of range fails
// with ArcadeRestoreError.

#include <QList>
#include <QString>

#include "game_logic/arcade/arcade_restore_error.h"

using Grid2048 = QList<QList<int>>;

class Game2048 {
 public:
  // A free board with two new tiles.
  explicit Game2048(int size);
  // A board as it was saved; the grid must be `size` × `size` (fromJson checks it).
  Game2048(int size, const Grid2048& grid, qint64 score);

  int size() const { return _size; }
  const Grid2048& grid() const { return _grid; }
  qint64 score() const { return _score; }
  int moves() const { return _moves; }

  // True when the push changed the board: then a tile was added and a move counted.
  bool moveLeft();
  bool moveRight();
  bool moveUp();
  bool moveDown();
  void addRandomTile();
  bool isGameOver() const;
  int highestTile() const;

  QString toJson() const;
  // The saved grid of a board of `size`.
  static Grid2048 gridFromJson(const QString& text, int size);

 private:
  enum class Direction { left, right, up, down };
  bool applyMove(Direction direction);
  QList<int> mergeLine(const QList<int>& line);

  int _size = 4;
  Grid2048 _grid;
  qint64 _score = 0;
  int _moves = 0;
};
