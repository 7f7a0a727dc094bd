// Falling pairs' rules: the fall time by variant and step, taken once per fall; the first picture
// never a pair and about three in ten after it; points by step; lives lost on a wrong tap and on a
// landed pair; the end.

#include <gtest/gtest.h>

#include "game_logic/arcade/falling_pairs/falling_pairs_logic.h"
#include "game_logic/arcade/game_random.h"

namespace {

QStringList fallingPictures(int count) {
  QStringList files;
  for (int i = 0; i < count; ++i) files << QStringLiteral("f%1.png").arg(i);
  return files;
}

// Deals until `shown` reaches `target`, tapping nothing and keeping every life (landing pairs
// would cost lives, so a pair is tapped).
void dealTo(GameFallingPairsLogic& game, int target) {
  while (game.shown() < target) {
    if (game.isPair()) game.tap();
    game.next();
  }
}

TEST(FallingPairsLogic, TheFallTimeFollowsTheTableDownToItsFloor) {
  struct Case {
    FallingPairsVariant variant;
    QList<int> steps;
    int floorFrom;
  };
  const Case cases[] = {
      {FallingPairsVariant::easy,
       {3000, 2760, 2539, 2336, 2149, 1977, 1819, 1674, 1540, 1416, 1303, 1199, 1103, 1015, 934,
        859},
       160},
      {FallingPairsVariant::medium,
       {2200, 2024, 1862, 1713, 1576, 1450, 1334, 1227, 1129, 1039, 956, 879, 809},
       130},
      {FallingPairsVariant::hard, {1600, 1472, 1354, 1246, 1146, 1055, 970, 893, 821}, 90},
  };
  for (const Case& c : cases) {
    GameRandom random(1);
    GameFallingPairsLogic game(fallingPictures(5), c.variant, random);
    for (int step = 0; step < c.steps.size(); ++step) {
      dealTo(game, step * 10);
      EXPECT_EQ(game.fallMillis(), c.steps[step]) << int(c.variant) << " step " << step;
      dealTo(game, step * 10 + 9);
      EXPECT_EQ(game.fallMillis(), c.steps[step]);
    }
    dealTo(game, c.floorFrom - 1);
    EXPECT_GT(game.fallMillis(), 800);
    dealTo(game, c.floorFrom);
    EXPECT_EQ(game.fallMillis(), 800);
    dealTo(game, 400);
    EXPECT_EQ(game.fallMillis(), 800);
  }
}

TEST(FallingPairsLogic, TheFallLengthIsTakenOnceWhenThePictureStartsToFall) {
  GameRandom random(2);
  GameFallingPairsLogic game(fallingPictures(4), FallingPairsVariant::easy, random);
  dealTo(game, 9);
  EXPECT_EQ(game.fallLength(), 3000);
  // The picture dealt at 10 starts with the faster fall; the one falling before kept its own.
  EXPECT_FALSE(game.advanceFall(2999));
  EXPECT_NEAR(game.fallProgress(), 2999.0 / 3000, 1e-9);
  EXPECT_TRUE(game.advanceFall(1));
  EXPECT_FALSE(game.advanceFall(100));  // landed once
  if (game.isPair()) game.tap();
  game.next();
  EXPECT_EQ(game.fallLength(), 2760);
  EXPECT_EQ(game.fallProgress(), 0.0);
}

TEST(FallingPairsLogic, TheFirstPictureIsNeverAPairAndAboutThreeInTenAfterItAre) {
  int pairs = 0, dealt = 0;
  for (std::uint64_t seed = 1; seed <= 10000; ++seed) {
    GameRandom random(seed);
    GameFallingPairsLogic game(fallingPictures(2 + int(seed % 6)), FallingPairsVariant::medium,
                               random);
    ASSERT_FALSE(game.isPair());
    EXPECT_FALSE(game.tap());  // a life lost
    EXPECT_EQ(game.lives(), 2);
    game.next();
    ++dealt;
    if (game.isPair()) ++pairs;
  }
  EXPECT_NEAR(pairs / double(dealt), 0.3, 0.015);
}

TEST(FallingPairsLogic, WithTwoPicturesEveryPictureThatIsNoPairIsTheOther) {
  GameRandom random(3);
  GameFallingPairsLogic game({QStringLiteral("a"), QStringLiteral("b")}, FallingPairsVariant::easy,
                             random);
  for (int i = 0; i < 200; ++i) {
    const QString before = game.current();
    if (game.isPair()) game.tap();
    game.next();
    if (!game.isPair()) {
      EXPECT_NE(game.current(), before);
    }
  }
  // One name listed twice deals only pairs and does not hang.
  GameFallingPairsLogic same({QStringLiteral("a"), QStringLiteral("a")}, FallingPairsVariant::easy,
                             random);
  same.next();
  EXPECT_TRUE(same.isPair());
}

TEST(FallingPairsLogic, PairsScoreByTensAndMistakesCostLivesUntilTheEnd) {
  struct Case {
    int shown;
    qint64 points;
  };
  for (const Case c : {Case{1, 10}, Case{9, 10}, Case{10, 12}, Case{19, 12}, Case{25, 14}}) {
    // Seeds in turn until the picture dealt at `shown` is a pair.
    GameRandom random(0);
    std::optional<GameFallingPairsLogic> game;
    for (std::uint64_t seed = 1; !game || !game->isPair(); ++seed) {
      random = GameRandom(seed);
      game.emplace(fallingPictures(6), FallingPairsVariant::hard, random);
      dealTo(*game, c.shown);
    }
    const qint64 before = game->score();
    EXPECT_TRUE(game->tap());
    EXPECT_EQ(game->score() - before, c.points) << c.shown;
  }

  GameRandom random(4);
  GameFallingPairsLogic game(fallingPictures(6), FallingPairsVariant::easy, random);
  EXPECT_TRUE(game.landed());  // not a pair: lands freely
  EXPECT_EQ(game.lives(), 3);
  while (!game.isPair()) game.next();
  EXPECT_FALSE(game.landed());  // a pair missed
  EXPECT_EQ(game.lives(), 2);
  while (game.isPair()) game.next();
  EXPECT_FALSE(game.tap());  // a tap on no pair
  EXPECT_EQ(game.lives(), 1);
  EXPECT_FALSE(game.tap());
  EXPECT_EQ(game.lives(), 0);
  EXPECT_TRUE(game.isOver());
  const int shown = game.shown();
  game.next();
  EXPECT_EQ(game.shown(), shown);
  EXPECT_FALSE(game.tap());
  EXPECT_TRUE(game.landed());
  EXPECT_EQ(game.lives(), 0);
}

}  // namespace
