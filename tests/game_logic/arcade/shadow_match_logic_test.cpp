// Shadow match's rules: rounds of whole tenths with the red bar in their last 30 %, time-outs,
// picks and the pause after an answer (in which nothing is taken and the answered round stays
// shown), ten rounds of 100 points.

#include <gtest/gtest.h>

#include <QSet>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/shadow_match/shadow_match_logic.h"

namespace {

QStringList shadowPictures(int count) {
  QStringList files;
  for (int i = 0; i < count; ++i) files << QStringLiteral("s%1.png").arg(i);
  return files;
}

QString shadowWrongOption(const GameShadowMatchLogic& game) {
  for (const QString& file : game.options())
    if (file != game.correctFile()) return file;
  return {};
}

TEST(ShadowMatchLogic, ARoundLastsItsWholeTenthsAndTurnsRedInItsLastThirtyPercent) {
  struct Case {
    ShadowMatchVariant variant;
    int ticks;
    int lastPurpleTenths;  // 30 % of the round: 4.5 s, 3 s, 1.8 s
  };
  const Case cases[] = {{ShadowMatchVariant::easy, 150, 45},
                        {ShadowMatchVariant::medium, 100, 30},
                        {ShadowMatchVariant::hard, 60, 18}};
  for (const Case& c : cases) {
    GameRandom random(c.ticks);
    GameShadowMatchLogic game(shadowPictures(8), c.variant, random);
    for (int round = 1; round <= 3; ++round) {
      const QString correct = game.correctFile();
      const QStringList options = game.options();
      ASSERT_EQ(game.tenthsLeft(), c.ticks);
      int ticks = 0;
      while (!game.answer()) {
        ASSERT_TRUE(game.tick());
        ++ticks;
        if (game.answer()) break;
        EXPECT_EQ(game.isTimeRed(), game.tenthsLeft() < c.lastPurpleTenths) << game.tenthsLeft();
        ASSERT_LT(ticks, 1000);
      }
      EXPECT_EQ(ticks, c.ticks) << arcade_variants::infoOf(c.variant).id;
      // A time-out is a miss that shows the right card as picked, and counts as a round.
      EXPECT_TRUE(game.answer()->timedOut);
      EXPECT_FALSE(game.answer()->right);
      EXPECT_EQ(game.answer()->picked, correct);
      EXPECT_EQ(game.answer()->correct, correct);
      EXPECT_EQ(game.answer()->options, options);
      EXPECT_EQ(game.score(), 0);
      EXPECT_EQ(game.round(), round + 1);
      game.nextRound();
    }
  }
}

TEST(ShadowMatchLogic, NothingIsTakenWhileAnAnswerShowsAndTheAnsweredRoundStaysShown) {
  GameRandom random(5);
  GameShadowMatchLogic game(shadowPictures(12), ShadowMatchVariant::medium, random);
  for (int i = 0; i < 20; ++i) game.tick();
  const QString correct = game.correctFile();
  const QStringList options = game.options();
  const QString wrong = shadowWrongOption(game);
  const std::optional<ShadowMatchAnswer> answer = game.pick(wrong);
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->right);
  EXPECT_EQ(answer->picked, wrong);
  EXPECT_EQ(answer->correct, correct);
  // The logic holds round 2 already, but the page still shows round 1 with its answer.
  EXPECT_EQ(game.round(), 2);
  EXPECT_EQ(game.shownRound(), 1);
  EXPECT_EQ(game.shownSilhouette(), correct);
  EXPECT_EQ(game.shownOptions(), options);

  // Taps in the pause, on any card of either round, and ticks change nothing.
  QStringList taps = options + game.options();
  taps << game.correctFile();
  for (const QString& tap : taps) EXPECT_FALSE(game.pick(tap)) << tap.toStdString();
  EXPECT_FALSE(game.tick());
  EXPECT_EQ(game.score(), 0);
  EXPECT_EQ(game.round(), 2);
  EXPECT_EQ(game.answer()->picked, wrong);

  // The next round shows its own picture with the full time, and a right pick scores.
  game.nextRound();
  EXPECT_FALSE(game.answer());
  EXPECT_EQ(game.shownRound(), 2);
  EXPECT_EQ(game.shownSilhouette(), game.correctFile());
  EXPECT_EQ(game.tenthsLeft(), 100);
  ASSERT_TRUE(game.pick(game.correctFile()));
  EXPECT_TRUE(game.answer()->right);
  EXPECT_EQ(game.score(), 100);
  // A name that is not one of the cards is no answer.
  game.nextRound();
  EXPECT_FALSE(game.pick(QStringLiteral("elsewhere.png")));
  EXPECT_FALSE(game.answer());
}

TEST(ShadowMatchLogic, TenRoundsOfAHundredPointsEndTheGame) {
  for (std::uint64_t seed = 1; seed <= 5; ++seed) {
    GameRandom random(seed);
    // With exactly four pictures every round offers all four.
    GameShadowMatchLogic game(shadowPictures(4), ShadowMatchVariant::hard, random);
    int expected = 0;
    for (int round = 1; round <= 10; ++round) {
      ASSERT_FALSE(game.isFinished());
      EXPECT_EQ(game.shownRound(), round);
      EXPECT_EQ(QSet<QString>(game.options().begin(), game.options().end()),
                QSet<QString>({"s0.png", "s1.png", "s2.png", "s3.png"}));
      EXPECT_TRUE(game.options().contains(game.correctFile()));
      const bool right = round % 3 != 0;
      ASSERT_TRUE(game.pick(right ? game.correctFile() : shadowWrongOption(game)));
      if (right) expected += 100;
      EXPECT_EQ(game.score(), expected);
      game.nextRound();
    }
    EXPECT_TRUE(game.isFinished());
    EXPECT_EQ(game.score(), 700);
    // The tenth round stays shown with its answer; nothing more is taken.
    EXPECT_EQ(game.round(), 10);
    EXPECT_EQ(game.shownRound(), 10);
    ASSERT_TRUE(game.answer());
    EXPECT_FALSE(game.pick(game.correctFile()));
    EXPECT_FALSE(game.tick());
    EXPECT_EQ(game.score(), 700);
  }
}

}  // namespace
