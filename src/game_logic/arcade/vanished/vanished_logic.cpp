/*
 * Runs rounds in which the player memorizes a grid of pictures and then names the one that
 * vanished. pick is the guarded entry: it accepts a file only in the recall phase, lets guess
 * judge it and deal the next round, then restarts the memorize countdown. guess itself does not
 * look at the phase.
 */
#include "game_logic/arcade/vanished/vanished_logic.h"

#include <algorithm>
#include <cmath>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/variant_table.h"

GameVanishedLogic::GameVanishedLogic(QStringList images, VanishedVariant variant,
                                     GameRandom& random)
    : PictureGameLogic(std::move(images), variant, random), LevelClimb(kLives) {
  _generateRound();
  startMemorize();
}

int GameVanishedLogic::roundCount() const {
  // The grid grows by one picture every second level: level 5 adds (5 - 1) / 2 = 2 to the
  // variant's base, up to kMaxGrid.
  return std::min(kMaxGrid, arcade_variants::infoOf(_variant).baseGrid + (_level - 1) / 2);
}

int GameVanishedLogic::columnsFor(int pictures) {
  // The square root rounded up keeps the grid nearly square: 7 pictures give 3 columns, and 4 or
  // fewer give 2.
  return std::max(2, int(std::ceil(std::sqrt(double(std::max(0, pictures))))));
}

int GameVanishedLogic::columns() const { return columnsFor(int(_roundImages.size())); }

void GameVanishedLogic::_generateRound() {
  // Three pictures stay out of the grid to stand beside the vanished one as candidates.
  const int n = std::max(1, std::min(roundCount(), int(_images.size()) - (kCandidates - 1)));
  QStringList copy = _images;
  _random->shuffle(copy);
  _roundImages = copy.mid(0, n);
  _missing = _roundImages.value(_random->nextInt(int(_roundImages.size())));
  _remaining.clear();
  for (const QString& file : _roundImages)
    if (file != _missing) _remaining << file;
  _random->shuffle(_remaining);
  // mid(n, ...) starts right after the grid's pictures in the same shuffled copy, so the wrong
  // candidates come from outside the round.
  _candidates = QStringList{_missing} + copy.mid(n, kCandidates - 1);
  _random->shuffle(_candidates);
}

bool GameVanishedLogic::guess(const QString& file) {
  // Must be judged before the next round is dealt, which replaces _missing.
  const bool right = answer(file == _missing);
  // A right pick and a lost life alike deal the next grid; the last life leaves the grid as it was.
  if (!isGameOver()) _generateRound();
  return right;
}

void GameVanishedLogic::startMemorize() {
  _phase = VanishedPhase::memorize;
  _secondsLeft = arcade_variants::infoOf(_variant).memorizeSeconds;
}

bool GameVanishedLogic::tickMemorize() {
  if (isGameOver() || _phase != VanishedPhase::memorize) return false;
  --_secondsLeft;
  // The tick that brings the countdown to 0 opens the recall phase.
  if (_secondsLeft < 1) _phase = VanishedPhase::recall;
  return true;
}

VanishedPick GameVanishedLogic::pick(const QString& file) {
  if (isGameOver() || _phase != VanishedPhase::recall) return VanishedPick::ignored;
  const bool right = guess(file);
  if (!isGameOver()) startMemorize();
  return right ? VanishedPick::right : VanishedPick::wrong;
}
