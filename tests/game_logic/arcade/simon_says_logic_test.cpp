// Simon says: rounds growing by one colour of the variant's range, the judging of each colour,
// the score, and colours that come when no colour is awaited (after a complete round, after the
// game ended), which change nothing.

#include <gtest/gtest.h>

#include <QSet>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/simon_says/simon_says_logic.h"

namespace {

class SimonSaysLogicTest : public ::testing::Test {
 protected:
  void SetUp() override { GameRandom::fixSeed(21); }
  void TearDown() override { GameRandom::fixSeed(std::nullopt); }
};

const SimonSaysVariant& simonVariant(const char* id) {
  return SimonSaysVariant::byId(QLatin1String(id));
}

TEST_F(SimonSaysLogicTest, RoundsGrowByOneColourOfTheVariantsRange) {
  EXPECT_EQ(QLatin1String(SimonSaysVariant::byId(QStringLiteral("x")).id), QLatin1String("normal"));
  for (const auto& [id, colours] : {std::pair{"easy", 4}, std::pair{"hard", 6}}) {
    SimonSaysLogic logic = SimonSaysLogic::newGame(simonVariant(id));
    EXPECT_EQ(logic.round(), 1);
    EXPECT_EQ(logic.score(), 0);
    for (int round = 1; round < 60; ++round) {
      const QList<int> before = logic.sequence();
      for (int i = 0; i < before.size(); ++i) {
        const SimonCheck check = logic.checkInput(before[i]);
        ASSERT_EQ(check, i + 1 < before.size() ? SimonCheck::correct : SimonCheck::roundComplete);
      }
      logic.advanceRound();
      ASSERT_EQ(logic.sequence().mid(0, before.size()), before);
      ASSERT_EQ(logic.inputIndex(), 0);
    }
    EXPECT_EQ(logic.round(), 60);
    EXPECT_EQ(logic.score(), 590);
    const QSet<int> drawn(logic.sequence().begin(), logic.sequence().end());
    QSet<int> all;
    for (int c = 0; c < colours; ++c) all.insert(c);
    EXPECT_EQ(drawn, all) << id;
  }
}

TEST_F(SimonSaysLogicTest, AWrongColourEndsTheGameOnceAndLateColoursChangeNothing) {
  SimonSaysLogic logic = SimonSaysLogic::withSequence(simonVariant("normal"), {2, 0});
  EXPECT_EQ(logic.checkInput(2), SimonCheck::correct);
  EXPECT_EQ(logic.checkInput(0), SimonCheck::roundComplete);
  // The round is complete: a tap of the same burst is not read past the sequence.
  EXPECT_FALSE(logic.awaitsInput());
  EXPECT_EQ(logic.checkInput(1), SimonCheck::notAwaited);
  EXPECT_EQ(logic.inputIndex(), 2);
  EXPECT_FALSE(logic.isOver());
  logic.advanceRound();
  EXPECT_EQ(logic.round(), 3);
  EXPECT_EQ(logic.score(), 20);
  const int wrong = (logic.sequence()[0] + 1) % 4;
  EXPECT_EQ(logic.checkInput(wrong), SimonCheck::wrong);
  EXPECT_TRUE(logic.isOver());
  // A second wrong tap does not end the game again, nor does a right one revive it.
  EXPECT_EQ(logic.checkInput(wrong), SimonCheck::notAwaited);
  EXPECT_EQ(logic.checkInput(logic.sequence()[0]), SimonCheck::notAwaited);
  logic.advanceRound();
  EXPECT_EQ(logic.round(), 3);
  EXPECT_EQ(logic.score(), 20);
}

TEST(SimonSaysVariants, TimingsColoursAndTones) {
  const QList<SimonSaysVariant>& all = SimonSaysVariant::all();
  ASSERT_EQ(all.size(), 3);
  EXPECT_EQ((QList<int>{all[0].colorCount, all[0].flashMs, all[0].gapMs}),
            (QList<int>{4, 800, 400}));
  EXPECT_EQ((QList<int>{all[1].colorCount, all[1].flashMs, all[1].gapMs}),
            (QList<int>{4, 500, 250}));
  EXPECT_EQ((QList<int>{all[2].colorCount, all[2].flashMs, all[2].gapMs}),
            (QList<int>{6, 300, 150}));
  QList<int> tones;
  for (const SimonSaysColor& c : simonSaysColors()) tones << c.toneHz;
  EXPECT_EQ(tones, (QList<int>{262, 330, 392, 523, 440, 349}));
}

}  // namespace
