// Swipe sort's rules: category keys from the names, which categories may play, the deck, the
// score of right and wrong sorts (below zero too), the end of the deck and the countdown.

#include <gtest/gtest.h>

#include <QSet>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/swipe_sort/swipe_sort_logic.h"

namespace {

// Feeds GameSwipeSortLogic with generated names of the form category_number.png and plays the
// decks it deals. The category read from a name decides both whether a game can be created and
// which side a card belongs to. Because create() may return nothing, tests assert the result
// before using it. They then swipe by comparing the current card's category with categoryA, the
// left side, or let the clock run out with tick().
QStringList swipePictures(const QString& category, int count) {
  QStringList files;
  for (int i = 0; i < count; ++i) files << QStringLiteral("%1_%2.png").arg(category).arg(i);
  return files;
}

TEST(SwipeSortLogic, TheCategoryIsTheNamesFirstPartLowerCased) {
  struct Case {
    const char* file;
    std::optional<QString> key;
  };
  // The part before the first underscore counts, in lower case, and only if it is a known
  // category. A name without an underscore has none, even nature.png, while people_ needs nothing
  // after it.
  const Case cases[] = {{"Nature_tree.png", QStringLiteral("nature")},
                        {"nature.png", std::nullopt},
                        {"forest_tree.png", std::nullopt},
                        {"FOOD_apple_red.png", QStringLiteral("food")},
                        {"people_", QStringLiteral("people")},
                        {"sign_stop.png", std::nullopt}};
  for (const Case& c : cases)
    EXPECT_EQ(GameSwipeSortLogic::categoryOf(QString::fromUtf8(c.file)), c.key) << c.file;
  // Labels are found in any letter case; an unknown key comes back unchanged, capitals included.
  EXPECT_EQ(GameSwipeSortLogic::categoryLabel(QStringLiteral("NATURE")), QStringLiteral("Příroda"));
  EXPECT_EQ(GameSwipeSortLogic::categoryLabel(QStringLiteral("craft")), QStringLiteral("Tvorba"));
  EXPECT_EQ(GameSwipeSortLogic::categoryLabel(QStringLiteral("Forest")), QStringLiteral("Forest"));
}

TEST(SwipeSortLogic, TwoCategoriesOfFiveOrMorePlayAndALargeOneGivesFifteenCards) {
  // Nature counts through its capitalised names; camp's four are too few; food has twenty.
  QStringList files = swipePictures(QStringLiteral("Nature"), 5) +
                      swipePictures(QStringLiteral("camp"), 4) +
                      swipePictures(QStringLiteral("food"), 20);
  files << QStringLiteral("nature.png") << QStringLiteral("forest_tree.png");
  // Five pictures are just enough and four are not. The two names added last have no category, so
  // they neither raise nature's count nor bring in another one.
  EXPECT_EQ(GameSwipeSortLogic::eligibleCategories(files), (QStringList{"nature", "food"}));
  QSet<QString> leftKeys;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    GameRandom random(seed);
    const auto game = GameSwipeSortLogic::create(files, SwipeSortVariant::easy, random);
    ASSERT_TRUE(game);
    // Compared as sets, because either category may be drawn for the left side.
    EXPECT_EQ(QSet<QString>({game->categoryA(), game->categoryB()}),
              QSet<QString>({"nature", "food"}));
    leftKeys << game->categoryA();
    // All 5 nature pictures and 15 of the 20 food ones make 20 cards.
    ASSERT_EQ(game->items().size(), 20);
    QSet<QString> cards;
    int food = 0;
    for (const SwipeSortItem& item : game->items()) {
      cards << item.file;
      EXPECT_EQ(GameSwipeSortLogic::categoryOf(item.file), item.category);
      if (item.category == QLatin1String("food")) ++food;
    }
    EXPECT_EQ(food, 15);
    // As many different names as cards, so no picture is dealt twice.
    EXPECT_EQ(cards.size(), 20);
  }
  // The sides are drawn: both categories stand on the left in some game.
  EXPECT_EQ(leftKeys.size(), 2);

