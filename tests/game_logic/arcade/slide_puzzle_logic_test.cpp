// The sliding puzzle's rules: neighbours, scrambles that never step straight back and can always be
// solved, slides of single tiles beside the gap, the score, and the saved state read back exactly
// or refused.

#include <gtest/gtest.h>

#include <algorithm>

#include "game_logic/arcade/arcade_restore_error.h"
#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/slide_puzzle/slide_puzzle_logic.h"

namespace {

// Solvability worked out on its own, from the permutation's parity: a slide swaps the gap with one
// tile; a sideways slide keeps the order of the other tiles, an upright one moves one tile past n −
// 1 others. With n odd the inversions stay even; with n even the inversions plus the gap's distance
// from the bottom row stay even.
bool solvableByParity(const QList<int>& tiles, int n) {
  const int gap = n * n - 1;
  int inversions = 0, gapRow = 0;
  for (int i = 0; i < tiles.size(); ++i) {
    if (tiles[i] == gap) {
      gapRow = i / n;
      continue;
    }
    for (int j = i + 1; j < tiles.size(); ++j)
      if (tiles[j] != gap && tiles[j] < tiles[i]) ++inversions;
  }
  if (n % 2 == 1) return inversions % 2 == 0;
  return (inversions + (n - 1 - gapRow)) % 2 == 0;
}

bool isPermutation(QList<int> tiles) {
  std::sort(tiles.begin(), tiles.end());
  for (int i = 0; i < tiles.size(); ++i)
    if (tiles[i] != i) return false;
  return true;
}

TEST(SlidePuzzleLogic, NeighboursAreAboveBelowLeftRightInThatOrder) {
  struct Case {
    int position, n;
    QList<int> expected;
  };
  const Case cases[] = {
      {4, 3, {1, 7, 3, 5}}, {0, 3, {3, 1}},       {8, 3, {5, 7}},    {2, 3, {5, 1}},
      {6, 3, {3, 7}},       {5, 4, {1, 9, 4, 6}}, {24, 5, {19, 23}}, {12, 5, {7, 17, 11, 13}},
      {9, 3, {}},           {-1, 3, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameSlidePuzzleLogic::neighborsOf(c.position, c.n), c.expected)
        << c.position << " on " << c.n;
}

TEST(SlidePuzzleLogic, AThousandScramblesNeverStepBackAndCanAllBeSolved) {
  for (SlidePuzzleVariant variant :
       {SlidePuzzleVariant::easy, SlidePuzzleVariant::medium, SlidePuzzleVariant::hard}) {
    const int n = pictureBoardGridSize(variant);
    for (std::uint64_t seed = 1; seed <= 1000; ++seed) {
      GameRandom pathRandom(seed), gameRandom(seed);
      const QList<int> path = GameSlidePuzzleLogic::scrambleGapPath(n, pathRandom);
      ASSERT_EQ(path.size(), n * 60 + 1);
      ASSERT_EQ(path.first(), n * n - 1);
      for (qsizetype i = 1; i < path.size(); ++i) {
        const int dr = std::abs(path[i] / n - path[i - 1] / n);
        const int dc = std::abs(path[i] % n - path[i - 1] % n);
        ASSERT_EQ(dr + dc, 1) << "seed " << seed << " step " << i;
        if (i >= 2) {
          ASSERT_NE(path[i], path[i - 2]) << "seed " << seed << " step " << i;
        }
      }
      const GameSlidePuzzleLogic game =
          GameSlidePuzzleLogic::create(variant, QStringLiteral("pes.png"), gameRandom);
      ASSERT_TRUE(isPermutation(game.tiles())) << seed;
      ASSERT_EQ(game.blankPosition(), path.last()) << seed;
      ASSERT_TRUE(solvableByParity(game.tiles(), n)) << "seed " << seed << " on " << n;
      ASSERT_EQ(game.moves(), 0);
      ASSERT_EQ(game.imageFile(), QStringLiteral("pes.png"));
    }
  }
}

TEST(SlidePuzzleLogic, TheParityCheckTellsAnUnsolvableBoard) {
  // The check itself must be able to say no, or the test above proves nothing.
  EXPECT_TRUE(solvableByParity({0, 1, 2, 3, 4, 5, 6, 7, 8}, 3));
  EXPECT_FALSE(solvableByParity({1, 0, 2, 3, 4, 5, 6, 7, 8}, 3));
  EXPECT_TRUE(solvableByParity({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14}, 4));
  EXPECT_FALSE(solvableByParity({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 13, 15}, 4));
  EXPECT_TRUE(solvableByParity({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 12, 13, 14, 11}, 4));
  EXPECT_FALSE(solvableByParity({1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 12, 13, 14, 11}, 4));
}

TEST(SlidePuzzleLogic, OnlyATileBesideTheGapSlidesAndEverySlideCounts) {
  // Gap in the middle of an easy board.
  GameSlidePuzzleLogic game = GameSlidePuzzleLogic::fromJson(QStringLiteral(
      R"({"variant":"easy","imageFile":"a.png","tiles":[0,1,2,3,8,5,6,4,7],"moves":5})"));
  const GameSlidePuzzleLogic before = game;
  for (int far : {0, 2, 6, 8, 4, -1, 9}) {
    EXPECT_FALSE(game.moveTile(far)) << far;
    EXPECT_EQ(game, before) << far;
  }
  EXPECT_TRUE(game.moveTile(5));
  EXPECT_EQ(game.tiles(), (QList<int>{0, 1, 2, 3, 5, 8, 6, 4, 7}));
  EXPECT_EQ(game.blankPosition(), 5);
  // A tile further along the gap's row does not push the row along.
  EXPECT_FALSE(game.moveTile(3));
  EXPECT_TRUE(game.moveTile(4));
  EXPECT_TRUE(game.moveTile(5));
  EXPECT_EQ(game.moves(), 8);
  EXPECT_EQ(game.tiles(), (QList<int>{0, 1, 2, 3, 5, 8, 6, 4, 7}));

  // Solved, nothing more moves.
  GameSlidePuzzleLogic last = GameSlidePuzzleLogic::fromJson(QStringLiteral(
      R"({"variant":"easy","imageFile":"a.png","tiles":[0,1,2,3,4,5,6,8,7],"moves":39})"));
  EXPECT_FALSE(last.isSolved());
  EXPECT_TRUE(last.moveTile(8));
  EXPECT_TRUE(last.isSolved());
  const GameSlidePuzzleLogic solved = last;
  EXPECT_FALSE(last.moveTile(7));
  EXPECT_FALSE(last.moveTile(5));
  EXPECT_EQ(last, solved);
  EXPECT_EQ(last.moves(), 40);
  EXPECT_EQ(last.computeScore(60), 760);
}

TEST(SlidePuzzleLogic, TheScoreNeverGoesBelowZero) {
  struct Case {
    const char* variant;
    int moves;
    qint64 seconds, score;
  };
  const Case cases[] = {{"easy", 0, 0, 900},   {"medium", 0, 0, 1600}, {"hard", 0, 0, 2500},
                        {"easy", 40, 60, 760}, {"easy", 400, 200, 0},  {"hard", 10, 480, 2000}};
  for (const Case& c : cases) {
    const int n = pictureBoardGridSize(*pictureBoardVariantOf(QString::fromLatin1(c.variant)));
    QStringList numbers;
    for (int i = 0; i < n * n; ++i) numbers << QString::number(i);
    const QString tiles = numbers.join(u',');
    const GameSlidePuzzleLogic game = GameSlidePuzzleLogic::fromJson(
        QStringLiteral(R"({"variant":"%1","imageFile":"a.png","tiles":[%2],"moves":%3})")
            .arg(QString::fromLatin1(c.variant), tiles)
            .arg(c.moves));
    EXPECT_EQ(game.computeScore(c.seconds), c.score) << c.variant << " " << c.moves;
  }
}

TEST(SlidePuzzleLogic, TheSavedStateReadsBackByteForByte) {
  const QString golden = QStringLiteral(
      R"({"variant":"medium","imageFile":"žirafa \"malá\".png","tiles":[4,0,2,3,1,5,6,7,8,9,10,11,12,13,14,15],"moves":17})");
  const GameSlidePuzzleLogic game = GameSlidePuzzleLogic::fromJson(golden);
  EXPECT_EQ(game.variant(), SlidePuzzleVariant::medium);
  EXPECT_EQ(game.gridSize(), 4);
  EXPECT_EQ(game.imageFile(), QStringLiteral("žirafa \"malá\".png"));
  EXPECT_EQ(game.blankPosition(), 15);
  EXPECT_EQ(game.moves(), 17);
  EXPECT_EQ(game.toJson(), golden);
  EXPECT_EQ(GameSlidePuzzleLogic::fromJson(game.toJson()), game);

  // A fresh game survives the trip too.
  GameRandom random(99);
  const GameSlidePuzzleLogic fresh =
      GameSlidePuzzleLogic::create(SlidePuzzleVariant::hard, QStringLiteral("b.png"), random);
  EXPECT_EQ(GameSlidePuzzleLogic::fromJson(fresh.toJson()), fresh);
  EXPECT_EQ(GameSlidePuzzleLogic::fromJson(fresh.toJson()).toJson(), fresh.toJson());

  // An unknown variant is an easy game.
  EXPECT_EQ(
      GameSlidePuzzleLogic::fromJson(
          QStringLiteral(
              R"({"variant":"giant","imageFile":"a.png","tiles":[0,1,2,3,4,5,6,7,8],"moves":0})"))
          .variant(),
      SlidePuzzleVariant::easy);
}

TEST(SlidePuzzleLogic, ADamagedSavedStateIsRefused) {
  const char* damaged[] = {
      "",
      "[1,2]",
      "not json",
      R"({"imageFile":"a.png","tiles":[0,1,2,3,4,5,6,7,8],"moves":0})",
      R"({"variant":3,"imageFile":"a.png","tiles":[0,1,2,3,4,5,6,7,8],"moves":0})",
      R"({"variant":"easy","imageFile":7,"tiles":[0,1,2,3,4,5,6,7,8],"moves":0})",
      R"({"variant":"easy","imageFile":"a.png","tiles":"012345678","moves":0})",
      R"({"variant":"easy","imageFile":"a.png","tiles":[0,1,2,3,4,5,6,7,8],"moves":"0"})",
      R"({"variant":"easy","imageFile":"a.png","tiles":[0,1,2,3,4,5,6,7,8],"moves":-1})",
      R"({"variant":"easy","imageFile":"a.png","tiles":[0,1,2,3,4,5,6,7,8],"moves":1.5})",
      R"({"variant":"easy","imageFile":"a.png","tiles":[0,1,2,3,4,5,6,7,8]})",
      // Out of range, repeated, too short, too long, not whole numbers.
      R"({"variant":"easy","imageFile":"a.png","tiles":[0,1,2,3,4,5,6,7,9],"moves":0})",
      R"({"variant":"easy","imageFile":"a.png","tiles":[0,1,2,3,4,5,6,7,-1],"moves":0})",
      R"({"variant":"easy","imageFile":"a.png","tiles":[0,1,2,3,4,5,6,7,7],"moves":0})",
      R"({"variant":"easy","imageFile":"a.png","tiles":[0,1,2,3,4,5,6,7],"moves":0})",
      R"({"variant":"easy","imageFile":"a.png","tiles":[0,1,2,3,4,5,6,7,8,9],"moves":0})",
      R"({"variant":"easy","imageFile":"a.png","tiles":[0,1,2,3,4,5,6,7,8.5],"moves":0})",
      R"({"variant":"easy","imageFile":"a.png","tiles":[0,1,2,3,4,5,6,7,"8"],"moves":0})",
      // A medium board read as the easy one its unknown variant falls back to.
      R"({"variant":"giant","imageFile":"a.png","tiles":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15],"moves":0})",
      // Two tiles swapped: no slides can ever solve it.
      R"({"variant":"easy","imageFile":"a.png","tiles":[1,0,2,3,4,5,6,7,8],"moves":0})",
  };
  for (const char* text : damaged)
    EXPECT_THROW(GameSlidePuzzleLogic::fromJson(QString::fromUtf8(text)), ArcadeRestoreError)
        << text;
}

TEST(SlidePuzzleLogic, AFixedSeedDealsTheClassGeneratorsGameAgain) {
  GameRandom::fixSeed(2026);
  const auto first =
      GameSlidePuzzleLogic::create(SlidePuzzleVariant::medium, QStringLiteral("a.png"));
  GameRandom::fixSeed(2026);
  const auto second =
      GameSlidePuzzleLogic::create(SlidePuzzleVariant::medium, QStringLiteral("a.png"));
  GameRandom::fixSeed(std::nullopt);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.toJson(), second.toJson());
}

}  // namespace
