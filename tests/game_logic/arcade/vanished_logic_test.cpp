// Vanished's rules: the grid's size per variant and level within the pictures there are, the
// candidates beside the vanished picture, the grid's columns, lives, score and the end, and the
// memorising time in which picks are not taken.

#include <gtest/gtest.h>

#include <QSet>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/vanished/vanished_logic.h"

namespace {

QStringList vanishedPictures(int count) {
  QStringList files;
  for (int i = 0; i < count; ++i) files << QStringLiteral("v%1.png").arg(i);
  return files;
}

QSet<QString> vanishedSet(const QStringList& files) { return {files.begin(), files.end()}; }

void recall(GameVanishedLogic& game) {
  while (game.phase() == VanishedPhase::memorize) game.tickMemorize();
}

QString vanishedWrongCandidate(const GameVanishedLogic& game) {
  for (const QString& file : game.candidates())
    if (file != game.missing()) return file;
  return {};
}

// The grid of every level from 1 to 20, reached by right picks.
QList<int> vanishedGridsByLevel(VanishedVariant variant, int pictures) {
  GameRandom random(pictures);
  GameVanishedLogic game(vanishedPictures(pictures), variant, random);
  QList<int> sizes;
  for (int level = 1; level <= 20; ++level) {
    sizes << int(game.roundImages().size());
    recall(game);
    EXPECT_EQ(game.pick(game.missing()), VanishedPick::right);
  }
  return sizes;
}

TEST(VanishedLogic, TheGridGrowsEveryTwoLevelsUpToTwelveAsThePicturesAllow) {
  const QList<int> easy = vanishedGridsByLevel(VanishedVariant::easy, 40);
  EXPECT_EQ(easy.mid(0, 6), (QList<int>{4, 4, 5, 5, 6, 6}));
  EXPECT_EQ(easy[15], 11);
  EXPECT_EQ(easy[16], 12);  // level 17
  EXPECT_EQ(easy[19], 12);
  const QList<int> medium = vanishedGridsByLevel(VanishedVariant::medium, 40);
  EXPECT_EQ(medium.mid(0, 3), (QList<int>{6, 6, 7}));
  EXPECT_EQ(medium[11], 11);
  EXPECT_EQ(medium[12], 12);  // level 13
  const QList<int> hard = vanishedGridsByLevel(VanishedVariant::hard, 40);
  EXPECT_EQ(hard.mid(0, 3), (QList<int>{8, 8, 9}));
  EXPECT_EQ(hard[8], 12);  // level 9
  // Ten pictures leave room for grids of seven.
  EXPECT_EQ(vanishedGridsByLevel(VanishedVariant::hard, 10), QList<int>(20, 7));
}

TEST(VanishedLogic, SevenPicturesGiveGridsOfFourAndTheThreeLeftOutAsCandidates) {
  const QSet<QString> all = vanishedSet(vanishedPictures(7));
  for (VanishedVariant variant :
       {VanishedVariant::easy, VanishedVariant::medium, VanishedVariant::hard}) {
    GameRandom random(int(variant) + 1);
    GameVanishedLogic game(vanishedPictures(7), variant, random);
    for (int level = 1; level <= 12; ++level) {
      ASSERT_EQ(game.roundImages().size(), 4);
      EXPECT_EQ(game.columns(), 2);
      const QSet<QString> grid = vanishedSet(game.roundImages());
      ASSERT_EQ(grid.size(), 4);
      EXPECT_TRUE(grid.contains(game.missing()));
      // The pick's grid is the same pictures less the vanished one.
      QSet<QString> expectedRemaining = grid;
      expectedRemaining.remove(game.missing());
      EXPECT_EQ(vanishedSet(game.remaining()), expectedRemaining);
      EXPECT_EQ(game.remaining().size(), 3);
      // The candidates: the vanished one and the three left out.
      ASSERT_EQ(game.candidates().size(), 4);
      EXPECT_EQ(vanishedSet(game.candidates()), (all - grid) + QSet<QString>{game.missing()});
      recall(game);
      game.pick(game.missing());
    }
  }
}

TEST(VanishedLogic, TheGridsColumnsFollowTheSquareRootOfItsPictures) {
  const std::pair<int, int> cases[] = {{3, 2}, {4, 2}, {5, 3}, {9, 3}, {10, 4}, {12, 4}};
  for (const auto& [pictures, columns] : cases)
    EXPECT_EQ(GameVanishedLogic::columnsFor(pictures), columns) << pictures;
}

TEST(VanishedLogic, WrongPicksCostLivesAtTheSameLevelAndTheThirdEndsTheGame) {
  GameRandom random(9);
  GameVanishedLogic game(vanishedPictures(20), VanishedVariant::easy, random);
  for (int i = 0; i < 3; ++i) {
    recall(game);
    ASSERT_EQ(game.pick(game.missing()), VanishedPick::right);
  }
  EXPECT_EQ(game.score(), 10 + 20 + 30);
  EXPECT_EQ(game.level(), 4);
  for (int lives = 2; lives >= 1; --lives) {
    recall(game);
    const QStringList before = game.roundImages();
    ASSERT_EQ(game.pick(vanishedWrongCandidate(game)), VanishedPick::wrong);
    EXPECT_EQ(game.lives(), lives);
    EXPECT_EQ(game.level(), 4);
    EXPECT_FALSE(game.isGameOver());
    // A new grid at the same level, memorised again from the full time.
    EXPECT_EQ(game.roundImages().size(), before.size());
    EXPECT_EQ(game.phase(), VanishedPhase::memorize);
    EXPECT_EQ(game.memorizeSecondsLeft(), 5);
  }
  recall(game);
  const QStringList last = game.roundImages();
  ASSERT_EQ(game.pick(vanishedWrongCandidate(game)), VanishedPick::wrong);
  EXPECT_TRUE(game.isGameOver());
  EXPECT_EQ(game.lives(), 0);
  // The level of the unsolved grid (right picks + 1); the grid stays.
  EXPECT_EQ(game.level(), 4);
  EXPECT_EQ(game.roundImages(), last);
  EXPECT_EQ(game.pick(game.missing()), VanishedPick::ignored);
  EXPECT_FALSE(game.guess(game.missing()));
  EXPECT_EQ(game.score(), 60);
}

TEST(VanishedLogic, PicksWhileMemorisingAreNotTaken) {
  const std::pair<VanishedVariant, int> cases[] = {
      {VanishedVariant::easy, 5}, {VanishedVariant::medium, 4}, {VanishedVariant::hard, 3}};
  for (const auto& [variant, seconds] : cases) {
    GameRandom random(seconds);
    GameVanishedLogic game(vanishedPictures(15), variant, random);
    QList<int> heading;
    while (game.phase() == VanishedPhase::memorize) {
      heading << game.memorizeSecondsLeft();
      for (const QString& file : game.candidates())
        EXPECT_EQ(game.pick(file), VanishedPick::ignored);
      ASSERT_TRUE(game.tickMemorize());
    }
    QList<int> expected;
    for (int s = seconds; s >= 1; --s) expected << s;
    EXPECT_EQ(heading, expected);
    EXPECT_EQ(game.lives(), 3);
    EXPECT_EQ(game.level(), 1);
    EXPECT_FALSE(game.tickMemorize());
    EXPECT_EQ(game.pick(game.missing()), VanishedPick::right);
  }
}

}  // namespace
