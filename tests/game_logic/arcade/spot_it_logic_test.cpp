// Spot it's rules: rounds dealt from the pool (smaller pools give smaller grids), hits on the
// target's own cell only, the clock with its penalty for a miss, and the end.

#include <gtest/gtest.h>

#include <QSet>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/spot_it/spot_it_logic.h"

namespace {

// Plays GameSpotItLogic through its public calls with made-up file names and a seeded GameRandom,
// so a run can be repeated. A test reads targetIndex() to aim a tap at the target or beside it,
// then checks the Tap result and the counters. Time passes only when a test calls tick(), which
// makes each second countable.
QStringList spotItPictures(int count) {
  QStringList files;
  for (int i = 0; i < count; ++i) files << QStringLiteral("p%1.png").arg(i);
  return files;
}

// Gives a cell that is not the target: 1 when the target is cell 0, otherwise 0. The grid must
// have at least two cells, since 1 lies outside a grid of one.
int spotItMiss(const GameSpotItLogic& game) { return game.targetIndex() == 0 ? 1 : 0; }

TEST(SpotItLogic, RoundsAreDealtFromThePoolAndSmallerPoolsGiveSmallerGrids) {
  struct Case {
    SpotItVariant variant;
    int pool, cells;
  };
  // The expected grid is the smaller of the variant's size and the pool: hard asks for 30, but a
  // pool of 7 gives 7 cells.
  const Case cases[] = {{SpotItVariant::easy, 40, 12}, {SpotItVariant::medium, 40, 20},
                        {SpotItVariant::hard, 40, 30}, {SpotItVariant::hard, 7, 7},
                        {SpotItVariant::easy, 12, 12}, {SpotItVariant::easy, 1, 1}};
  for (const Case& c : cases) {
    GameRandom random(c.pool);
    GameSpotItLogic game(spotItPictures(c.pool), c.variant, random);
    for (int round = 0; round < 20; ++round) {
      ASSERT_EQ(game.roundImages().size(), c.cells) << c.pool;
      // A set drops repeats, so an equal size means no picture stands twice in the round.
      EXPECT_EQ(QSet<QString>(game.roundImages().begin(), game.roundImages().end()).size(),
                c.cells);
      ASSERT_TRUE(game.targetIndex() >= 0 && game.targetIndex() < c.cells);
      EXPECT_EQ(game.targetFile(), game.roundImages()[game.targetIndex()]);
      EXPECT_EQ(game.tap(game.targetIndex()), GameSpotItLogic::Tap::hit);
    }
    EXPECT_EQ(game.hits(), 20);
  }
}

TEST(SpotItLogic, APoolOfOnePictureMakesEveryTapAHit) {
  GameRandom random(2);
  GameSpotItLogic game({QStringLiteral("solo.png")}, SpotItVariant::hard, random);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(game.tap(0), GameSpotItLogic::Tap::hit);
  EXPECT_EQ(game.hits(), 10);
  EXPECT_EQ(game.errors(), 0);
}

TEST(SpotItLogic, OnlyTheTargetsOwnCellHitsWhenItsFileShowsTwice) {
  // Two cells of one file in every round: the other cell of the target's file is a miss.
  const QStringList pool = {QStringLiteral("a.png"), QStringLiteral("a.png")};
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    GameRandom random(seed);
    GameSpotItLogic game(pool, SpotItVariant::easy, random);
    // Both names are equal, so whatever order is dealt the round equals the pool.
    ASSERT_EQ(game.roundImages(), pool);
    // The cells are 0 and 1, so subtracting from 1 gives the one that is not the target.
    const int other = 1 - game.targetIndex();
    EXPECT_EQ(game.roundImages()[other], game.targetFile());
    EXPECT_EQ(game.tap(other), GameSpotItLogic::Tap::miss);
    EXPECT_EQ(game.hits(), 0);
    EXPECT_EQ(game.errors(), 1);
  }
}

TEST(SpotItLogic, AMissCostsThreeSecondsAndWithThreeOrLessLeftEndsTheGameAtZero) {
  struct Case {
    int ticks;  // seconds played before the miss
    int leftAfter;
    bool over;
  };
  // The clock starts at 60: after 56 ticks a miss leaves 60 - 56 - 3 = 1, after 57 exactly 0.
  // After 58 only 2 seconds remain, and the result stops at 0 instead of -1.
  for (const Case c : {Case{0, 57, false}, Case{56, 1, false}, Case{57, 0, true}, Case{58, 0, true},
                       Case{59, 0, true}}) {
    GameRandom random(5);
    GameSpotItLogic game(spotItPictures(30), SpotItVariant::easy, random);
    for (int i = 0; i < c.ticks; ++i) ASSERT_FALSE(game.tick());
    EXPECT_EQ(game.tap(spotItMiss(game)), GameSpotItLogic::Tap::miss);
    EXPECT_EQ(game.timeLeft(), c.leftAfter) << c.ticks;
    EXPECT_EQ(game.isOver(), c.over) << c.ticks;
    // The penalty shortens the time left but is not counted as time played.
    EXPECT_EQ(game.secondsPlayed(), c.ticks);
  }
}

TEST(SpotItLogic, TheClockEndsTheGameAndLaterTapsChangeNothing) {
  GameRandom random(8);
  GameSpotItLogic game(spotItPictures(30), SpotItVariant::medium, random);
  game.tap(game.targetIndex());
  game.tap(spotItMiss(game));
  int ticks = 0;
  while (!game.tick()) ++ticks;
  // The loop counts only the ticks that returned false; the one that ended the game is added here.
  // The single miss leaves 60 - 3 = 57 seconds to play.
  EXPECT_EQ(ticks + 1, 57);
  EXPECT_EQ(game.secondsPlayed(), 57);
  EXPECT_EQ(game.tap(game.targetIndex()), GameSpotItLogic::Tap::ignored);
  // tick() reports true once, at the moment the game ends, and false afterwards.
  EXPECT_FALSE(game.tick());
  EXPECT_EQ(game.hits(), 1);
  EXPECT_EQ(game.errors(), 1);
  EXPECT_EQ(game.secondsPlayed(), 57);
}

}  // namespace
