// Picture bingo's rules: the card and the decoys dealt from the pictures, the draw and its
// countdown, missed card pictures queued again and decoys dropped, the winning lines by variant,
// a deck that never runs dry before the win, and the score.

#include <gtest/gtest.h>

#include <QSet>

#include "game_logic/arcade/bingo/bingo_logic.h"
#include "game_logic/arcade/game_random.h"

namespace {

QStringList bingoPictures(int count) {
  QStringList files;
  for (int i = 0; i < count; ++i) files << QStringLiteral("b%1.png").arg(i);
  return files;
}

QStringList bingoCells(int n) {
  QStringList card;
  for (int i = 0; i < n * n; ++i) card << QStringLiteral("c%1").arg(i);
  return card;
}

// Marks `cellsToMark` in order on a card c0, c1, … whose deck draws them in that order.
GameBingoLogic bingoMarking(BingoVariant variant, const QList<int>& cellsToMark) {
  const int n = arcade_variants::infoOf(variant).gridSize;
  QStringList deck;
  for (int cell : cellsToMark) deck << QStringLiteral("c%1").arg(cell);
  GameBingoLogic game(variant, bingoCells(n), deck);
  for (int cell : cellsToMark) EXPECT_TRUE(game.tapCell(cell)) << cell;
  return game;
}

TEST(BingoLogic, TheDeckHoldsTheCardAndUpToHalfAsManyDecoys) {
  struct Case {
    BingoVariant variant;
    int files, decoys;
  };
  const Case cases[] = {{BingoVariant::medium, 16, 0}, {BingoVariant::medium, 20, 4},
                        {BingoVariant::hard, 24, 8},   {BingoVariant::hard, 40, 8},
                        {BingoVariant::easy, 16, 4},   {BingoVariant::easy, 30, 4}};
  for (const Case& c : cases) {
    GameRandom random(c.files);
    const GameBingoLogic game = GameBingoLogic::create(c.variant, bingoPictures(c.files), random);
    const int n = game.gridSize();
    ASSERT_EQ(game.card().size(), n * n);
    EXPECT_EQ(QSet<QString>(game.card().begin(), game.card().end()).size(), n * n);
    QStringList all = game.deck();
    all << *game.currentDraw();
    EXPECT_EQ(all.size(), n * n + c.decoys) << c.files;
    for (const QString& card : game.card()) EXPECT_TRUE(all.contains(card));
    EXPECT_TRUE(game.marked().isEmpty());
  }
}

TEST(BingoLogic, EachDrawLastsItsTimeAndARightTapDrawsAtOnceWithAFullCountdown) {
  for (BingoVariant variant : {BingoVariant::easy, BingoVariant::medium, BingoVariant::hard}) {
    const int seconds = arcade_variants::infoOf(variant).drawSeconds;
    const int n = arcade_variants::infoOf(variant).gridSize;
    GameBingoLogic game(variant, bingoCells(n), {"c0", "c1", "c2", "c3"});
    EXPECT_EQ(game.drawCountdown(), seconds);
    for (int i = 1; i < seconds; ++i) {
      EXPECT_FALSE(game.tickDraw());
      EXPECT_EQ(game.drawCountdown(), seconds - i);
      EXPECT_EQ(*game.currentDraw(), QStringLiteral("c0"));
    }
    EXPECT_TRUE(game.tickDraw());
    EXPECT_EQ(*game.currentDraw(), QStringLiteral("c1"));
    EXPECT_EQ(game.drawCountdown(), seconds);

    // A wrong tap is an error and leaves the draw and its countdown.
    game.tickDraw();
    EXPECT_FALSE(game.tapCell(2));
    EXPECT_EQ(game.errors(), 1);
    EXPECT_EQ(*game.currentDraw(), QStringLiteral("c1"));
    EXPECT_EQ(game.drawCountdown(), seconds - 1);
    // A right one marks, draws the next and gives it its full time.
    EXPECT_TRUE(game.tapCell(1));
    EXPECT_EQ(*game.currentDraw(), QStringLiteral("c2"));
    EXPECT_EQ(game.drawCountdown(), seconds);
    // A marked cell is no error.
    EXPECT_FALSE(game.tapCell(1));
    EXPECT_EQ(game.errors(), 1);
  }
}

TEST(BingoLogic, AMissedCardPictureGoesToTheDecksEndAndADecoyIsDropped) {
  GameBingoLogic game(BingoVariant::easy, bingoCells(3), {"c0", "decoy", "c1", "c2"});
  game.advanceDraw();  // c0 missed
  EXPECT_EQ(game.deck(), (QStringList{"c1", "c2", "c0"}));
  EXPECT_EQ(*game.currentDraw(), QStringLiteral("decoy"));
  for (int cell = 0; cell < 9; ++cell) EXPECT_FALSE(game.tapCell(cell));
  EXPECT_EQ(game.errors(), 9);
  game.advanceDraw();  // the decoy is gone
  EXPECT_EQ(*game.currentDraw(), QStringLiteral("c1"));
  EXPECT_EQ(game.deck(), (QStringList{"c2", "c0"}));
}

TEST(BingoLogic, LinesWinEasyAndMediumAndOnlyTheFullCardWinsHard) {
  struct Case {
    BingoVariant variant;
    QList<int> cells;
    bool won;
  };
  const Case cases[] = {
      {BingoVariant::easy, {3, 4, 5}, true},          // a row
      {BingoVariant::easy, {2, 5, 8}, true},          // a column
      {BingoVariant::easy, {0, 4, 8}, true},          // the diagonal from the top left
      {BingoVariant::easy, {2, 4, 6}, true},          // from the top right
      {BingoVariant::easy, {0, 1, 3, 5, 7}, false},   // no line
      {BingoVariant::medium, {1, 5, 9, 13}, true},    // a column
      {BingoVariant::medium, {3, 6, 9, 12}, true},    // from the top right
      {BingoVariant::medium, {0, 5, 10, 14}, false},  // a diagonal short of one
      {BingoVariant::hard, {0, 1, 2, 3, 4, 8, 12, 5, 10, 15}, false},
  };
  for (const Case& c : cases) {
    const GameBingoLogic game = bingoMarking(c.variant, c.cells);
    EXPECT_EQ(game.isWon(), c.won) << int(c.variant) << " " << c.cells.size();
  }
  QList<int> all;
  for (int cell = 0; cell < 16; ++cell) all << cell;
  GameBingoLogic hard = bingoMarking(BingoVariant::hard, all);
  EXPECT_TRUE(hard.isWon());
  // Once won, nothing moves.
  EXPECT_FALSE(hard.tapCell(0));
  EXPECT_FALSE(hard.tickDraw());
}

TEST(BingoLogic, AThousandGamesOfRandomTapsAndTimeOutsNeverDrawFromAnEmptyDeck) {
  GameRandom player(99);
  for (std::uint64_t seed = 1; seed <= 1000; ++seed) {
    GameRandom random(seed);
    const auto variant = BingoVariant(seed % 3);
    GameBingoLogic game =
        GameBingoLogic::create(variant, bingoPictures(16 + int(seed % 12)), random);
    const int cellsCount = game.gridSize() * game.gridSize();
    int steps = 0;
    while (!game.isWon() && steps < 100000) {
      ASSERT_TRUE(game.currentDraw().has_value()) << seed;
      const int move = player.nextInt(3);
      if (move == 0) {
        game.tickDraw();
      } else if (move == 1) {
        game.tapCell(player.nextInt(cellsCount));
      } else {
        const qsizetype cell = game.card().indexOf(*game.currentDraw());
        if (cell >= 0 && player.nextBool())
          game.tapCell(int(cell));
        else
          game.advanceDraw();
      }
      ++steps;
    }
    EXPECT_TRUE(game.isWon()) << seed;
  }
}

TEST(BingoLogic, TheScoreFallsWithErrorsAndTime) {
  GameBingoLogic game(BingoVariant::easy, bingoCells(3), {"decoy"});
  for (int i = 0; i < 3; ++i) game.tapCell(i);
  EXPECT_EQ(game.score(95), 720);
  EXPECT_EQ(game.score(0), 910);
  EXPECT_EQ(game.score(600), 0);
}

}  // namespace