  // Fewer than two eligible categories: no game.
  const QStringList tooFew[] = {
      {},
      swipePictures(QStringLiteral("food"), 30),
      swipePictures(QStringLiteral("food"), 9) + swipePictures(QStringLiteral("camp"), 4),
      swipePictures(QStringLiteral("forest"), 9) + swipePictures(QStringLiteral("camp"), 9)};
  for (const QStringList& pictures : tooFew) {
    // The four pools fail in different ways: no pictures, one category, a second one with only
    // four, and a second one whose name is not a known category.
    EXPECT_LT(GameSwipeSortLogic::eligibleCategories(pictures).size(), 2);
    EXPECT_FALSE(GameSwipeSortLogic::create(pictures, SwipeSortVariant::easy))
        << pictures.join(u',').toStdString();
  }
}

TEST(SwipeSortLogic, SortsScoreTenOrCostFiveAndTheDeckEnds) {
  const QStringList files =
      swipePictures(QStringLiteral("sport"), 18) + swipePictures(QStringLiteral("animal"), 16);
  GameRandom random(3);
  auto game = GameSwipeSortLogic::create(files, SwipeSortVariant::hard, random);
  ASSERT_TRUE(game);
  // 18 and 16 pictures are both over the limit, so each side gives 15.
  ASSERT_EQ(game->items().size(), 30);
  // Every card to its wrong side: 30 × −5.
  while (game->hasCard()) {
    // True when the card belongs on the left, which is also the value swipe() takes for a left
    // swipe. Passing its opposite is therefore always a wrong sort.
    const bool left = game->currentCard()->category == game->categoryA();
    EXPECT_FALSE(game->swipe(!left));
  }
  EXPECT_EQ(game->wrong(), 30);
  EXPECT_EQ(game->correct(), 0);
  EXPECT_EQ(game->score(), -150);
  // After the last card nothing counts.
  EXPECT_FALSE(game->swipe(true));
  EXPECT_FALSE(game->swipe(false));
  EXPECT_EQ(game->wrong(), 30);
  // The index stops at the deck's size, and the two extra swipes did not move it.
  EXPECT_EQ(game->index(), 30);

  GameRandom again(4);
  game = GameSwipeSortLogic::create(files, SwipeSortVariant::hard, again);
  for (int i = 0; i < 7; ++i) {
    const bool left = game->currentCard()->category == game->categoryA();
    EXPECT_TRUE(game->swipe(left));
  }
  // The comparison is turned round to `!=`, so this eighth card goes to the wrong side on purpose.
  EXPECT_FALSE(game->swipe(game->currentCard()->category != game->categoryA()));
  // Seven right sorts and one wrong: 70 - 5 = 65.
  EXPECT_EQ(game->score(), 7 * 10 - 5);
}

TEST(SwipeSortLogic, TheCountdownOfEachVariantEndsTheGame) {
  const QStringList files =
      swipePictures(QStringLiteral("craft"), 6) + swipePictures(QStringLiteral("people"), 6);
  const std::pair<SwipeSortVariant, int> cases[] = {
      {SwipeSortVariant::easy, 30}, {SwipeSortVariant::medium, 25}, {SwipeSortVariant::hard, 20}};
  for (const auto& [variant, seconds] : cases) {
    auto game = GameSwipeSortLogic::create(files, variant);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->secondsLeft(), seconds);
    // Starting at 1 leaves one second on the clock: for easy, 29 ticks return false and the 30th,
    // below, ends the game.
    for (int i = 1; i < seconds; ++i) ASSERT_FALSE(game->tick());
    EXPECT_TRUE(game->tick());
    EXPECT_TRUE(game->isOver());
    // Once over a card left is not sorted.
    EXPECT_TRUE(game->hasCard());
    EXPECT_FALSE(game->swipe(true));
    // No card was swiped before the end, so a sum of 0 shows that the late swipe was counted
    // neither as right nor as wrong.
    EXPECT_EQ(game->correct() + game->wrong(), 0);
    // Only the tick that ends the game returns true; a later one returns false.
    EXPECT_FALSE(game->tick());
  }
}

}  // namespace
