// The games' one random source: a fixed seed deals the same way every time, a shuffle is a
// permutation that can put any element anywhere, and fixing the seed reaches the class generators.

#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>

#include "game_logic/arcade/game_random.h"

namespace {

QList<int> numbers(int n) {
  QList<int> list;
  for (int i = 0; i < n; ++i) list << i;
  return list;
}

class GameRandomTest : public ::testing::Test {
 protected:
  void TearDown() override { GameRandom::fixSeed(std::nullopt); }
};

TEST_F(GameRandomTest, ASeedDealsTheSameShuffleAndEveryShuffleIsAPermutation) {
  QList<int> first = numbers(16), second = numbers(16);
  GameRandom a(42), b(42);
  a.shuffle(first);
  b.shuffle(second);
  EXPECT_EQ(first, second);
  QList<int> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, numbers(16));
  EXPECT_NE(first, numbers(16));
}

TEST_F(GameRandomTest, DrawsStayInRangeAndReachEveryValue) {
  GameRandom random(7);
  QSet<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int value = random.nextInt(10);
    ASSERT_GE(value, 0);
    ASSERT_LT(value, 10);
    seen.insert(value);
    const double unit = random.nextDouble();
    ASSERT_GE(unit, 0.0);
    ASSERT_LT(unit, 1.0);
  }
  EXPECT_EQ(seen.size(), 10);
  EXPECT_EQ(random.nextInt(1), 0);
  EXPECT_EQ(random.nextInt(0), 0);
  // Every element reaches every place over many shuffles of three.
  QSet<QList<int>> orders;
  for (int i = 0; i < 600; ++i) {
    QList<int> list = numbers(3);
    random.shuffle(list);
    orders.insert(list);
  }
  EXPECT_EQ(orders.size(), 6);
}

TEST_F(GameRandomTest, AFixedSeedReachesTheClassGeneratorsMadeBeforeAndAfter) {
  GameRandom& before = GameRandom::forClass(u"test-before");
  GameRandom::fixSeed(5);
  const int fromBefore = before.nextInt(1000000);
  GameRandom& after = GameRandom::forClass(u"test-after");
  const int fromAfter = after.nextInt(1000000);
  GameRandom::fixSeed(5);
  EXPECT_EQ(before.nextInt(1000000), fromBefore);
  EXPECT_EQ(after.nextInt(1000000), fromAfter);
  // Two classes under one seed still deal differently.
  EXPECT_NE(fromBefore, fromAfter);
  EXPECT_EQ(&GameRandom::forClass(u"test-before"), &before);
}

}  // namespace

namespace {

TEST(GameRandomFreshTest, AFixedSeedGivesARepeatableRunOfDifferentFreshGenerators) {
  const auto run = [] {
    QList<int> draws;
    for (int i = 0; i < 8; ++i) draws << GameRandom::fresh(u"fresh-test").nextInt(1'000'000);
    return draws;
  };
  GameRandom::fixSeed(5);
  const QList<int> first = run();
  GameRandom::fixSeed(5);
  EXPECT_EQ(run(), first);
  EXPECT_GT(QSet<int>(first.begin(), first.end()).size(), 6);
  GameRandom::fixSeed(std::nullopt);
}

}  // namespace
