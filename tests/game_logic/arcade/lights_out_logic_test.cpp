// Lights out: what a press switches, that a scramble never ends dark, the win, the score and the
// state text.

#include "game_logic/arcade/lights_out/lights_out_logic.h"

#include <gtest/gtest.h>

#include "game_logic/arcade/game_random.h"

namespace {

// Exercises LightsOutGame from three kinds of start: a dark board built with no scramble,
// scrambled boards from fixed seeds, and boards read from state text that put the lights exactly
// where a test needs them. Presses through toggle change the lights and the move count, which the
// win, the score and the saved text then depend on.
class LightsOutLogicTest : public ::testing::Test {
 protected:
  // The fixed seed is shared by the whole process, so it is dropped after each test, even one that
  // stopped at a failed assertion.
  void TearDown() override { GameRandom::fixSeed(std::nullopt); }
};

TEST_F(LightsOutLogicTest, APressSwitchesTheLightAndItsNeighboursOnTheBoard) {
  struct Case {
    int row, col, lit;
  };
  // A corner has two neighbours, an edge three and an inner light four, each plus the light
  // itself.
  for (const Case& c :
       {Case{0, 0, 3}, Case{4, 4, 3}, Case{0, 2, 4}, Case{3, 0, 4}, Case{2, 2, 5}, Case{1, 3, 5}}) {
    LightsOutGame game(5, 0);
    ASSERT_EQ(game.litCount(), 0);
    game.toggle(c.row, c.col);
    EXPECT_EQ(game.litCount(), c.lit) << c.row << "," << c.col;
    EXPECT_TRUE(game.isLit(c.row, c.col));
    // A press undoes itself, but both presses count as moves.
    game.toggle(c.row, c.col);
    EXPECT_EQ(game.litCount(), 0);
    EXPECT_EQ(game.moves(), 2);
  }
}

TEST_F(LightsOutLogicTest, AnOddNumberOfScramblePressesNeverLeavesTheBoardDark) {
  struct Variant {
    int size, scramble;
  };
  // Add up how many presses reach each pressed light: each counts itself once and every
  // neighbouring pair twice, so the sum is odd when the presses are. A dark board would need every
  // count even.
  for (const Variant& v : {Variant{5, 7}, Variant{5, 15}, Variant{6, 15}}) {
    for (int seed = 0; seed < 1000; ++seed) {
      GameRandom::fixSeed(seed);
      const LightsOutGame game(v.size, v.scramble);
      ASSERT_GT(game.litCount(), 0) << v.size << " " << v.scramble << " seed " << seed;
      ASSERT_EQ(game.moves(), 0);
      ASSERT_FALSE(game.isWon());
    }
  }
}

TEST_F(LightsOutLogicTest, ThePressThatDarkensTheBoardWinsAndLaterPressesDoNothing) {
  // The lit cross is what one press at 2, 2 makes, so that press clears it. The two corner presses
  // cancel out, and 4 + 3 gives 7 moves.
  LightsOutGame game = LightsOutGame::fromJson(QStringLiteral(
      "{\"size\":5,\"grid\":[[0,0,0,0,0],[0,0,1,0,0],[0,1,1,1,0],[0,0,1,0,0],[0,0,0,0,0]],"
      "\"moves\":4,\"isWon\":false}"));
  game.toggle(0, 0);
  game.toggle(0, 0);
  EXPECT_FALSE(game.isWon());
  game.toggle(2, 2);
  EXPECT_TRUE(game.isWon());
  EXPECT_EQ(game.moves(), 7);
  const LightsOutGame won = game;
  game.toggle(1, 1);
  EXPECT_EQ(game, won);
}

TEST_F(LightsOutLogicTest, ScoreFallsWithPressesAndTimeAndStopsAtZero) {
  // One light far off stays lit while the corner is pressed again and again.
  LightsOutGame game = LightsOutGame::fromJson(QStringLiteral(
      "{\"size\":5,\"grid\":[[0,0,0,0,0],[0,0,0,0,0],[0,0,0,0,0],[0,0,0,0,0],[0,0,0,0,1]],"
      "\"moves\":0,\"isWon\":false}"));
  // The lit corner at 4, 4 prevents a win, which would stop the moves from counting.
  for (int i = 0; i < 10; ++i) game.toggle(0, 0);
  EXPECT_EQ(game.score(60), 730);
  for (int i = 0; i < 30; ++i) game.toggle(0, 0);
  EXPECT_EQ(game.score(200), 0);
  EXPECT_EQ(LightsOutGame(5, 0).score(0), 1000);
}

TEST_F(LightsOutLogicTest, StateTextIsGoldenAndDamagedTextsFail) {
  LightsOutGame game(5, 0);
  game.toggle(0, 0);
  const QString golden = QStringLiteral(
      "{\"size\":5,\"grid\":[[1,1,0,0,0],[1,0,0,0,0],[0,0,0,0,0],[0,0,0,0,0],[0,0,0,0,0]],"
      "\"moves\":1,\"isWon\":false}");
  EXPECT_EQ(game.toJson(), golden);
  EXPECT_EQ(LightsOutGame::fromJson(golden), game);
  EXPECT_EQ(LightsOutGame::fromJson(golden).toJson(), golden);
  GameRandom::fixSeed(4);
  const LightsOutGame hard(6, 15);
  EXPECT_EQ(LightsOutGame::fromJson(hard.toJson()), hard);

  const auto damaged = [&golden](const QString& from, const QString& to) {
    QString text = golden;
    // A fragment missing from the golden text would leave the state undamaged, so it is reported.
    const qsizetype at = text.indexOf(from);
    EXPECT_GE(at, 0) << from.toStdString();
    return text.replace(at, from.size(), to);
  };
  const QStringList texts = {
      QStringLiteral("not json"),
      QStringLiteral("[]"),
      damaged(QStringLiteral("\"size\":5"), QStringLiteral("\"size\":6")),
      damaged(QStringLiteral("\"size\":5"), QStringLiteral("\"size\":0")),
      damaged(QStringLiteral("[[1,1,0,0,0]"), QStringLiteral("[[1,1,0,0]")),
      damaged(QStringLiteral("[[1,1,0,0,0]"), QStringLiteral("[[2,1,0,0,0]")),
      damaged(QStringLiteral("[[1,1,0,0,0]"), QStringLiteral("[[true,1,0,0,0]")),
      damaged(QStringLiteral(",[0,0,0,0,0]]"), QStringLiteral("]")),
      damaged(QStringLiteral("\"moves\":1"), QStringLiteral("\"moves\":-1")),
      damaged(QStringLiteral("\"isWon\":false"), QStringLiteral("\"isWon\":0")),
      damaged(QStringLiteral(",\"isWon\":false"), QString()),
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_THROW(LightsOutGame::fromJson(text), ArcadeRestoreError);
  }
}

}  // namespace
