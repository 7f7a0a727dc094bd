/*
 * Deals rounds of a base picture, an odd picture and the odd cell's index, and judges taps against
 * that index. The variant decides whether the odd cell differs by its file or by its rotation, and
 * the level sets the grid size.
 */
#include "game_logic/arcade/odd_one_out/odd_one_out_logic.h"

#include <algorithm>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/variant_table.h"

namespace {

const char* const kOddOneOutIds[] = {"easy", "medium", "hard"};

}  // namespace

const char* oddOneOutVariantId(OddOneOutVariant variant) { return kOddOneOutIds[int(variant)]; }

std::optional<OddOneOutVariant> oddOneOutVariantOf(const QString& id) {
  return arcade_variants::variantOf<OddOneOutVariant>(kOddOneOutIds, id);
}

GameOddOneOutLogic::GameOddOneOutLogic(QStringList images, OddOneOutVariant variant,
                                       GameRandom& random)
    : PictureGameLogic(std::move(images), variant, random), LevelClimb(kLives) {
  _generateRound();
}

// The side grows by one every four levels: on easy and medium, levels 1 to 4 give 3, level 5 gives
// 4 and level 13 reaches 6. Hard starts at 4 and reaches 6 at level 9. Levels below 1 count as 1.
int GameOddOneOutLogic::gridSizeFor(OddOneOutVariant variant, int level) {
  const int head = variant == OddOneOutVariant::hard ? 1 : 0;
  return std::min(kMaxGrid, 3 + head + (std::max(1, level) - 1) / 4);
}

int GameOddOneOutLogic::oddQuarterTurns() const {
  switch (_variant) {
    case OddOneOutVariant::easy:
      return 0;
    case OddOneOutVariant::medium:
      return 1;
    case OddOneOutVariant::hard:
      return 2;
  }
  return 0;
}

void GameOddOneOutLogic::_generateRound() {
  const int count = int(_images.size());
  _baseFile = _images.value(_random->nextInt(count));
  if (_variant == OddOneOutVariant::easy) {
    // A list naming one picture twice holds no other one: drawing again would never end.
    const bool another = std::any_of(_images.cbegin(), _images.cend(),
                                     [this](const QString& file) { return file != _baseFile; });
    _oddFile = _images.value(_random->nextInt(count));
    while (another && _oddFile == _baseFile) _oddFile = _images.value(_random->nextInt(count));
  } else {
    _oddFile = _baseFile;
  }
  // The index is drawn for the grid of the current level, so the level must be up to date before a
  // round is dealt.
  _oddIndex = _random->nextInt(totalCells());
}

bool GameOddOneOutLogic::guess(int cell) {
  // A miss keeps the round: the odd picture stays where it was.
  const bool right = answer(cell == _oddIndex);
  if (right) _generateRound();
  return right;
}
