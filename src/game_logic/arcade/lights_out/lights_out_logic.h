#pragma once
// Lights out: a square board of lights; a press switches a light and its up to four orthogonal
// neighbours, and the game is won when every light is off. A new board is the dark board after
// random presses, so every board can be solved. Presses take cells on the board (the screen never
// passes others); a saved text with sizes or values out of range fails with ArcadeRestoreError.

#include <QList>
#include <QString>

#include "game_logic/arcade/arcade_restore_error.h"

class LightsOutGame {
 public:
  // A dark board of `size` × `size` after `scramble` random presses (not counted as moves).
  LightsOutGame(int size, int scramble);

  int size() const { return _size; }
  bool isLit(int row, int col) const { return _grid[row * _size + col]; }
  int moves() const { return _moves; }
  bool isWon() const { return _isWon; }
  int litCount() const;
  // max(0, 1000 − 15 per press − 2 per second).
  qint64 score(qint64 elapsedSeconds) const;

  // A player's press; nothing once the game is won.
  void toggle(int row, int col);

  QString toJson() const;
  static LightsOutGame fromJson(const QString& text);
  bool operator==(const LightsOutGame&) const = default;

 private:
  LightsOutGame() = default;
  void press(int row, int col);

  int _size = 0;
  QList<bool> _grid;  // row by row
  int _moves = 0;
  bool _isWon = false;
};
