/*
 * Keeps a shuffled order of tile indices and a count of how many are uncovered; the visible tiles
 * are always the front part of that order. Each new round reshuffles and resets the count, and the
 * price of a right pick follows from the count alone.
 */
#include "game_logic/arcade/mosaic/mosaic_logic.h"

#include <algorithm>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/picture_quiz_round.h"
#include "game_logic/arcade/variant_table.h"

GameMosaicLogic::GameMosaicLogic(QStringList files, MosaicVariant variant, GameRandom& random)
    : PictureQuizRounds(std::move(files), variant, random) {
  _dealRound();
}

void GameMosaicLogic::_roundDealt() {
  _revealOrder.clear();
  for (int i = 0; i < totalTiles(); ++i) _revealOrder << i;
  _random->shuffle(_revealOrder);
  _revealedCount = 0;
}

QSet<int> GameMosaicLogic::revealedIndices() const {
  QSet<int> shown;
  for (int i = 0; i < _revealedCount && i < _revealOrder.size(); ++i) shown.insert(_revealOrder[i]);
  return shown;
}

int GameMosaicLogic::pointsNow() const {
  // Integer division: a 4 × 4 tile costs 6 points, not 6.25, so all tiles still leave 4.
  return std::max(0, 100 - _revealedCount * (100 / totalTiles()));
}

// Raising the count is enough: the next index in _revealOrder thereby becomes visible.
void GameMosaicLogic::revealNext() {
  if (answered() || isOver() || allRevealed()) return;
  ++_revealedCount;
}
