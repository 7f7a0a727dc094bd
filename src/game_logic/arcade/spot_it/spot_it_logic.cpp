/*
 * Deals rounds from a shuffled copy of the picture pool and keeps the countdown. Taps enter
 * through tap, which filters out late or stray ones, lets guess count the result and deal the next
 * round, and then charges for a miss.
 */
#include "game_logic/arcade/spot_it/spot_it_logic.h"

#include <algorithm>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/variant_table.h"

GameSpotItLogic::GameSpotItLogic(QStringList pool, SpotItVariant variant, GameRandom& random)
    : PictureGameLogic(std::move(pool), variant, random) {
  nextRound();
}

void GameSpotItLogic::nextRound() {
  QStringList copy = _images;
  _random->shuffle(copy);
  _roundImages = copy.mid(0, std::min<qsizetype>(cellCount(), copy.size()));
  _targetIndex = _random->nextInt(int(_roundImages.size()));
}

bool GameSpotItLogic::guess(int cell) {
  if (cell == _targetIndex) {
    ++_hits;
    nextRound();
    return true;
  }
  ++_errors;
  return false;
}

bool GameSpotItLogic::tick() {
  if (isOver()) return false;
  --_timeLeft;
  // Counts real seconds only: penalties shorten _timeLeft but leave this alone.
  ++_secondsPlayed;
  return isOver();
}

GameSpotItLogic::Tap GameSpotItLogic::tap(int cell) {
  if (isOver() || cell < 0 || cell >= _roundImages.size()) return Tap::ignored;
  if (guess(cell)) return Tap::hit;
  // With 2 seconds left a miss gives max(0, −1) = 0.
  _timeLeft = std::max(0, _timeLeft - kMissPenalty);
  return Tap::miss;
}
