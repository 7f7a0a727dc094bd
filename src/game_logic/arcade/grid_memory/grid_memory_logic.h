#pragma once
// Grid memory: some cells of a square grid light up for a few seconds and go dark; the player taps
// the cells that were lit. Each right round adds ten points per level, raises the level and lights
// one cell more (up to ten); the first wrong round ends the game.
//
// A round runs memorize → recall → judged: while memorising and once judged, taps are not taken,
// so taps made in the short pause after a right round are never judged against the next pattern.
// Cells are numbered row by row from the top left.

#include <QList>
#include <QString>
#include <optional>

#include "game_logic/arcade/variant_table.h"

class GameRandom;

enum class GridMemoryVariant { easy, medium, hard };

struct GridMemoryVariantInfo {
  const char* id;
  int gridSize;
  int base;  // lit cells at level 1
  int memorizeSeconds;
};

template <>
struct arcade_variants::Table<GridMemoryVariant> {
  static constexpr GridMemoryVariantInfo kRows[] = {
      {"easy", 4, 3, 3},
      {"medium", 5, 4, 3},
      {"hard", 5, 5, 2},
  };
};

enum class GridMemoryPhase { memorize, recall, judged };

enum class GridMemoryTap {
  ignored,  // not in recall, off the board or tapped before
  taken,    // counted, the round goes on
  right,    // the round's last tap, the round was right
  wrong,    // the round's last tap, the round was wrong: the game is over
};

class GameGridMemoryLogic {
 public:
  // A new game at level 1 with its first pattern drawn and shown (from the class's generator
  // unless one is given).
  explicit GameGridMemoryLogic(GridMemoryVariant variant);
  // `random` lives as long as the game.
  GameGridMemoryLogic(GridMemoryVariant variant, GameRandom& random);

  GridMemoryVariant variant() const { return _variant; }
  int gridSize() const { return arcade_variants::infoOf(_variant).gridSize; }
  int level() const { return _level; }
  qint64 score() const { return _score; }
  bool gameOver() const { return _gameOver; }
  const QList<int>& pattern() const { return _pattern; }
  // min(10, level + base − 1).
  int patternCount() const;

  // Judges a round by the tapped cells taken as a set: right adds 10 × level, raises the level
  // and draws the next pattern; wrong ends the game (level and score stay).
  bool submitRound(const QList<int>& tapped);

  // The round's flow.
  GridMemoryPhase phase() const { return _phase; }
  int memorizeSecondsLeft() const { return _secondsLeft; }
  const QList<int>& tappedCells() const { return _tapped; }
  // Shows the current pattern again for the variant's memorising time, taps emptied.
  void startMemorize();
  // One second of the memorising time; at its end recall begins. True when something changed.
  bool tickMemorize();
  // A tap on cell `cell`; the round is judged when as many cells as lit have been tapped.
  GridMemoryTap tap(int cell);

 private:
  void _generatePattern();
  GameRandom* _random;
  GridMemoryVariant _variant;
  int _level = 1;
  qint64 _score = 0;
  bool _gameOver = false;
  QList<int> _pattern;
  GridMemoryPhase _phase = GridMemoryPhase::memorize;
  int _secondsLeft = 0;
  QList<int> _tapped;
};
