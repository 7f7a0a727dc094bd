/*
 * Deals pictures one at a time, times their fall and settles taps and landings into score and
 * lives. advanceFall reports the landing, but landed decides what it costs, and neither landed nor
 * tap deals a picture: the caller must call next before the following tap or landing, or the same
 * picture is settled again.
 */
#include "game_logic/arcade/falling_pairs/falling_pairs_logic.h"

#include <algorithm>
#include <cmath>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/variant_table.h"

GameFallingPairsLogic::GameFallingPairsLogic(QStringList files, FallingPairsVariant variant,
                                             GameRandom& random)
    : PictureGameLogic(std::move(files), variant, random) {
  _current = _images.value(_random->nextInt(int(_images.size())));
  startFall();
}

int GameFallingPairsLogic::fallMillis() const {
  const double base = arcade_variants::infoOf(_variant).baseFallMillis;
  // The division is whole, so the speed changes in steps: medium with 25 shown gives 2200 × 0.92²
  // = 1862.
  const double millis = std::round(base * std::pow(0.92, _shown / 10));
  return std::max(800, int(millis));
}

bool GameFallingPairsLogic::tap() {
  if (_over) return false;
  if (isPair()) {
    _score += 10 + 2 * (_shown / 10);
    return true;
  }
  _loseLife();
  return false;
}

bool GameFallingPairsLogic::landed() {
  if (_over) return true;
  if (isPair()) {
    _loseLife();
    return false;
  }
  return true;
}

void GameFallingPairsLogic::next() {
  if (_over) return;
  _previous = _current;
  ++_shown;
  if (_random->nextDouble() < kPairChance) {
    _current = *_previous;
  } else {
    // A list of one name (also one that names a single picture twice) can only repeat it.
    const bool another = std::any_of(_images.begin(), _images.end(),
                                     [this](const QString& file) { return file != *_previous; });
    // Redrawing ends only if a different name exists, hence the check of the list beforehand.
    do {
      _current = _images.value(_random->nextInt(int(_images.size())));
    } while (_current == *_previous && another);
  }
  // Comes after the count is raised, so the new picture's length uses it.
  startFall();
}

void GameFallingPairsLogic::startFall() {
  _fallLength = fallMillis();
  _fallElapsed = 0;
  _fallDone = false;
}

bool GameFallingPairsLogic::advanceFall(qint64 millis) {
  if (_over || _fallDone) return false;
  _fallElapsed += std::max<qint64>(0, millis);
  if (_fallElapsed < _fallLength) return false;
  // Makes the landing be reported once per fall.
  _fallDone = true;
  return true;
}

double GameFallingPairsLogic::fallProgress() const {
  if (_fallLength <= 0) return 1.0;
  return std::clamp(double(_fallElapsed) / _fallLength, 0.0, 1.0);
}

void GameFallingPairsLogic::_loseLife() {
  --_lives;
  if (_lives <= 0) _over = true;
}
