// Picross: clues from a picture, a crossed cell counting as empty, any board matching every clue
// winning, and the score by size alone.

#include "game_logic/arcade/nonogram/nonogram_logic.h"

#include <gtest/gtest.h>

#include "game_logic/arcade/game_random.h"

namespace {

// Only '#' counts as filled and any other character as empty, up to the closing null: "##.#."
// gives true, true, false, true, false.
QList<bool> nonogramLine(const char* cells) {
  QList<bool> out;
  for (const char* c = cells; *c; ++c) out << (*c == '#');
  return out;
}

// A picture from rows of '#' (filled) and '.', padded with empty rows to the variant's size.
NonogramGame nonogramGameOf(NonogramVariant variant, const QList<const char*>& rows) {
  // The side comes from the variant, so a test lists just the rows that hold something.
  const int n = nonogramVariantInfo(variant).size;
  QList<QList<bool>> picture;
  for (int r = 0; r < n; ++r) {
    QList<bool> row = r < rows.size() ? nonogramLine(rows[r]) : QList<bool>();
    // Makes every row exactly n cells long: a short or missing row is filled up with false, and a
    // longer one would be cut.
    row.resize(n, false);
    picture << row;
  }
  return NonogramGame::fromPicture(variant, picture);
}

// Fills only a cell that is still empty. Taps cycle empty, filled, crossed and back to empty, so a
// second call on the same cell would cross it.
void nonogramFill(NonogramGame& game, int row, int col) { game.tapCell(row, col); }

}  // namespace

TEST(NonogramLogicTest, CluesAreTheRunsOfEachLine) {
  struct Case {
    const char* cells;
    QList<int> clue;
  };
  // A line with nothing filled has the clue {0}, not an empty list, so each line carries at least
  // one number.
  const QList<Case> cases = {{"##.#.", {2, 1}},    {"#######", {7}}, {".....", {0}},
                             {"#.#.#", {1, 1, 1}}, {"..###", {3}},   {"#....", {1}}};
  for (const Case& c : cases)
    EXPECT_EQ(NonogramGame::runsOf(nonogramLine(c.cells)), c.clue) << c.cells;

  // Column 0 is filled in rows 0 to 2, one run of 3. Column 1 is filled in row 0 alone, and column
  // 2 nowhere. Row 4 was not given and comes from the padding.
  const NonogramGame game = nonogramGameOf(NonogramVariant::easy, {"##.#.", "#....", "#...."});
  EXPECT_EQ(game.rowClues[0], (QList<int>{2, 1}));
  EXPECT_EQ(game.rowClues[4], QList<int>{0});
  EXPECT_EQ(game.colClues[0], QList<int>{3});
  EXPECT_EQ(game.colClues[1], QList<int>{1});
  EXPECT_EQ(game.colClues[2], QList<int>{0});
}

TEST(NonogramLogicTest, AnEmptyLineIsSatisfiedUntilACellIsFilled) {
  // The picture fills only (0, 0), so row 3 and column 4 have the clue 0 and match a blank board,
  // while row 0 still lacks its run of 1.
  NonogramGame game = nonogramGameOf(NonogramVariant::easy, {"#...."});
  EXPECT_TRUE(game.isRowSatisfied(3));
  EXPECT_TRUE(game.isColSatisfied(4));
  EXPECT_FALSE(game.isRowSatisfied(0));
  nonogramFill(game, 3, 4);
  EXPECT_FALSE(game.isRowSatisfied(3));
  EXPECT_FALSE(game.isColSatisfied(4));
  // Crossed: counted as empty again.
  game.tapCell(3, 4);
  EXPECT_EQ(game.cells[3][4], NonogramCell::crossed);
  EXPECT_TRUE(game.isRowSatisfied(3));
  game.tapCell(3, 4);
  EXPECT_EQ(game.cells[3][4], NonogramCell::empty);
}

TEST(NonogramLogicTest, CrossingTheLastSurplusCellWins) {
  NonogramGame game = nonogramGameOf(NonogramVariant::easy, {"##.#."});
  nonogramFill(game, 0, 0);
  nonogramFill(game, 0, 1);
  nonogramFill(game, 0, 3);
  // The surplus cell joins the runs 2 and 1 into a single run of 4, and also breaks column 2,
  // whose clue is 0.
  nonogramFill(game, 0, 2);
  EXPECT_FALSE(game.isSolved());
  game.tapCell(0, 2);  // filled → crossed
  EXPECT_TRUE(game.isRowSatisfied(0));
  EXPECT_TRUE(game.isSolved());
}

TEST(NonogramLogicTest, AnyBoardMatchingEveryClueWins) {
  // Two filled cells on a diagonal: the other diagonal has the same clues.
  NonogramGame game = nonogramGameOf(NonogramVariant::medium, {"#......", ".#....."});
  // Rows 0 and 1 and columns 0 and 1 each have the clue 1, which (0, 1) with (1, 0) meets as well
  // as the dealt (0, 0) with (1, 1).
  nonogramFill(game, 0, 1);
  nonogramFill(game, 1, 0);
  EXPECT_TRUE(game.isSolved());
  // A solved board still takes taps, and being solved is judged on the cells as they stand: this
  // one breaks the 0 clues of row 6 and column 6.
  nonogramFill(game, 6, 6);
  EXPECT_FALSE(game.isSolved());
}

TEST(NonogramLogicTest, ScoreDependsOnTheSizeAlone) {
  struct Case {
    NonogramVariant variant;
    const char* id;
    int size;
    qint64 score;
  };
  for (const Case& c : {Case{NonogramVariant::easy, "easy", 5, 500},
                        Case{NonogramVariant::medium, "medium", 7, 1000},
                        Case{NonogramVariant::hard, "hard", 10, 2000}}) {
    EXPECT_EQ(nonogramVariantFromId(QString::fromLatin1(c.id)), c.variant);
    GameRandom random(11);
    const NonogramGame game = NonogramGame::create(c.variant, random);
    EXPECT_EQ(game.size, c.size);
    EXPECT_EQ(game.rowClues.size(), c.size);
    EXPECT_EQ(game.colClues.size(), c.size);
    // Read on a board nobody has tapped, so neither progress nor time can have a part in the
    // score.
    EXPECT_EQ(game.score(), c.score);
  }
  // An id that is not known falls back to easy instead of failing.
  EXPECT_EQ(nonogramVariantFromId(QStringLiteral("unknown")), NonogramVariant::easy);
}

TEST(NonogramLogicTest, ADealtPictureIsOneOfItsSolutions) {
  // The generator draws one bit per cell, row by row: the same draws give the hidden picture.
  for (const std::uint64_t seed : {1ull, 2ull, 99ull}) {
    GameRandom random(seed);
    NonogramGame game = NonogramGame::create(NonogramVariant::hard, random);
    // A second generator with the same seed repeats the draws. It has to be asked in the order
    // create() uses, rows outside and columns inside, since one draw more or less would shift all
    // later cells.
    GameRandom again(seed);
    int filled = 0;
    for (int r = 0; r < 10; ++r) {
      for (int c = 0; c < 10; ++c) {
        if (again.nextBool()) {
          game.tapCell(r, c);
          ++filled;
        }
      }
    }
    // Of 100 cells about half should be filled. The wide bounds catch a nearly blank or nearly
    // full deal, on which the solved check would say little.
    EXPECT_GT(filled, 20);
    EXPECT_LT(filled, 80);
    EXPECT_TRUE(game.isSolved()) << seed;
  }
}
