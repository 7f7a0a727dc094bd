#include "game_logic/arcade/pixel_reveal/pixel_reveal_logic.h"

#include <algorithm>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/picture_quiz_round.h"

namespace {

const PixelRevealVariantInfo kPixelRevealVariants[] = {
    {"easy", 6000, 20},
    {"medium", 4000, 30},
    {"hard", 3000, 40},
};

}  // namespace

const PixelRevealVariantInfo& pixelRevealVariantInfo(PixelRevealVariant variant) {
  return kPixelRevealVariants[int(variant)];
}

std::optional<PixelRevealVariant> pixelRevealVariantOf(const QString& id) {
  for (int i = 0; i < 3; ++i)
    if (id == QLatin1String(kPixelRevealVariants[i].id)) return PixelRevealVariant(i);
  return std::nullopt;
}

GamePixelRevealLogic::GamePixelRevealLogic(QStringList files, PixelRevealVariant variant)
    : GamePixelRevealLogic(std::move(files), variant, GameRandom::forClass(u"pixel_reveal")) {}

GamePixelRevealLogic::GamePixelRevealLogic(QStringList files, PixelRevealVariant variant,
                                           GameRandom& random)
    : _random(&random), _variant(variant), _files(std::move(files)) {
  _generateRound();
}

void GamePixelRevealLogic::_generateRound() {
  PictureQuizRound round = dealPictureQuizRound(_files, kOptions, *_random);
  _correctFile = std::move(round.correct);
  _options = std::move(round.options);
  _phase = 0;
  _answered = false;
  _lastCorrect = false;
}

double GamePixelRevealLogic::blurOf(PixelRevealVariant variant, int phase) {
  const int clamped = std::clamp(phase, 0, kLastPhase);
  return pixelRevealVariantInfo(variant).baseBlur * (kLastPhase - clamped) / kLastPhase;
}

double GamePixelRevealLogic::currentBlur() const { return blurOf(_variant, _phase); }

int GamePixelRevealLogic::pointsFor(int phase) { return std::max(100, 800 - 100 * phase); }

void GamePixelRevealLogic::nextPhase() {
  if (_answered || _over || isLastPhase()) return;
  ++_phase;
}

bool GamePixelRevealLogic::guess(const QString& file) {
  if (_answered || _over) return false;
  _answered = true;
  _lastCorrect = file == _correctFile;
  if (_lastCorrect) _score += pointsNow();
  return _lastCorrect;
}

bool GamePixelRevealLogic::advance() {
  if (!_answered || _over) return _over;
  if (_lastCorrect) _totalScore += pointsNow();
  if (_round + 1 < kRounds) {
    ++_round;
    _generateRound();
    return false;
  }
  _over = true;
  return true;
}
