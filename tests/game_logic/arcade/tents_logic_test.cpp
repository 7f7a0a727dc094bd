// Tents and trees: every generated puzzle (and the fixed fallback) has a placement, found by a
// backtracking solver of its own here, that wins when tapped in; the win needs the hints, no
// touching tents and a one-to-one pairing of tents and trees; the state text reads back byte for
// byte and damaged texts are refused.

#include "game_logic/arcade/tents/tents_logic.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "game_logic/arcade/arcade_restore_error.h"
#include "game_logic/arcade/game_random.h"

namespace {

// Gives each tree, in row order, its own tent on a free orthogonal neighbour, never touching
// another tent and never exceeding a hint; a placement whose counts meet every hint.
std::optional<QList<TentsPos>> solveTents(const TentsGame& game) {
  const int n = game.size;
  QList<TentsPos> trees;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      if (game.trees[r][c]) trees << TentsPos{r, c};
  QList<TentsPos> tents;
  QList<int> rows(n, 0);
  QList<int> cols(n, 0);
  // place(i) seats the tent of tree i, given that the trees before it have theirs. On true, tents
  // holds the finished placement; on false, tents, rows and cols are back as the call found them,
  // so the caller can try its next direction. A std::function because the lambda calls itself by
  // name.
  std::function<bool(int)> place = [&](int i) {
    // The search only keeps counts from exceeding a hint, so a row or column left short is caught
    // here by comparing for equality.
    if (i == trees.size()) return rows == game.rowHints && cols == game.colHints;
    const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& d : steps) {
      const TentsPos p{trees[i].row + d[0], trees[i].col + d[1]};
      // The bounds come first: the tree lookup in the same condition would otherwise index outside
      // the board.
      if (p.row < 0 || p.col < 0 || p.row >= n || p.col >= n || game.trees[p.row][p.col]) continue;
      if (rows[p.row] >= game.rowHints[p.row] || cols[p.col] >= game.colHints[p.col]) continue;
      bool free = true;
      // A difference of at most 1 in both directions covers the eight cells around a tent and the
      // tent's own cell, so two trees cannot share one. With a tent on (0, 0), (1, 1) is barred
      // and (0, 2) is free.
      for (const TentsPos& t : tents)
        if (std::abs(t.row - p.row) <= 1 && std::abs(t.col - p.col) <= 1) free = false;
      if (!free) continue;
      tents << p;
      ++rows[p.row];
      ++cols[p.col];
      if (place(i + 1)) return true;
      // A deeper call that failed has removed its own tents, so the last one in the list is p
      // again.
      tents.removeLast();
      --rows[p.row];
      --cols[p.col];
    }
    return false;
  };
  if (!place(0)) return std::nullopt;
  return tents;
}

int tentsTreeCount(const TentsGame& game) {
  int count = 0;
  for (const QList<bool>& row : game.trees)
    for (const bool tree : row) count += tree;
  return count;
}

int tentsHintSum(const QList<int>& list) { return std::accumulate(list.begin(), list.end(), 0); }

// Checks that trees and both hint sums equal the wanted number, then taps a solver placement in.
// The ASSERT leaves this helper alone, not the calling test, so a caller in a loop has to look at
// HasFailure itself.
void expectTentsSolvable(const TentsGame& game, int tents, const std::string& what) {
  EXPECT_EQ(tentsTreeCount(game), tents) << what;
  EXPECT_EQ(tentsHintSum(game.rowHints), tents) << what;
  EXPECT_EQ(tentsHintSum(game.colHints), tents) << what;
  const std::optional<QList<TentsPos>> placement = solveTents(game);
  ASSERT_TRUE(placement) << what;
  // Taps change the board, so they go to a copy. One tap per tent is enough because a first tap on
  // an empty cell sets a tent.
  TentsGame played = game;
  for (const TentsPos& p : *placement) played.tap(p.row, p.col);
  EXPECT_TRUE(played.isWon) << what;
}

class TentsLogicTest : public ::testing::Test {
 protected:
  // The seed is set through a static call and would outlast the test that fixed it, so it is
  // cleared after each test.
  void TearDown() override { GameRandom::fixSeed(std::nullopt); }
};

}  // namespace

