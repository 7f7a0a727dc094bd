// 2048: the merge table in all four directions, pushes that change nothing, the end test, the
// share of new fours and the saved grid.

#include "game_logic/arcade/game_2048/game_2048_logic.h"

#include <gtest/gtest.h>

#include <QSet>
#include <functional>

#include "game_logic/arcade/game_random.h"

namespace {

// The seed is set through a static call and so outlives the test that set it. TearDown runs even
// after a fatal assertion, so a fixed seed never reaches the next test.
class Game2048LogicTest : public ::testing::Test {
 protected:
  void TearDown() override { GameRandom::fixSeed(std::nullopt); }
};

Grid2048 emptyGrid(int size) { return Grid2048(size, QList<int>(size, 0)); }

// The grid after a changing push is `expected` plus one new 2 or 4 on one of its free cells.
::testing::AssertionResult isExpectedPlusOneTile(const Grid2048& actual, const Grid2048& expected) {
  // Counts the cells that differ from `expected`. It loops over the size of `expected`, so
  // `actual` must be at least as large.
  int added = 0;
  for (qsizetype r = 0; r < expected.size(); ++r)
    for (qsizetype c = 0; c < expected.size(); ++c) {
      if (actual[r][c] == expected[r][c]) continue;
      // A difference is allowed only as a 2 or 4 on a cell expected to be empty. A 2 where a 4
      // belongs fails on the first half, an 8 on an empty cell on the second.
      if (expected[r][c] != 0 || (actual[r][c] != 2 && actual[r][c] != 4))
        return ::testing::AssertionFailure() << "cell " << r << "," << c << " is " << actual[r][c];
      ++added;
    }
  // A tile of 2 or 4 left behind by the push passes the cell test above and shows up only here, as
  // a second added tile. Zero means the push dropped none.
  if (added != 1) return ::testing::AssertionFailure() << added << " tiles were added";
  return ::testing::AssertionSuccess();
}

TEST_F(Game2048LogicTest, MergeTable) {
  struct Case {
    const char* name;
    std::function<bool(Game2048&)> push;
    Grid2048 start;
    Grid2048 expected;
    // The sum of the tiles made by merging: four 2s become two 4s, so 8.
    qint64 gained;
  };
  const auto left = [](Game2048& g) { return g.moveLeft(); };
  const auto right = [](Game2048& g) { return g.moveRight(); };
  const auto up = [](Game2048& g) { return g.moveUp(); };
  const auto down = [](Game2048& g) { return g.moveDown(); };
  // A merged tile is closed for the rest of the push. Going up, column 2,2,4 gives 4,4,0 and not
  // 8, while 0,4,4 gives 8: 4 + 8 = 12 points. In the five wide row, 32+32 makes 64 and 16+16
  // makes a 32 that stays beside it: 96.
  const QList<Case> cases = {
      {"four equal merge in pairs",
       left,
       {{2, 2, 2, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
       {{4, 4, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
       8},
      {"of three the two nearest the edge merge",
       right,
       {{2, 2, 2, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
       {{0, 0, 2, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
       4},
      {"a merged tile does not merge again",
       left,
       {{4, 0, 4, 8}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
       {{8, 8, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
       8},
      {"columns push up",
       up,
       {{2, 0, 0}, {2, 4, 0}, {4, 4, 8}},
       {{4, 8, 8}, {4, 0, 0}, {0, 0, 0}},
       12},
      {"columns push down",
       down,
       {{2, 0, 0}, {2, 4, 0}, {4, 4, 8}},
       {{0, 0, 0}, {4, 0, 0}, {4, 8, 8}},
       12},
      {"five wide",
       right,
       {{16, 16, 0, 32, 32}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 2}},
       {{0, 0, 0, 32, 64}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 2}},
       96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeded again for each case, so its new tile does not depend on the cases before it.
    GameRandom::fixSeed(9);
    // Starting from 100 points shows that a push adds to the score and does not replace it.
    Game2048 game(int(c.start.size()), c.start, 100);
    EXPECT_TRUE(c.push(game));
    EXPECT_TRUE(isExpectedPlusOneTile(game.grid(), c.expected));
    EXPECT_EQ(game.score(), 100 + c.gained);
    EXPECT_EQ(game.moves(), 1);
  }
}

TEST_F(Game2048LogicTest, APushThatChangesNothingAddsNoTileAndCountsNoMove) {
  // The top row is full without equal neighbours, and the 32 already sits at the right edge under
  // a 16. Right and up therefore move nothing, while left slides the 32 across its row.
  const Grid2048 start = {{2, 4, 8, 16}, {0, 0, 0, 32}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  Game2048 game(4, start, 0);
  EXPECT_FALSE(game.moveRight());
  EXPECT_EQ(game.grid(), start);
  EXPECT_EQ(game.moves(), 0);
  EXPECT_EQ(game.score(), 0);
  EXPECT_FALSE(game.moveUp());
  EXPECT_EQ(game.grid(), start);
  EXPECT_TRUE(game.moveLeft());
  EXPECT_EQ(game.moves(), 1);
}

TEST_F(Game2048LogicTest, AFullBoardIsOverOnlyWithoutEqualNeighbours) {
  // 2 and 4 alternate like a chessboard, so no two neighbours are equal and no cell is free.
  const Grid2048 locked = {{2, 4, 2}, {4, 2, 4}, {2, 4, 2}};
  Game2048 over(3, locked, 0);
  EXPECT_TRUE(over.isGameOver());
  // The chain stops at the first push that returns true, so all four directions are tried only
  // while each one refuses.
  EXPECT_FALSE(over.moveLeft() || over.moveRight() || over.moveUp() || over.moveDown());
  Grid2048 pair = locked;
  pair[0][1] = 2;  // equal to its left neighbour
  EXPECT_FALSE(Game2048(3, pair, 0).isGameOver());
  pair = locked;
  pair[2][2] = 4;  // equal to the tile above it
  EXPECT_FALSE(Game2048(3, pair, 0).isGameOver());
  pair = locked;
  // The free centre leaves only unequal neighbours around it, so the empty cell alone keeps the
  // game going.
  pair[1][1] = 0;
  EXPECT_FALSE(Game2048(3, pair, 0).isGameOver());
  // Reaching 2048 ends nothing.
  Grid2048 big = emptyGrid(4);
  big[0][0] = 2048;
  big[0][1] = 4096;
  EXPECT_FALSE(Game2048(4, big, 0).isGameOver());
  EXPECT_EQ(Game2048(4, big, 0).highestTile(), 4096);
}

TEST_F(Game2048LogicTest, ANewGameHasTwoTilesAndAboutOneNewTileInTenIsAFour) {
  GameRandom::fixSeed(2048);
  for (int size : {3, 4, 5}) {
    const Game2048 game(size);
    int tiles = 0;
    for (const QList<int>& row : game.grid())
      for (int v : row) {
        if (v == 0) continue;
        ++tiles;
        EXPECT_TRUE(v == 2 || v == 4);
      }
    EXPECT_EQ(tiles, 2);
    EXPECT_EQ(game.moves(), 0);
  }
  int fours = 0;
  QSet<int> cells;
  for (int draw = 0; draw < 10000; ++draw) {
    // Each draw starts from an empty grid, so the one tile found is the new one.
    Game2048 game(4, emptyGrid(4), 0);
    game.addRandomTile();
    for (int i = 0; i < 16; ++i) {
      const int v = game.grid()[i / 4][i % 4];
      if (v == 0) continue;
      cells.insert(i);
      fours += v == 4 ? 1 : 0;
    }
  }
  // One in ten of 10000 draws is 1000, with a standard deviation of 30, so the bounds lie a little
  // over three deviations away.
  EXPECT_GT(fours, 900);
  EXPECT_LT(fours, 1100);
  // Each cell is due about 625 draws, so a missing one means it can't be chosen.
  EXPECT_EQ(cells.size(), 16);
  // A full board takes no tile.
  Game2048 full(3, {{2, 4, 2}, {4, 2, 4}, {2, 4, 2}}, 0);
  full.addRandomTile();
  EXPECT_EQ(full.grid(), (Grid2048{{2, 4, 2}, {4, 2, 4}, {2, 4, 2}}));
}

TEST_F(Game2048LogicTest, TheSavedTextIsTheGridAloneAndDamagedTextsFail) {
  const Grid2048 grid = {{0, 2, 0, 0}, {0, 0, 0, 0}, {4, 0, 0, 0}, {0, 0, 0, 2}};
  const Game2048 game(4, grid, 1340);
  const QString golden = QStringLiteral("[[0,2,0,0],[0,0,0,0],[4,0,0,0],[0,0,0,2]]");
  EXPECT_EQ(game.toJson(), golden);
  EXPECT_EQ(Game2048::gridFromJson(golden, 4), grid);
  EXPECT_EQ(Game2048(4, Game2048::gridFromJson(golden, 4), 0).toJson(), golden);
  // Fractions are cut, not rounded: 2.7 reads as 2, where rounding would give 3, a value refused
  // below.
  EXPECT_EQ(Game2048::gridFromJson(QStringLiteral("[[2.7,0,0],[0,0,0],[0,0,4.0]]"), 3),
            (Grid2048{{2, 0, 0}, {0, 0, 0}, {0, 0, 4}}));
  // From the third text on, each spoils one thing in an otherwise valid grid. 1e300 must be
  // refused before it is narrowed, as converting a double outside the range of int is undefined.
  const QStringList texts = {
      QStringLiteral("not json"),
      QStringLiteral("{}"),
      QStringLiteral("[[0,2,0,0],[0,0,0,0],[4,0,0,0]]"),
      QStringLiteral("[[0,2,0],[0,0,0,0],[4,0,0,0],[0,0,0,2]]"),
      QStringLiteral("[[0,3,0,0],[0,0,0,0],[4,0,0,0],[0,0,0,2]]"),
      QStringLiteral("[[0,-2,0,0],[0,0,0,0],[4,0,0,0],[0,0,0,2]]"),
      QStringLiteral("[[0,\"2\",0,0],[0,0,0,0],[4,0,0,0],[0,0,0,2]]"),
      QStringLiteral("[[0,1e300,0,0],[0,0,0,0],[4,0,0,0],[0,0,0,2]]"),
      QStringLiteral("[{},[0,0,0,0],[4,0,0,0],[0,0,0,2]]"),
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_THROW(Game2048::gridFromJson(text, 4), ArcadeRestoreError);
  }
}

}  // namespace
