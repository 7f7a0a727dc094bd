#pragma once
// The sliding tile puzzle: a picture cut into n × n tiles, the bottom-right one taken away to leave
// a gap, scrambled by random slides of the gap; the player slides tiles beside the gap until the
// picture is whole again.
//
// Positions and tile numbers count row by row from the top left; tile t shows the picture's cell of
// row t / n and column t % n, and the number n² − 1 is the gap.

#include <QList>
#include <QString>
#include <optional>

#include "game_logic/arcade/picture_board/picture_board.h"

class GameRandom;

using SlidePuzzleVariant = PictureBoardVariant;

class GameSlidePuzzleLogic {
 public:
  // A new scrambled game (from the class's generator unless one is given).
  static GameSlidePuzzleLogic create(SlidePuzzleVariant variant, const QString& imageFile);
  static GameSlidePuzzleLogic create(SlidePuzzleVariant variant, const QString& imageFile,
                                     GameRandom& random);
  // The gap's positions while scrambling an n × n board: n × 60 random slides from the bottom-right
  // corner, none straight back (n × 60 + 1 positions, the start first).
  static QList<int> scrambleGapPath(int n, GameRandom& random);

  // The positions beside p (above, below, left, right, those that exist, in that order).
  static QList<int> neighborsOf(int position, int n);

  SlidePuzzleVariant variant() const { return _variant; }
  int gridSize() const { return _n; }
  int totalTiles() const { return _n * _n; }
  const QString& imageFile() const { return _imageFile; }
  const QList<int>& tiles() const { return _tiles; }
  int moves() const { return _moves; }
  int blankPosition() const;
  bool isSolved() const;

  // The one move: slides the tile at `position` into the gap when it lies beside it; anything else
  // (a tile further away, a position off the board, a solved puzzle) changes nothing.
  bool moveTile(int position);

  // max(0, 100 n² − 2 moves − seconds).
  qint64 computeScore(qint64 elapsedSeconds) const;

  // The saved state: {"variant","imageFile","tiles","moves"} in that order.
  QString toJson() const;
  // Reads a saved state; an unreadable one (wrong types, tiles that are not a permutation of the
  // board or a board no slides can solve, a negative move count) fails with ArcadeRestoreError.
  static GameSlidePuzzleLogic fromJson(const QString& text);

  bool operator==(const GameSlidePuzzleLogic&) const = default;

 private:
  GameSlidePuzzleLogic(SlidePuzzleVariant variant, QString imageFile, QList<int> tiles, int moves);

  SlidePuzzleVariant _variant = SlidePuzzleVariant::easy;
  int _n = 3;
  QString _imageFile;
  QList<int> _tiles;
  int _moves = 0;
};