TEST_F(TentsLogicTest, EveryGeneratedPuzzleHasAWinningPlacement) {
  for (const auto& [n, k] : QList<std::pair<int, int>>{{5, 4}, {7, 7}, {9, 10}}) {
    for (std::uint64_t seed = 1; seed <= 1000; ++seed) {
      // The seed is fixed anew before each puzzle and named in the failure text, so a failing
      // board can be generated again alone.
      GameRandom::fixSeed(seed);
      const TentsGame game = TentsGame::generate(n, k);
      ASSERT_EQ(game.size, n);
      expectTentsSolvable(game, k, std::to_string(n) + " seed " + std::to_string(seed));
      // Stops at the first bad puzzle instead of reporting up to a thousand.
      if (HasFailure()) return;
    }
  }
}

TEST_F(TentsLogicTest, TheFallbackIsAValidPuzzleOfTheVariant) {
  for (const auto& [n, k] : QList<std::pair<int, int>>{{5, 4}, {7, 7}, {9, 10}}) {
    const TentsGame game = TentsGame::fallback(n, k);
    EXPECT_EQ(game.size, n);
    EXPECT_FALSE(game.isWon);
    expectTentsSolvable(game, k, "fallback " + std::to_string(n));
  }
}

TEST_F(TentsLogicTest, DiagonallyTouchingTentsFitTheHintsButDoNotWin) {
  // Tent (1, 1) stands below tree (0, 1) and tent (2, 2) above tree (3, 2), so hints and pairing
  // are both met. The diagonal touch is the one thing left to deny the win.
  TentsGame game = TentsGame::fromTents(5, {{0, 1}, {3, 2}}, {{1, 1}, {2, 2}});
  game.tap(1, 1);
  game.tap(2, 2);
  EXPECT_TRUE(game.hintsAllCorrect());
  EXPECT_FALSE(game.isWon);
  EXPECT_TRUE(game.touchesTent(1, 1));
}

TEST_F(TentsLogicTest, AugmentingPathsPairATentServingTwoTrees) {
  // The first tree first takes the corner tent; the second moves it on to the other tent.
  TentsGame game = TentsGame::fromTents(5, {{0, 1}, {1, 0}}, {{0, 0}, {0, 2}});
  // Tent (0, 0) is beside both trees, (0, 2) beside tree (0, 1) alone. The one full pairing is
  // therefore (1, 0) with (0, 0) and (0, 1) with (0, 2); a pairing that kept its first choice
  // would miss it.
  EXPECT_EQ(game.rowHints[0], 2);
  EXPECT_EQ(game.colHints[0], 1);
  EXPECT_EQ(game.colHints[2], 1);
  game.tap(0, 0);
  EXPECT_FALSE(game.isWon);
  game.tap(0, 2);
  EXPECT_TRUE(game.isWon);
  // Nothing changes after the win.
  game.tap(3, 3);
  EXPECT_EQ(game.player[3][3], TentsMark::empty);
}

TEST_F(TentsLogicTest, UnpairedTentsAndTrees) {
  struct Case {
    const char* name;
    QList<TentsPos> trees;
    QList<TentsPos> tents;
    QSet<TentsPos> unpairedTents;
    QSet<TentsPos> unpairedTrees;
  };
  // Where two trees contest one tent, the expected set also pins which is left over: (0, 1) keeps
  // the tent and (1, 0) goes without.
  const QList<Case> cases = {{"nothing on the board", {}, {}, {}, {}},
                             {"one pair", {{2, 2}}, {{2, 3}}, {}, {}},
                             {"a tent only diagonal to the tree left over",
                              {{0, 0}, {3, 3}},
                              {{1, 0}, {4, 4}},
                              {{4, 4}},
                              {{3, 3}}},
                             {"a tent without a tree", {{0, 0}}, {{0, 1}, {3, 3}}, {{3, 3}}, {}},
                             {"two trees for one tent", {{0, 1}, {1, 0}}, {{0, 0}}, {}, {{1, 0}}}};
  for (const Case& c : cases) {
    TentsGame game = TentsGame::fromTents(5, c.trees, c.tents);
    // The hints were made from these same tents, and none of them touch, so after the last tap the
    // win depends on the pairing alone.
    for (const TentsPos& p : c.tents) game.tap(p.row, p.col);
    const TentsUnpaired unpaired = game.getUnpaired();
    EXPECT_EQ(unpaired.tents, c.unpairedTents) << c.name;
    EXPECT_EQ(unpaired.trees, c.unpairedTrees) << c.name;
    if (c.tents.isEmpty()) continue;  // the win is judged at a tap
    EXPECT_EQ(game.isWon, c.unpairedTents.isEmpty() && c.unpairedTrees.isEmpty() &&
                              c.trees.size() == c.tents.size())
        << c.name;
  }
}

