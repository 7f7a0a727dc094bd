#pragma once
// Minesweeper: a rows × cols field whose mines are placed at the first uncover, never in the 3 × 3
// block around that cell, so the first uncover always opens an area. Uncovering floods empty
// areas, flags mark suspected mines, a chord on a number whose flags are all set uncovers the
// rest of its neighbours. Operations take cells inside the field (the screen never passes others)
// and do nothing once the game is won or lost. A saved text with sizes or values out of range
// fails with ArcadeRestoreError.

#include <QList>
#include <QString>

#include "game_logic/arcade/arcade_restore_error.h"

struct MinesweeperCell {
  bool isMine = false;
  bool isUncovered = false;
  bool isFlagged = false;
  int neighborMines = 0;
  bool operator==(const MinesweeperCell&) const = default;
};

class MinesweeperGame {
 public:
  // A field of covered cells; the caller keeps mines ≤ rows × cols − 9.
  MinesweeperGame(int rows, int cols, int mines);

  int rows() const { return _rows; }
  int cols() const { return _cols; }
  int mines() const { return _mines; }
  bool isGameOver() const { return _isGameOver; }
  bool isWon() const { return _isWon; }
  bool firstClick() const { return _firstClick; }
  const MinesweeperCell& cell(int row, int col) const { return _grid[row * _cols + col]; }
  bool contains(int row, int col) const {
    return row >= 0 && row < _rows && col >= 0 && col < _cols;
  }

  void uncover(int row, int col);
  void toggleFlag(int row, int col);
  // True when the chord was made: the number's flags matched and its other neighbours opened.
  bool chord(int row, int col);

  int flagsPlaced() const;
  int uncoveredSafe() const;
  int remainingMines() const { return _mines - flagsPlaced(); }

  QString toJson() const;
  static MinesweeperGame fromJson(const QString& text);
  bool operator==(const MinesweeperGame&) const = default;

 private:
  MinesweeperCell& at(int row, int col) { return _grid[row * _cols + col]; }
  void placeMines(int row, int col);
  void floodUncover(int row, int col);
  void revealAllMines();
  void checkWin();
  template <class F>
  void forNeighbours(int row, int col, F&& f) const;

  int _rows = 0;
  int _cols = 0;
  int _mines = 0;
  QList<MinesweeperCell> _grid;  // row by row
  bool _isGameOver = false;
  bool _isWon = false;
  bool _firstClick = true;
};
