#pragma once
// Match-3: an 8×8 board of tiles of six kinds. The player swaps two neighbouring tiles to line up
// three or more of one kind (or a 2×2 square); the lined-up tiles go, the tiles above fall, new
// ones come in from the top and whatever lines up then goes too, wave after wave. Bigger shapes
// leave special tiles that clear a row, a column, a 3×3 block or a whole kind when they go.
//
// A cell holds special · 8 + kind (kind 0..5, special 0..4); −1 is an empty cell, which exists only
// inside a wave, never between moves or in a saved game. Row 0 is the top; tiles fall toward row 7.
//
// Every random draw comes from the game's draw function (an integer in [0, bound)): its own
// GameRandom unless the caller gives one, so tests can script the tiles that come in.
//
// The state is a plain value read and written as its JSON text; a text that does not read (not an
// object, a key missing or of another type, a board that is not 64 tile values) fails with
// ArcadeRestoreError.

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "game_logic/arcade/arcade_restore_error.h"

enum class Match3Variant { moves, timed, endless };

QString match3VariantId(Match3Variant variant);
// The variant named `id`; moves for a name it does not know.
Match3Variant match3VariantFromId(const QString& id);

// An integer in [0, bound).
using Match3Draw = std::function<int(int bound)>;
// Draws from a GameRandom of its own (the game's "match3" generator while tests fix the seed).
Match3Draw match3GameRandomDraw();

// One wave of a move: the cells that went (ascending), its points, the board after the fall and
// the refill, and how many rows each tile of that board fell to get to its cell.
struct Match3Step {
  QList<int> removed;
  int points = 0;
  QList<int> board;
  QList<int> drops;
};

struct Match3SwapResult {
  bool accepted = false;
  QList<Match3Step> steps;
  // No move was left after the move, so the board was shuffled.
  bool shuffled = false;
};

class GameMatch3Logic {
 public:
  static constexpr int kSize = 8;
  static constexpr int kCells = kSize * kSize;
  static constexpr int kKinds = 6;
  static constexpr int kMoves = 25;
  static constexpr int kShuffleTries = 100;

  enum Special { plain = 0, rowClearer = 1, columnClearer = 2, bomb = 3, colorBomb = 4 };

  static int kindOf(int value) { return value & 7; }
  static int specialOf(int value) { return value / 8; }

  // A new game: a board without a run, a square or a special that has a move.
  static GameMatch3Logic create(Match3Variant variant, const QString& emojiSet,
                                Match3Draw draw = {});
  GameMatch3Logic(QList<int> board, QString emojiSet, Match3Variant variant, Match3Draw draw = {});

  static GameMatch3Logic fromJson(const QString& text, Match3Draw draw = {});
  QString toJson() const;

  // The only move. A swap of cells that are not neighbours, off the board or after the end is
  // not accepted, nor one of two plain tiles that lines nothing up; neither changes anything.
  Match3SwapResult trySwap(int a, int b);
  // A pair that trySwap would accept: a colour bomb and its neighbour, two neighbouring specials,
  // else the first exchange that lines something up.
  std::optional<std::pair<int, int>> findHint() const;
  bool hasValidMove() const;
  // Rearranges the tiles until none lines up and a move exists; after 100 tries a new board.
  void shuffle();
  // The time of a timed game is up.
  void endGame() { isGameOver = true; }

  Match3Variant variant = Match3Variant::moves;
  QString emojiSet;
  QList<int> board;
  int score = 0;
  int movesUsed = 0;
  int matchesTotal = 0;
  int maxCombo = 0;
  int specialsTriggered = 0;
  bool isGameOver = false;

 private:
  struct Creation {
    int cell;
    int value;
  };

  int draw(int bound) { return _draw(bound); }
  QList<int> generateBoard();
  QList<Match3Step> resolveCascades(std::optional<QList<int>> initial, int a, int b);
  int expandSpecials(QList<int>& removal, QList<bool>& inRemoval, const QList<bool>& isCreation);
  QList<int> applyGravityAndRefill();
  QList<int> combineSpecials(int a, int b, int sa, int sb);
  QList<int> colorBombTargets(int a, int b);
  bool checkEndAndShuffle();

  Match3Draw _draw;
};