TEST_F(TentsLogicTest, TapsCycleTheMarkAndGrassCountsAsNothing) {
  TentsGame game = TentsGame::fromTents(5, {{2, 2}}, {{2, 3}});
  game.tap(2, 2);  // a tree
  EXPECT_EQ(game.player[2][2], TentsMark::empty);
  game.tap(0, 0);
  EXPECT_EQ(game.player[0][0], TentsMark::tent);
  EXPECT_EQ(game.tentCountInRow(0), 1);
  game.tap(0, 0);
  EXPECT_EQ(game.player[0][0], TentsMark::grass);
  EXPECT_EQ(game.tentCountInRow(0), 0);
  EXPECT_EQ(game.tentCountInCol(0), 0);
  // Grass everywhere else does not stop the win.
  for (int c = 0; c < 5; ++c) {
    // Two taps take a cell from empty through tent to grass.
    game.tap(4, c);
    game.tap(4, c);
  }
  game.tap(2, 3);
  EXPECT_TRUE(game.isWon);
  // On a running game this third tap would move the grass on; after the win it is ignored.
  game.tap(0, 0);
  EXPECT_EQ(game.player[0][0], TentsMark::grass);
}

TEST_F(TentsLogicTest, StateTextReadsBackByteForByte) {
  // Tent (3, 4) is left untapped, so the saved game is still unwon. One tap on (0, 0) is written
  // as 1 for a tent, two on (2, 2) as 2 for grass.
  TentsGame game = TentsGame::fromTents(5, {{0, 1}, {3, 3}}, {{0, 0}, {3, 4}});
  game.tap(0, 0);
  game.tap(2, 2);
  game.tap(2, 2);
  const QString golden = QStringLiteral(
      "{\"size\":5,\"trees\":[[0,1,0,0,0],[0,0,0,0,0],[0,0,0,0,0],[0,0,0,1,0],[0,0,0,0,0]],"
      "\"rowHints\":[1,0,0,1,0],\"colHints\":[1,0,0,0,1],"
      "\"player\":[[1,0,0,0,0],[0,0,0,0,0],[0,0,2,0,0],[0,0,0,0,0],[0,0,0,0,0]],"
      "\"isWon\":false}");
  EXPECT_EQ(game.toJson(), golden);
  EXPECT_EQ(TentsGame::fromJson(golden), game);
  EXPECT_EQ(TentsGame::fromJson(golden).toJson(), golden);

  // A tree cell counts as a tree for 1; a 2 there is read as no tree rather than refused.
  QString other = golden;
  other.replace(QStringLiteral("[0,1,0,0,0]"), QStringLiteral("[0,2,0,0,0]"));
  EXPECT_FALSE(TentsGame::fromJson(other).trees[0][1]);
}

TEST_F(TentsLogicTest, DamagedStateTextsAreRefused) {
  const QString golden = TentsGame::fromTents(5, {{0, 1}}, {{0, 0}}).toJson();
  // Checks that the replacement really changed the text: a pattern that matched nothing would hand
  // back a valid state and blame the reader for accepting it.
  const auto damaged = [&golden](const QString& from, const QString& to) {
    QString text = golden;
    text.replace(from, to);
    EXPECT_NE(text, golden) << from.toStdString();
    return text;
  };
  // Besides wrong types and a missing key, these cover a mark beyond 2 or below 0, a size that
  // disagrees with the rows, a hint list one entry short, a hint of 9 on a board of five, and a
  // tent placed on the tree at (0, 1).
  const QStringList texts = {
      QStringLiteral("not json"),
      QStringLiteral("[1,2]"),
      damaged(QStringLiteral("\"player\":[[0"), QStringLiteral("\"player\":[[3")),
      damaged(QStringLiteral("\"player\":[[0"), QStringLiteral("\"player\":[[-1")),
      damaged(QStringLiteral("\"trees\":[[0,1"), QStringLiteral("\"trees\":[[0,true")),
      damaged(QStringLiteral("\"size\":5"), QStringLiteral("\"size\":6")),
      damaged(QStringLiteral("\"rowHints\":[1,"), QStringLiteral("\"rowHints\":[")),
      damaged(QStringLiteral("\"colHints\":[1"), QStringLiteral("\"colHints\":[9")),
      damaged(QStringLiteral("\"player\":[[0,0"), QStringLiteral("\"player\":[[0,1")),
      damaged(QStringLiteral(",\"isWon\":false"), QString()),
      damaged(QStringLiteral("\"isWon\":false"), QStringLiteral("\"isWon\":0")),
  };
  for (const QString& text : texts)
    EXPECT_THROW(TentsGame::fromJson(text), ArcadeRestoreError) << text.toStdString();
}
