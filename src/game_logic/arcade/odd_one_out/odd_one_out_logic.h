#pragma once
// Odd one out: a square grid shows one picture in every cell but one; the odd cell holds another
// picture (easy) or the same one turned a quarter turn (medium) or a half turn (hard). A hit
// scores ten times the level and deals the next level, whose grid grows every four levels (6 × 6
// at most); a miss costs one of three lives and keeps the round, and the last life ends the game.
//
// Cells count row by row from the top left.

#include <QString>
#include <QStringList>
#include <optional>

#include "game_logic/arcade/picture_game.h"

enum class OddOneOutVariant { easy, medium, hard };

const char* oddOneOutVariantId(OddOneOutVariant variant);
std::optional<OddOneOutVariant> oddOneOutVariantOf(const QString& id);

class GameOddOneOutLogic : public PictureGameLogic<OddOneOutVariant>, public LevelClimb {
 public:
  static constexpr int kLives = 3;
  static constexpr int kMaxGrid = 6;
  static constexpr int kMinimumPictures = 2;

  // A new game over `images` (at least one; two for a different odd picture) with its first
  // round dealt, from the class's generator unless one is given (`random` lives as long as the
  // game).
  GameOddOneOutLogic(QStringList images, OddOneOutVariant variant,
                     GameRandom& random = GameRandom::forClass(u"odd_one_out"));

  const QString& baseFile() const { return _baseFile; }
  const QString& oddFile() const { return _oddFile; }
  int oddIndex() const { return _oddIndex; }
  static int gridSizeFor(OddOneOutVariant variant, int level);
  int gridSize() const { return gridSizeFor(_variant, _level); }
  int totalCells() const { return gridSize() * gridSize(); }
  // Clockwise quarter turns of the odd cell's picture.
  int oddQuarterTurns() const;

  // A tap on a cell: true for a hit. Nothing once the game is over.
  bool guess(int cell);

 private:
  void _generateRound();
  QString _baseFile;
  QString _oddFile;
  int _oddIndex = 0;
};
