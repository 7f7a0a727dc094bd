#include "game_logic/arcade/mosaic/mosaic_logic.h"

#include <algorithm>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/picture_quiz_round.h"

namespace {

const MosaicVariantInfo kMosaicVariants[] = {
    {"easy", 4, 2000},
    {"medium", 6, 1500},
    {"hard", 8, 1000},
};

}  // namespace

const MosaicVariantInfo& mosaicVariantInfo(MosaicVariant variant) {
  return kMosaicVariants[int(variant)];
}

std::optional<MosaicVariant> mosaicVariantOf(const QString& id) {
  for (int i = 0; i < 3; ++i)
    if (id == QLatin1String(kMosaicVariants[i].id)) return MosaicVariant(i);
  return std::nullopt;
}

GameMosaicLogic::GameMosaicLogic(QStringList files, MosaicVariant variant)
    : GameMosaicLogic(std::move(files), variant, GameRandom::forClass(u"mosaic")) {}

GameMosaicLogic::GameMosaicLogic(QStringList files, MosaicVariant variant, GameRandom& random)
    : _random(&random), _variant(variant), _files(std::move(files)) {
  _generateRound();
}

void GameMosaicLogic::_generateRound() {
  PictureQuizRound round = dealPictureQuizRound(_files, kOptions, *_random);
  _correctFile = std::move(round.correct);
  _options = std::move(round.options);
  _revealOrder.clear();
  for (int i = 0; i < totalTiles(); ++i) _revealOrder << i;
  _random->shuffle(_revealOrder);
  _revealedCount = 0;
  _answered = false;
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

void GameMosaicLogic::revealNext() {
  if (_answered || _over || allRevealed()) return;
  ++_revealedCount;
}

bool GameMosaicLogic::guess(const QString& file) {
  if (_answered || _over) return false;
  _answered = true;
  const bool right = file == _correctFile;
  if (right) _score += pointsNow();
  return right;
}

bool GameMosaicLogic::advance() {
  if (!_answered || _over) return _over;
  if (_round + 1 < kRounds) {
    ++_round;
    _generateRound();
    return false;
  }
  _over = true;
  return true;
}
