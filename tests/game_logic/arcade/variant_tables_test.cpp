// Every game that reads its variant from an id finds the three ids "easy", "medium" and "hard" in
// its variant's order and back, and nothing for an id it does not hold (another case, a space, an
// empty text).

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "game_logic/arcade/bingo/bingo_logic.h"
#include "game_logic/arcade/falling_pairs/falling_pairs_logic.h"
#include "game_logic/arcade/grid_memory/grid_memory_logic.h"
#include "game_logic/arcade/mosaic/mosaic_logic.h"
#include "game_logic/arcade/odd_one_out/odd_one_out_logic.h"
#include "game_logic/arcade/picture_board/picture_board.h"
#include "game_logic/arcade/pixel_reveal/pixel_reveal_logic.h"
#include "game_logic/arcade/shadow_match/shadow_match_logic.h"
#include "game_logic/arcade/spot_it/spot_it_logic.h"
#include "game_logic/arcade/swipe_sort/swipe_sort_logic.h"
#include "game_logic/arcade/vanished/vanished_logic.h"

namespace {

// A game's two directions over the variant's number: the id of variant i, the number of an id.
struct VariantTableRow {
  const char* game;
  std::function<QString(int)> idOf;
  std::function<std::optional<int>(const QString&)> variantOf;
};

template <typename Variant>
std::optional<int> variantNumber(const std::optional<Variant>& variant) {
  return variant ? std::optional<int>(int(*variant)) : std::nullopt;
}

// A game whose variants are rows of its own table.
template <typename Variant>
VariantTableRow tableRow(const char* game) {
  return {game, [](int i) { return QString::fromLatin1(arcade_variants::infoOf(Variant(i)).id); },
          [](const QString& id) { return variantNumber(arcade_variants::variantOf<Variant>(id)); }};
}

const VariantTableRow kVariantTableRows[] = {
    tableRow<BingoVariant>("bingo"),
    tableRow<FallingPairsVariant>("falling pairs"),
    tableRow<GridMemoryVariant>("grid memory"),
    tableRow<MosaicVariant>("mosaic"),
    tableRow<PixelRevealVariant>("pixel reveal"),
    tableRow<ShadowMatchVariant>("shadow match"),
    tableRow<SpotItVariant>("spot it"),
    tableRow<SwipeSortVariant>("swipe sort"),
    tableRow<VanishedVariant>("vanished"),
    {"odd one out",
     [](int i) { return QString::fromLatin1(oddOneOutVariantId(OddOneOutVariant(i))); },
     [](const QString& id) { return variantNumber(oddOneOutVariantOf(id)); }},
    {"picture boards", [](int i) { return pictureBoardVariantId(PictureBoardVariant(i)); },
     [](const QString& id) { return variantNumber(pictureBoardVariantOf(id)); }},
};

TEST(VariantTables, EveryIdReadsAsItsVariantAndNothingElseDoes) {
  const char* const ids[] = {"easy", "medium", "hard"};
  for (const VariantTableRow& row : kVariantTableRows) {
    SCOPED_TRACE(row.game);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(row.idOf(i), QLatin1String(ids[i]));
      EXPECT_EQ(row.variantOf(QLatin1String(ids[i])), i);
    }
    for (const QString& other :
         {QStringLiteral("Easy"), QStringLiteral("hard "), QString(), QStringLiteral("extreme")})
      EXPECT_EQ(row.variantOf(other), std::nullopt) << other.toStdString();
  }
}

}  // namespace
