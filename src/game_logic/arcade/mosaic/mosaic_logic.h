#pragma once
// Mosaic: a picture under a dark grid of N × N tiles, uncovered one tile at a time in a random
// order; the player picks the picture among four options. A right pick scores 100 less
// (100 div N²) for every tile uncovered so far, a wrong one nothing; five rounds make a game, each
// over a picture drawn anew from all of them.
//
// Tile i is column i mod N, row i div N, counted from the top left.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "game_logic/arcade/picture_quiz_round.h"
#include "game_logic/arcade/variant_table.h"

enum class MosaicVariant { easy, medium, hard };

struct MosaicVariantInfo {
  const char* id;
  int gridSize;
  int tileIntervalMs;  // one tile uncovered every so often
};

template <>
struct arcade_variants::Table<MosaicVariant> {
  static constexpr MosaicVariantInfo kRows[] = {
      {"easy", 4, 2000},
      {"medium", 6, 1500},
      {"hard", 8, 1000},
  };
};

class GameMosaicLogic : public PictureQuizRounds<GameMosaicLogic, MosaicVariant> {
 public:
  // A new game over `files` (at least four) with its first round dealt, from the class's
  // generator unless one is given (`random` lives as long as the game).
  GameMosaicLogic(QStringList files, MosaicVariant variant,
                  GameRandom& random = GameRandom::forClass(u"mosaic"));

  int gridSize() const { return arcade_variants::infoOf(_variant).gridSize; }
  int totalTiles() const { return gridSize() * gridSize(); }
  const QList<int>& revealOrder() const { return _revealOrder; }
  int revealedCount() const { return _revealedCount; }
  bool allRevealed() const { return _revealedCount >= totalTiles(); }
  QSet<int> revealedIndices() const;
  // What a right pick would score now.
  int pointsNow() const;

  // One more tile; nothing once all show or the round is answered.
  void revealNext();

 private:
  friend class PictureQuizRounds<GameMosaicLogic, MosaicVariant>;
  void _roundDealt();
  QList<int> _revealOrder;
  int _revealedCount = 0;
};
