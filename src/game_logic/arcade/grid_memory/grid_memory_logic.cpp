/*
 * Runs the rounds of a memory game in which a random set of cells must be tapped from memory.
 * tickMemorize counts the showing time down and opens recall, tap collects distinct cells, and the
 * last one needed hands them to submitRound. After a right round the caller must call
 * startMemorize to begin the next.
 */
#include "game_logic/arcade/grid_memory/grid_memory_logic.h"

#include <QSet>
#include <algorithm>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/variant_table.h"

GameGridMemoryLogic::GameGridMemoryLogic(GridMemoryVariant variant)
    : GameGridMemoryLogic(variant, GameRandom::forClass(u"grid-memory")) {}

GameGridMemoryLogic::GameGridMemoryLogic(GridMemoryVariant variant, GameRandom& random)
    : _random(&random), _variant(variant) {
  _generatePattern();
  startMemorize();
}

int GameGridMemoryLogic::patternCount() const {
  // On hard (base 5) level 1 lights 5 cells and level 6 lights 10; from there the count stays at
  // 10.
  return std::min(10, _level + arcade_variants::infoOf(_variant).base - 1);
}

void GameGridMemoryLogic::_generatePattern() {
  const int cells = gridSize() * gridSize();
  QList<int> all;
  all.reserve(cells);
  for (int i = 0; i < cells; ++i) all << i;
  // Taking the front of a shuffled list of all cells gives distinct cells without redrawing
  // duplicates.
  _random->shuffle(all);
  _pattern = all.mid(0, std::min(patternCount(), cells));
}

bool GameGridMemoryLogic::submitRound(const QList<int>& tapped) {
  if (_gameOver) return false;
  const QSet<int> taken(tapped.begin(), tapped.end());
  const QSet<int> lit(_pattern.begin(), _pattern.end());
  if (taken == lit) {
    // Scored before the level rises: a right round at level 3 adds 30. The order of the taps does
    // not matter.
    _score += 10 * _level;
    ++_level;
    _generatePattern();
    return true;
  }
  _gameOver = true;
  return false;
}

void GameGridMemoryLogic::startMemorize() {
  if (_gameOver) return;
  _phase = GridMemoryPhase::memorize;
  _secondsLeft = arcade_variants::infoOf(_variant).memorizeSeconds;
  _tapped.clear();
}

bool GameGridMemoryLogic::tickMemorize() {
  if (_gameOver || _phase != GridMemoryPhase::memorize) return false;
  --_secondsLeft;
  // With 3 seconds, the first two ticks leave 2 and 1, and the third reaches 0 and opens recall.
  if (_secondsLeft < 1) _phase = GridMemoryPhase::recall;
  return true;
}

GridMemoryTap GameGridMemoryLogic::tap(int cell) {
  if (_gameOver || _phase != GridMemoryPhase::recall) return GridMemoryTap::ignored;
  if (cell < 0 || cell >= gridSize() * gridSize() || _tapped.contains(cell))
    return GridMemoryTap::ignored;
  _tapped << cell;
  if (_tapped.size() < _pattern.size()) return GridMemoryTap::taken;
  // Judged: the taps stay shown until the next memorising time, but no more are taken.
  _phase = GridMemoryPhase::judged;
  // When this returns right, the pattern is already the next round's, while the taps still belong
  // to the old one.
  return submitRound(_tapped) ? GridMemoryTap::right : GridMemoryTap::wrong;
}
