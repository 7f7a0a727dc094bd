// The rules of the three picture quizzes: mosaic's points by tiles uncovered and its five rounds,
// pixel reveal's blur and points by phase and its total banked on moving on, and odd one out's
// grid sizes, odd cell, lives and score.

#include <gtest/gtest.h>

#include <QSet>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/mosaic/mosaic_logic.h"
#include "game_logic/arcade/odd_one_out/odd_one_out_logic.h"
#include "game_logic/arcade/pixel_reveal/pixel_reveal_logic.h"

namespace {

QStringList quizPictures(int count) {
  QStringList files;
  for (int i = 0; i < count; ++i) files << QStringLiteral("q%1.png").arg(i);
  return files;
}

// Gives the first option that is not the answer, or an empty string if there is none. A mosaic
// round has four distinct options, so there one is always found.
QString quizWrongOption(const QStringList& options, const QString& correct) {
  for (const QString& option : options)
    if (option != correct) return option;
  return {};
}

TEST(MosaicLogic, PointsFallByWholeTilesAndKeepAFloorWithEveryTileShown) {
  // Points for a right pick with no tile, one tile and every tile uncovered.
  struct Case {
    MosaicVariant variant;
    int none, one, all;
  };
  // Each tile costs a whole number of points. Medium has 36 tiles at 2 points: 98 after one tile,
  // and 100 - 36 * 2 = 28 with all of them shown.
  const Case cases[] = {{MosaicVariant::easy, 100, 94, 4},
                        {MosaicVariant::medium, 100, 98, 28},
                        {MosaicVariant::hard, 100, 99, 36}};
  for (const Case& c : cases) {
    // The four games draw from this one generator in turn, so their deals are independent. The
    // checks ask each game for its own answer and do not rely on a particular picture.
    GameRandom random(3);
    GameMosaicLogic before(quizPictures(6), c.variant, random);
    EXPECT_TRUE(before.guess(before.correctFile()));
    EXPECT_EQ(before.score(), c.none);

    GameMosaicLogic one(quizPictures(6), c.variant, random);
    one.revealNext();
    EXPECT_TRUE(one.guess(one.correctFile()));
    EXPECT_EQ(one.score(), c.one);

    GameMosaicLogic all(quizPictures(6), c.variant, random);
    // Five calls more than there are tiles: once all are shown, further reveals must neither raise
    // the count nor add an index.
    for (int i = 0; i < all.totalTiles() + 5; ++i) all.revealNext();
    EXPECT_EQ(all.revealedCount(), all.totalTiles());
    EXPECT_EQ(all.revealedIndices().size(), all.totalTiles());
    EXPECT_TRUE(all.guess(all.correctFile()));
    EXPECT_EQ(all.score(), c.all);

    // A wrong pick earns nothing, even with the picture still fully covered.
    GameMosaicLogic wrong(quizPictures(6), c.variant, random);
    EXPECT_FALSE(wrong.guess(quizWrongOption(wrong.options(), wrong.correctFile())));
    EXPECT_EQ(wrong.score(), 0);
  }
}

TEST(MosaicLogic, RoundsDealFourDistinctOptionsAndAShuffledRevealOrder) {
  GameRandom random(5);
  GameMosaicLogic game(quizPictures(5), MosaicVariant::medium, random);
  QSet<QString> answers;
  for (int round = 0; round < GameMosaicLogic::kRounds; ++round) {
    ASSERT_EQ(game.round(), round);
    ASSERT_EQ(game.options().size(), 4);
    // A set drops repeats, so a size of 4 means that the options are all different.
    EXPECT_EQ(QSet<QString>(game.options().begin(), game.options().end()).size(), 4);
    EXPECT_TRUE(game.options().contains(game.correctFile()));
    // Sorted, the order must be exactly 0 to 35, so each of the 36 tiles comes up once and none is
    // left covered.
    QList<int> order = game.revealOrder();
    std::sort(order.begin(), order.end());
    QList<int> all;
    for (int i = 0; i < 36; ++i) all << i;
    EXPECT_EQ(order, all);
    EXPECT_EQ(game.revealedCount(), 0);
    answers.insert(game.correctFile());
    // One tile uncovered in each round makes a right pick worth 98, which the total of 5 * 98
    // relies on.
    game.revealNext();
    game.guess(game.correctFile());
    // The pick stops the reveal, and a second pick changes nothing.
    game.revealNext();
    EXPECT_EQ(game.revealedCount(), 1);
    EXPECT_FALSE(game.guess(game.correctFile()));
    // advance() answers whether the game is over, so it is true only on leaving the last round,
    // index 4.
    EXPECT_EQ(game.advance(), round == GameMosaicLogic::kRounds - 1);
  }
  EXPECT_TRUE(game.isOver());
  // The round number stays on the last round after the end instead of running to 5, and a further
  // advance() neither moves it on nor adds points.
  EXPECT_EQ(game.round(), 4);
  EXPECT_EQ(game.score(), 5 * 98);
  const QStringList pictures = quizPictures(5);
  for (const QString& answer : answers)
    EXPECT_TRUE(pictures.contains(answer)) << answer.toStdString();
  EXPECT_TRUE(game.advance());
  EXPECT_EQ(game.score(), 5 * 98);
}

TEST(MosaicLogic, EveryRoundDrawsFromAllPicturesSoAnAnswerMayComeAgain) {
  // Five rounds over five pictures: dealt without repeats, no game would ever show one twice.
  int gamesWithARepeat = 0;
  // The seeds are fixed, so the outcome is the same in every run. Twenty games leave ample room
  // for a repeat where draws are independent.
  for (int seed = 1; seed <= 20; ++seed) {
    GameRandom random(seed);
    GameMosaicLogic game(quizPictures(5), MosaicVariant::easy, random);
    QSet<QString> answers;
    for (int round = 0; round < GameMosaicLogic::kRounds; ++round) {
      answers.insert(game.correctFile());
      game.guess(game.correctFile());
      game.advance();
    }
    // A set smaller than the number of rounds means that some picture was the answer more than
    // once.
    if (answers.size() < GameMosaicLogic::kRounds) ++gamesWithARepeat;
  }
  EXPECT_GT(gamesWithARepeat, 0);
}

TEST(MosaicLogic, ScoresStayBetweenNothingAndFiveHundred) {
  GameRandom random(9);
  GameMosaicLogic best(quizPictures(8), MosaicVariant::hard, random);
  GameMosaicLogic worst(quizPictures(8), MosaicVariant::hard, random);
  // Both games have the same number of rounds and advance in step, so the end of one is the end of
  // the other.
  while (!best.isOver()) {
    best.guess(best.correctFile());
    best.advance();
    worst.guess(quizWrongOption(worst.options(), worst.correctFile()));
    worst.advance();
  }
  EXPECT_EQ(best.score(), 500);
  EXPECT_EQ(worst.score(), 0);
}

TEST(PixelRevealLogic, BlurSharpensInSevenStepsFromTheVariantsBase) {
  struct Case {
    PixelRevealVariant variant;
    int intervalMs;
    // One value for each phase from 0 to 7: eight phases, seven steps between them.
    double blurs[8];
  };
  // The blur is the base times (7 - phase) / 7: easy has 20 * 6 / 7 = 17.14 in phase 1, and hard
  // 40 * 4 / 7 = 22.86 in phase 3.
  const Case cases[] = {
      {PixelRevealVariant::easy, 6000, {20, 17.14, 14.29, 11.43, 8.57, 5.71, 2.86, 0}},
      {PixelRevealVariant::medium, 4000, {30, 25.71, 21.43, 17.14, 12.86, 8.57, 4.29, 0}},
      {PixelRevealVariant::hard, 3000, {40, 34.29, 28.57, 22.86, 17.14, 11.43, 5.71, 0}}};
  for (const Case& c : cases) {
    EXPECT_EQ(arcade_variants::infoOf(c.variant).phaseIntervalMs, c.intervalMs);
    GameRandom random(2);
    GamePixelRevealLogic game(quizPictures(4), c.variant, random);
    for (int phase = 0; phase < 8; ++phase) {
      EXPECT_EQ(game.phase(), phase);
      // The table is rounded to two decimals, so half of the last digit is allowed as a
      // difference.
      EXPECT_NEAR(game.currentBlur(), c.blurs[phase], 0.005) << phase;
      EXPECT_EQ(game.isLastPhase(), phase == 7);
      // The eighth call comes in the last phase and must leave the game there, as the checks after
      // the loop show.
      game.nextPhase();
    }
    EXPECT_EQ(game.phase(), 7);
    // Compared exactly, because the last phase must be fully sharp with no remainder left from the
    // division.
    EXPECT_EQ(game.currentBlur(), 0.0);
  }
}

TEST(PixelRevealLogic, PointsByPhaseJoinTheTotalOnlyWhenTheRoundIsLeft) {
  // 800 less 100 for each phase gone by, so a right answer on the sharp picture still earns 100.
  const int points[] = {800, 700, 600, 500, 400, 300, 200, 100};
  for (int phase = 0; phase < 8; ++phase)
    EXPECT_EQ(GamePixelRevealLogic::pointsFor(phase), points[phase]);

  GameRandom random(4);
  GamePixelRevealLogic game(quizPictures(6), PixelRevealVariant::hard, random);
  // Round 1 right in phase 0, round 2 wrong, round 3 right when sharp, rounds 4 and 5 right in
  // phase 2.
  EXPECT_TRUE(game.guess(game.correctFile()));
  // score() already counts the points of the answered round, while totalScore() takes them in only
  // when advance() leaves it.
  EXPECT_EQ(game.score(), 800);
  EXPECT_EQ(game.totalScore(), 0);
  game.nextPhase();  // answered: the phase stands
  EXPECT_EQ(game.phase(), 0);
  EXPECT_EQ(game.pointsNow(), 800);
  EXPECT_FALSE(game.advance());
  EXPECT_EQ(game.totalScore(), 800);
  EXPECT_EQ(game.phase(), 0);
  // Leaving a round clears its outcome as well as its phase, so the new round does not start out
  // marked as right.
  EXPECT_FALSE(game.lastCorrect());

  EXPECT_FALSE(game.guess(quizWrongOption(game.options(), game.correctFile())));
  game.advance();
  EXPECT_EQ(game.totalScore(), 800);

  // More calls than there are phases: the phase stops at 7, and the right answer is worth 100,
  // taking the total from 800 to 900.
  for (int i = 0; i < 12; ++i) game.nextPhase();
  EXPECT_TRUE(game.guess(game.correctFile()));
  game.advance();
  EXPECT_EQ(game.totalScore(), 900);

  // Round indices 3 and 4 are the fourth and fifth rounds. Two steps lead to phase 2, worth 600
  // each time.
  for (int round = 3; round < 5; ++round) {
    game.nextPhase();
    game.nextPhase();
    game.guess(game.correctFile());
    EXPECT_EQ(game.advance(), round == 4);
  }
  // The fifth round's points are in the total of the finished game.
  EXPECT_TRUE(game.isOver());
  EXPECT_EQ(game.round(), 4);
  EXPECT_EQ(game.totalScore(), 900 + 2 * 600);
  // Once the last round is banked the two figures agree at 2100, so its points are not counted
  // twice.
  EXPECT_EQ(game.score(), game.totalScore());
}

TEST(OddOneOutLogic, GridGrowsEveryFourLevelsUpToSix) {
  struct Case {
    OddOneOutVariant variant;
    int level, size;
  };
  // The side starts at 3, or 4 in hard, and grows by one after every four levels up to 6: easy at
  // level 9 has 3 + 8 / 4 = 5, and medium at level 40 is held at 6.
  const Case cases[] = {{OddOneOutVariant::easy, 1, 3},   {OddOneOutVariant::easy, 4, 3},
                        {OddOneOutVariant::medium, 5, 4}, {OddOneOutVariant::easy, 8, 4},
                        {OddOneOutVariant::easy, 9, 5},   {OddOneOutVariant::medium, 12, 5},
                        {OddOneOutVariant::easy, 13, 6},  {OddOneOutVariant::medium, 40, 6},
                        {OddOneOutVariant::hard, 1, 4},   {OddOneOutVariant::hard, 4, 4},
                        {OddOneOutVariant::hard, 5, 5},   {OddOneOutVariant::hard, 8, 5},
                        {OddOneOutVariant::hard, 9, 6},   {OddOneOutVariant::hard, 30, 6}};
  for (const Case& c : cases)
    EXPECT_EQ(GameOddOneOutLogic::gridSizeFor(c.variant, c.level), c.size)
        << int(c.variant) << " " << c.level;
  // Played through: hits move the level and the grid, and the odd cell always lies on it.
  GameRandom random(8);
  GameOddOneOutLogic game(quizPictures(3), OddOneOutVariant::hard, random);
  for (int hit = 0; hit < 10; ++hit) {
    // Checked before each guess, against the grid of the current level, as the number of cells
    // grows along the way.
    ASSERT_TRUE(game.oddIndex() >= 0 && game.oddIndex() < game.totalCells());
    ASSERT_TRUE(game.guess(game.oddIndex()));
  }
  EXPECT_EQ(game.level(), 11);
  EXPECT_EQ(game.gridSize(), 6);
}

TEST(OddOneOutLogic, TheOddCellIsAnotherPictureInEasyAndTheSameTurnedOtherwise) {
  GameRandom random(6);
  // With only two pictures the odd one has to be the other, so a draw that ignored the base
  // picture would soon pick the same one within 30 rounds.
  GameOddOneOutLogic easy({QStringLiteral("a.png"), QStringLiteral("b.png")},
                          OddOneOutVariant::easy, random);
  for (int round = 0; round < 30; ++round) {
    ASSERT_NE(easy.oddFile(), easy.baseFile());
    EXPECT_EQ(easy.oddQuarterTurns(), 0);
    easy.guess(easy.oddIndex());
  }
  // The odd cell shows the base picture turned by a quarter in medium and by a half, two quarters,
  // in hard.
  const std::pair<OddOneOutVariant, int> turned[] = {{OddOneOutVariant::medium, 1},
                                                     {OddOneOutVariant::hard, 2}};
  for (const auto& [variant, turns] : turned) {
    GameOddOneOutLogic game(quizPictures(5), variant, random);
    EXPECT_EQ(game.oddFile(), game.baseFile());
    EXPECT_EQ(game.oddQuarterTurns(), turns);
  }
  // A list that names one picture twice holds no other: the round is still dealt.
  GameOddOneOutLogic twice({QStringLiteral("a.png"), QStringLiteral("a.png")},
                           OddOneOutVariant::easy, random);
  EXPECT_EQ(twice.oddFile(), QStringLiteral("a.png"));
}

TEST(OddOneOutLogic, AMissKeepsTheRoundAndTheThirdEndsTheGame) {
  GameRandom random(12);
  GameOddOneOutLogic game(quizPictures(10), OddOneOutVariant::easy, random);
  // A hit is worth ten times the level it is made on: 10, then 10 + 20 = 30, then 60, then 100.
  const int scores[] = {10, 30, 60, 100};
  for (int score : scores) {
    game.guess(game.oddIndex());
    EXPECT_EQ(game.score(), score);
  }
  EXPECT_EQ(game.level(), 5);
  // Kept before the misses, to show that a miss does not deal the round anew.
  const int odd = game.oddIndex();
  const QString base = game.baseFile(), other = game.oddFile();
  // Any cell but the odd one will do. The grid is never smaller than 3 by 3, so cells 0 and 1 both
  // exist.
  const int miss = odd == 0 ? 1 : 0;
  // The game starts with three lives, so the misses leave 2, 1 and 0.
  for (int lives = 2; lives >= 0; --lives) {
    EXPECT_FALSE(game.guess(miss));
    EXPECT_EQ(game.lives(), lives);
    EXPECT_EQ(game.oddIndex(), odd);
    EXPECT_EQ(game.baseFile(), base);
    EXPECT_EQ(game.oddFile(), other);
  }
  EXPECT_TRUE(game.isGameOver());
  // With no lives left even the odd cell is refused, and neither score nor level moves.
  EXPECT_FALSE(game.guess(odd));
  EXPECT_EQ(game.score(), 100);
  EXPECT_EQ(game.level(), 5);  // hits + 1
}

}  // namespace
