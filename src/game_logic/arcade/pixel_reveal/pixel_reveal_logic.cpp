/*
 * Ties blur and points to the phase of the current round, so waiting gives a sharper picture but
 * fewer points.
 */
#include "game_logic/arcade/pixel_reveal/pixel_reveal_logic.h"

#include <algorithm>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/picture_quiz_round.h"
#include "game_logic/arcade/variant_table.h"

GamePixelRevealLogic::GamePixelRevealLogic(QStringList files, PixelRevealVariant variant,
                                           GameRandom& random)
    : PictureQuizRounds(std::move(files), variant, random) {
  // Dealt here, not in the base constructor, because dealing resets the phase, a member that
  // exists only after the base.
  _dealRound();
}

double GamePixelRevealLogic::blurOf(PixelRevealVariant variant, int phase) {
  const int clamped = std::clamp(phase, 0, kLastPhase);
  // Easy in phase 3 gives 20 × 4 ÷ 7, about 11.4.
  return arcade_variants::infoOf(variant).baseBlur * (kLastPhase - clamped) / kLastPhase;
}

double GamePixelRevealLogic::currentBlur() const { return blurOf(_variant, _phase); }

int GamePixelRevealLogic::pointsFor(int phase) { return std::max(100, 800 - 100 * phase); }

void GamePixelRevealLogic::nextPhase() {
  if (answered() || isOver() || isLastPhase()) return;
  ++_phase;
}

void GamePixelRevealLogic::_roundLeft() {
  // Runs before the next deal resets the phase, which stood still since the pick, so these are the
  // pick's points.
  if (lastCorrect()) _totalScore += pointsNow();
}
