// Grid memory's rules: how many cells light up by variant and level, rounds judged by the tapped
// set once as many cells as lit were tapped, the memorising time that takes no taps, the pause
// after a right round that takes none either, and the score of a game.

#include <gtest/gtest.h>

#include <QSet>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/grid_memory/grid_memory_logic.h"

namespace {

// Plays the memorising time out.
void gridToRecall(GameGridMemoryLogic& game) {
  while (game.phase() == GridMemoryPhase::memorize) game.tickMemorize();
}

// Taps the pattern (in reverse order) and returns the last tap's answer.
GridMemoryTap gridTapPattern(GameGridMemoryLogic& game) {
  GridMemoryTap last = GridMemoryTap::ignored;
  const QList<int> pattern = game.pattern();
  for (qsizetype i = pattern.size() - 1; i >= 0; --i) last = game.tap(pattern[i]);
  return last;
}

int gridFirstUnlit(const GameGridMemoryLogic& game) {
  for (int c = 0;; ++c)
    if (!game.pattern().contains(c)) return c;
}

TEST(GridMemoryLogic, LitCellsGrowByLevelUpToTen) {
  struct Case {
    GridMemoryVariant variant;
    int grid, seconds;
    QList<int> litByLevel;  // levels 1, 2, …
  };
  const Case cases[] = {
      {GridMemoryVariant::easy, 4, 3, {3, 4, 5, 6, 7, 8, 9, 10, 10, 10}},
      {GridMemoryVariant::medium, 5, 3, {4, 5, 6, 7, 8, 9, 10, 10}},
      {GridMemoryVariant::hard, 5, 2, {5, 6, 7, 8, 9, 10, 10}},
  };
  for (const Case& c : cases) {
    GameRandom random(3);
    GameGridMemoryLogic game(c.variant, random);
    EXPECT_EQ(game.gridSize(), c.grid);
    for (int level = 1; level <= c.litByLevel.size(); ++level) {
      ASSERT_EQ(game.level(), level);
      EXPECT_EQ(game.memorizeSecondsLeft(), c.seconds);
      EXPECT_EQ(game.patternCount(), c.litByLevel[level - 1]) << level;
      const QList<int> pattern = game.pattern();
      EXPECT_EQ(pattern.size(), c.litByLevel[level - 1]);
      EXPECT_EQ(QSet<int>(pattern.begin(), pattern.end()).size(), pattern.size());
      for (int cell : pattern) EXPECT_TRUE(cell >= 0 && cell < c.grid * c.grid);
      gridToRecall(game);
      ASSERT_EQ(gridTapPattern(game), GridMemoryTap::right);
      game.startMemorize();
    }
  }
}

TEST(GridMemoryLogic, TheMemorisingTimeCountsDownAndTakesNoTaps) {
  GameRandom random(5);
  GameGridMemoryLogic game(GridMemoryVariant::hard, random);
  const int lit = game.pattern().first();
  EXPECT_EQ(game.tap(lit), GridMemoryTap::ignored);
  EXPECT_TRUE(game.tickMemorize());
  EXPECT_EQ(game.memorizeSecondsLeft(), 1);
  EXPECT_EQ(game.phase(), GridMemoryPhase::memorize);
  EXPECT_EQ(game.tap(lit), GridMemoryTap::ignored);
  EXPECT_TRUE(game.tappedCells().isEmpty());
  EXPECT_TRUE(game.tickMemorize());
  EXPECT_EQ(game.phase(), GridMemoryPhase::recall);
  EXPECT_FALSE(game.tickMemorize());
  EXPECT_EQ(game.tap(lit), GridMemoryTap::taken);
}

TEST(GridMemoryLogic, ARoundIsJudgedByTheTappedSetOnceAsManyAsLitWereTapped) {
  GameRandom random(9);
  GameGridMemoryLogic game(GridMemoryVariant::easy, random);
  gridToRecall(game);
  const QList<int> pattern = game.pattern();
  // A cell twice counts once; off-board cells are not taken.
  EXPECT_EQ(game.tap(pattern[2]), GridMemoryTap::taken);
  EXPECT_EQ(game.tap(pattern[2]), GridMemoryTap::ignored);
  EXPECT_EQ(game.tap(16), GridMemoryTap::ignored);
  EXPECT_EQ(game.tap(-1), GridMemoryTap::ignored);
  EXPECT_EQ(game.tap(pattern[0]), GridMemoryTap::taken);
  EXPECT_EQ(game.tappedCells(), (QList<int>{pattern[2], pattern[0]}));
  EXPECT_EQ(game.tap(pattern[1]), GridMemoryTap::right);
  EXPECT_EQ(game.score(), 10);
  EXPECT_EQ(game.level(), 2);

  // A wrong cell is not told at once: the round is judged at its last tap.
  game.startMemorize();
  gridToRecall(game);
  const QList<int> next = game.pattern();
  EXPECT_EQ(game.tap(gridFirstUnlit(game)), GridMemoryTap::taken);
  for (int i = 0; i < next.size() - 2; ++i) EXPECT_EQ(game.tap(next[i]), GridMemoryTap::taken);
  EXPECT_FALSE(game.gameOver());
  EXPECT_EQ(game.tap(next.last()), GridMemoryTap::wrong);
  EXPECT_TRUE(game.gameOver());
  EXPECT_EQ(game.level(), 2);
  EXPECT_EQ(game.score(), 10);
  EXPECT_EQ(game.tap(next.last()), GridMemoryTap::ignored);
}

TEST(GridMemoryLogic, TapsInThePauseAfterARightRoundAreNotJudged) {
  GameRandom random(21);
  GameGridMemoryLogic game(GridMemoryVariant::easy, random);
  gridToRecall(game);
  ASSERT_EQ(gridTapPattern(game), GridMemoryTap::right);
  // The next pattern is drawn; quick taps before it is shown cannot end the game.
  EXPECT_EQ(game.phase(), GridMemoryPhase::judged);
  for (int cell = 0; cell < 16; ++cell) EXPECT_EQ(game.tap(cell), GridMemoryTap::ignored);
  EXPECT_FALSE(game.gameOver());
  game.startMemorize();
  EXPECT_TRUE(game.tappedCells().isEmpty());
  gridToRecall(game);
  EXPECT_EQ(gridTapPattern(game), GridMemoryTap::right);
  EXPECT_EQ(game.level(), 3);
}

TEST(GridMemoryLogic, ScoreAfterClearedLevels) {
  struct Case {
    int cleared;
    qint64 score;
  };
  for (const Case c : {Case{0, 0}, Case{1, 10}, Case{3, 60}, Case{9, 450}}) {
    GameRandom random(c.cleared + 1);
    GameGridMemoryLogic game(GridMemoryVariant::medium, random);
    for (int i = 0; i < c.cleared; ++i) {
      gridToRecall(game);
      ASSERT_EQ(gridTapPattern(game), GridMemoryTap::right);
      game.startMemorize();
    }
    EXPECT_FALSE(game.submitRound({gridFirstUnlit(game)}));
    EXPECT_EQ(game.score(), c.score) << c.cleared;
    EXPECT_EQ(game.level(), c.cleared + 1);
    EXPECT_TRUE(game.gameOver());
  }
}

TEST(GridMemoryLogic, PatternsAreDrawnAfreshAndFollowTheSeed) {
  GameRandom a(4), b(4);
  GameGridMemoryLogic first(GridMemoryVariant::easy, a), second(GridMemoryVariant::easy, b);
  EXPECT_EQ(first.pattern(), second.pattern());
  // Over a few rounds, some pattern leaves out a cell of the one before: not an extension.
  bool dropped = false;
  for (int round = 0; round < 5 && !dropped; ++round) {
    const QList<int> before = first.pattern();
    gridToRecall(first);
    ASSERT_EQ(gridTapPattern(first), GridMemoryTap::right);
    first.startMemorize();
    for (int cell : before) dropped = dropped || !first.pattern().contains(cell);
  }
  EXPECT_TRUE(dropped);
}

}  // namespace
