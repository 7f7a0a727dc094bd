// Match-3's rules on boards laid out by hand: which shapes leave which specials where, what two
// specials swapped together clear, the points of a wave, the end of each variant and the shuffle,
// the hint, new boards, and the saved text read back with damaged texts refused.
//
// The boards are a background of kinds 0..4 that never lines up ((2·row + column) mod 5), with the
// tiles of a test written over it; kind 5 appears only where a test puts it.

#include "game_logic/arcade/match3/game_match3_logic.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <memory>

#include "game_logic/arcade/game_random.h"

namespace {

using M3 = GameMatch3Logic;

// Cells are numbered row by row, so (3, 2) is 3·8 + 2 = 26. Nothing here checks the range: column
// 8 of one row would silently name column 0 of the next.
int cellAt(int row, int column) { return row * 8 + column; }

// A step to the right adds 1 and a step down adds 2, both modulo 5, so two cells that share an
// edge always hold different kinds. That rules out every run of three and every square. Cell 9 is
// row 1, column 1, which gives (2 + 1) mod 5 = 3.
int background(int cell) { return (2 * (cell / 8) + cell % 8) % 5; }

// Eight rows of eight tokens: "." the background, a kind digit, and after it "h" (row clearer),
// "v" (column clearer), "b" (bomb) or "*" (colour bomb).
QList<int> boardOf(const QStringList& rows) {
  QList<int> board;
  for (int row = 0; row < 8; ++row) {
    // value() yields an empty string past the end of the list, so a test writes just the rows it
    // cares about and the rest become background. Missing tokens at the end of a row are filled
    // the same way.
    const QStringList tokens = rows.value(row).split(u' ', Qt::SkipEmptyParts);
    for (int column = 0; column < 8; ++column) {
      const QString token = tokens.value(column, QStringLiteral("."));
      if (token == u".") {
        board << background(cellAt(row, column));
        continue;
      }
      int special = 0;
      // The position in this string is the special's number: h is 1, v is 2, b is 3 and * is 4,
      // while the blank in front keeps 0 for plain tiles. A letter not in the string would give -1
      // and so a negative tile value.
      if (token.size() > 1) special = QStringLiteral(" hvb*").indexOf(token[1]);
      // A tile is special · 8 + kind, so "5h" becomes 13, "0v" becomes 16 and "4*" becomes 36. The
      // expected values in the tests are spelled with the same sum.
      board << special * 8 + token[0].digitValue();
    }
  }
  return board;
}

// The given draws first (each taken modulo the bound), then a seeded generator.
Match3Draw scripted(QList<int> values) {
  // The lambda holds the queue and the generator through shared pointers, so copies of it go on
  // drawing from one common sequence instead of each starting again.
  auto queue = std::make_shared<QList<int>>(std::move(values));
  auto rest = std::make_shared<GameRandom>(std::uint64_t(99));
  return [queue, rest](int bound) {
    // The modulo keeps a scripted value inside the bound the game asks for. Once the queue is
    // empty, the generator with its fixed seed takes over, so waves after the scripted ones still
    // repeat from run to run.
    if (!queue->isEmpty()) return queue->takeFirst() % bound;
    return rest->nextInt(bound);
  };
}

// Draws matter just for tiles that come in after a removal and for shuffles, because the starting
// board is given in full. A test that leaves them out gets the seeded sequence from its first
// draw.
M3 game(const QStringList& rows, Match3Variant variant = Match3Variant::moves,
        QList<int> draws = {}) {
  return M3(boardOf(rows), QStringLiteral("camp"), variant, scripted(std::move(draws)));
}

// Sets make the comparison with the expected cells independent of the order in which the game
// lists them; a test that cares about the order checks it separately.
QSet<int> setOf(const QList<int>& cells) { return {cells.begin(), cells.end()}; }

QSet<int> rowsOf(std::initializer_list<int> rows) {
  QSet<int> cells;
  for (int row : rows)
    for (int column = 0; column < 8; ++column) cells.insert(cellAt(row, column));
  return cells;
}

QSet<int> columnsOf(std::initializer_list<int> columns) {
  QSet<int> cells;
  for (int column : columns)
    for (int row = 0; row < 8; ++row) cells.insert(cellAt(row, column));
  return cells;
}

// An independent look for three in a line or a 2×2 square of one plain-or-line-or-bomb kind.
bool linesUp(const QList<int>& board) {
  const auto kind = [&](int row, int column) {
    // A colour bomb carries a kind in its value but must not line up with that kind. Each one gets
    // a negative number of its own, -1 for cell 0 down to -64 for cell 63, which equals neither a
    // real kind nor another colour bomb.
    const int value = board[cellAt(row, column)];
    return M3::specialOf(value) == M3::colorBomb ? -1 - cellAt(row, column) : M3::kindOf(value);
  };
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      const int k = kind(row, column);
      // The limits stand first in each condition so that kind() is never called for a cell past
      // the edge: a run of three may start at column 5 at the latest, a square at row 6 and column
      // 6. Starting from the top-left cell of each shape is enough to find them all.
      if (column <= 5 && kind(row, column + 1) == k && kind(row, column + 2) == k) return true;
      if (row <= 5 && kind(row + 1, column) == k && kind(row + 2, column) == k) return true;
      if (row <= 6 && column <= 6 && kind(row, column + 1) == k && kind(row + 1, column) == k &&
          kind(row + 1, column + 1) == k)
        return true;
    }
  }
  return false;
}

// Games made by M3::create get no scripted draws, so the seed set here is what makes them
// repeatable. It is taken back after every test, as it would otherwise carry over into whichever
// test runs next.
class Match3LogicTest : public ::testing::Test {
 protected:
  void SetUp() override { GameRandom::fixSeed(11); }
  void TearDown() override { GameRandom::fixSeed(std::nullopt); }
};

// The other tests lean on this: if the plain background already held a match, the first wave of a
// swap would clear more than the shape written over it.
TEST_F(Match3LogicTest, TheBackgroundOfTheseTestsLinesNothingUp) {
  EXPECT_FALSE(linesUp(boardOf({})));
}

TEST_F(Match3LogicTest, SwapsThatAreNotMovesChangeNothing) {
  struct Case {
    const char* name;
    int a;
    int b;
  };
  // Cell 23 ends row 2 and cell 24 starts row 3, so their numbers differ by one although the tiles
  // do not touch. A neighbour check that compared numbers alone would let that swap through.
  const Case cases[] = {
      {"two plain tiles that line nothing up", cellAt(0, 0), cellAt(0, 1)},
      {"cells two apart", cellAt(3, 2), cellAt(3, 4)},
      {"diagonal neighbours", cellAt(3, 3), cellAt(4, 4)},
      {"the end of one row and the start of the next", cellAt(2, 7), cellAt(3, 0)},
      {"a cell off the board", cellAt(7, 7), 64},
      {"a negative cell", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    M3 g = game({});
    // The board is copied before the swap because a refused swap has to put both tiles back, and
    // it must cost neither a move nor points.
    const QList<int> before = g.board;
    const Match3SwapResult result = g.trySwap(c.a, c.b);
    EXPECT_FALSE(result.accepted);
    EXPECT_TRUE(result.steps.isEmpty());
    EXPECT_EQ(g.board, before);
    EXPECT_EQ(g.movesUsed, 0);
    EXPECT_EQ(g.score, 0);
  }
}

// The first wave of a swap: the shape, the cells it empties, its points and the special it leaves.
TEST_F(Match3LogicTest, ShapesOfTheFirstWaveLeaveTheirSpecialOnTheSwappedCell) {
  struct Case {
    const char* name;
    QStringList rows;
    int a;
    int b;
    QSet<int> removed;
    int points;
    int matches;
    int specialCell;  // where the special stands on the board after the wave's fall
    int specialValue;
  };
  // The points count 10 for each cell of a run, including the cell that stays as the special: four
  // in a row give 40 although three cells are emptied. In the L the corner belongs to both runs,
  // so it gives 30 + 30 = 60 and two matches from five tiles. The special keeps the kind of its
  // run, so a row clearer made of 5s is 8 + 5 = 13.
  const Case cases[] = {
      {"a row of four completed from below",
       {"", "", "", "5 5 . 5", ". . 5"},
       cellAt(4, 2),
       cellAt(3, 2),
       {cellAt(3, 0), cellAt(3, 1), cellAt(3, 3)},
       40,
       1,
       cellAt(3, 2),
       1 * 8 + 5},
      {"a column of four completed from the side",
       {"", "", ". . . 5", ". . . 5", ". . 5", ". . . 5"},
       cellAt(4, 2),
       cellAt(4, 3),
       {cellAt(2, 3), cellAt(3, 3), cellAt(5, 3)},
       40,
       1,
       cellAt(5, 3),  // made on the swapped cell, then fell one row
       2 * 8 + 5},
      {"an L of three and three swapped into its corner",
       {"", "", "", ". . 5", ". . 5", ". . . 5 5", ". . 5"},
       cellAt(6, 2),
       cellAt(5, 2),
       {cellAt(3, 2), cellAt(4, 2), cellAt(5, 3), cellAt(5, 4)},
       60,
       2,
       cellAt(5, 2),
       3 * 8 + 5},
      {"a square of four",
       {"", "", "", ". . . 5 5", ". . . 5 . 5"},
       cellAt(4, 5),
       cellAt(4, 4),
       {cellAt(3, 3), cellAt(3, 4), cellAt(4, 3)},
       40,
       1,
       cellAt(4, 4),
       3 * 8 + 5},
      {"five in a row",
       {"", "", "", "", "", "", ". 5 5 . 5 5", ". . . 5"},
       cellAt(7, 3),
       cellAt(6, 3),
       {cellAt(6, 1), cellAt(6, 2), cellAt(6, 4), cellAt(6, 5)},
       50,
       1,
       cellAt(6, 3),
       4 * 8 + 5},
      {"three in a row leave nothing",
       {"", "", "", "5 5 . .", ". . 5"},
       cellAt(4, 2),
       cellAt(3, 2),
       {cellAt(3, 0), cellAt(3, 1), cellAt(3, 2)},
       30,
       1,
       -1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    M3 g = game(c.rows);
    // A match already on the board would be cleared together with the swap's own and spoil the
    // expected cells, so a badly laid out case stops here.
    ASSERT_FALSE(linesUp(g.board));
    const Match3SwapResult result = g.trySwap(c.a, c.b);
    ASSERT_TRUE(result.accepted);
    ASSERT_FALSE(result.steps.isEmpty());
    const Match3Step& first = result.steps.first();
    EXPECT_EQ(setOf(first.removed), c.removed);
    EXPECT_TRUE(std::is_sorted(first.removed.begin(), first.removed.end()));
    EXPECT_EQ(first.points, c.points);
    // The total covers the whole swap, and tiles that come in may match again in later waves, so
    // the first wave gives just a lower limit. The points can be compared exactly because they are
    // read from the first step alone.
    EXPECT_GE(g.matchesTotal, c.matches);
    EXPECT_EQ(g.movesUsed, 1);
    QList<int> specials;
    // The step's board is the one after the fall and the refill of this wave. Collecting all
    // specials on it shows both that the expected one is there and that the wave made no second
    // one.
    for (int cell = 0; cell < 64; ++cell)
      if (M3::specialOf(first.board[cell]) != 0) specials << cell;
    if (c.specialCell < 0) {
      EXPECT_TRUE(specials.isEmpty());
    } else {
      EXPECT_EQ(specials, QList<int>{c.specialCell});
      EXPECT_EQ(first.board[c.specialCell], c.specialValue);
    }
    // -1 marks an empty cell, so finding none means that the refill has closed every gap.
    EXPECT_FALSE(first.board.contains(-1));
  }
}

TEST_F(Match3LogicTest, ShapesOfALaterWaveLeaveTheirSpecialOnTheSharedOrMiddleCellAtDoublePoints) {
  // The swap clears three 4s in row 0; the three tiles that come in are 5s and close an L with the
  // two 5s under the left one.
  M3 g = game({". . . 4 4 . . .", ". . . 5 . 4", ". . . 5"}, Match3Variant::moves, {5, 5, 5});
  ASSERT_FALSE(linesUp(g.board));
  const Match3SwapResult result = g.trySwap(cellAt(1, 5), cellAt(0, 5));
  ASSERT_TRUE(result.accepted);
  ASSERT_GE(result.steps.size(), 2);
  EXPECT_EQ(setOf(result.steps[0].removed), (QSet<int>{3, 4, 5}));
  EXPECT_EQ(result.steps[0].points, 30);
  const Match3Step& second = result.steps[1];
  EXPECT_EQ(setOf(second.removed), (QSet<int>{4, 5, cellAt(1, 3), cellAt(2, 3)}));
  // The L is worth 60 as in a first wave, and the second wave doubles it to 120.
  EXPECT_EQ(second.points, 2 * 60);
  // The bomb was made on the shared corner (row 0) and fell two rows with the column.
  EXPECT_EQ(second.board[cellAt(2, 3)], 3 * 8 + 5);
  // drops is indexed by the cell where a tile lands and holds the number of rows it fell. Here (1,
  // 3) and (2, 3) were emptied under the bomb, hence 2.
  EXPECT_EQ(second.drops[cellAt(2, 3)], 2);
  EXPECT_GE(g.matchesTotal, 3);
  EXPECT_GE(g.maxCombo, 2);

  // Five that come together in a later wave leave their colour bomb on the middle cell.
  M3 five = game({"4 4 . 5 5"}, Match3Variant::moves, {5, 5, 5});
  ASSERT_FALSE(linesUp(five.board));
  const Match3SwapResult fiveResult = five.trySwap(cellAt(1, 2), cellAt(0, 2));
  ASSERT_GE(fiveResult.steps.size(), 2);
  EXPECT_EQ(setOf(fiveResult.steps[1].removed), (QSet<int>{0, 1, 3, 4}));
  EXPECT_EQ(fiveResult.steps[1].points, 2 * 50);
  EXPECT_EQ(fiveResult.steps[1].board[2], 4 * 8 + 5);
}

TEST_F(Match3LogicTest, SpecialsReachedByARemovalFireInTurnForFivePointsACell) {
  // Three 5s, the middle one a row clearer; its row holds a column clearer.
  M3 g = game({"", "", "", "5 5h . . . . 2v .", ". . 5"});
  const Match3SwapResult result = g.trySwap(cellAt(4, 2), cellAt(3, 2));
  ASSERT_TRUE(result.accepted);
  const Match3Step& first = result.steps.first();
  // The match takes (3, 0) to (3, 2). The row clearer at (3, 1) adds the five other cells of row
  // 3, among them the column clearer at (3, 6), which adds seven more of column 6. That makes 3 +
  // 5 + 7 = 15 cells, each listed once although the row and the column cross.
  EXPECT_EQ(setOf(first.removed), rowsOf({3}) | columnsOf({6}));
  // 3 matched cells, 12 cells added by the two specials.
  EXPECT_EQ(first.points, 30 + 5 * 12);
  EXPECT_GE(g.specialsTriggered, 2);
}

TEST_F(Match3LogicTest, TwoSpecialsSwappedTogetherCombine) {
  struct Case {
    const char* name;
    QStringList rows;
    int a;
    int b;
    QSet<int> removed;
    int points;
    int specials;
  };
  // Both cells lie in row 3, away from the edges, so three rows, three columns and the five by
  // five block all fit on the board uncut.
  const int left = cellAt(3, 3);
  const int right = cellAt(3, 4);
  // Pairs without a single colour bomb score 10 a cell: 15 cells of the cross give 150, 24 cells
  // of three lines give 240. With one colour bomb, 10 each go to the bomb and the three 5s, and 5
  // to every other cell: 40 + 5·20 = 140 for the rows. The column clearer works from column 4,
  // where it stood before the swap, so the bomb's cell (3, 3) lies outside the three columns and
  // makes 21 others instead of 20.
  const Case cases[] = {
      {"a row clearer and a column clearer make a cross",
       {"", "", "", ". . . 4h 0v"},
       left,
       right,
       rowsOf({3}) | columnsOf({4}),
       150,
       4},
      {"two row clearers clear three rows",
       {"", "", "", ". . . 4h 0h"},
       left,
       right,
       rowsOf({2, 3, 4}),
       240,
       4},
      {"a bomb and a row clearer clear three rows",
       {"", "", "", ". . . 4b 0h"},
       left,
       right,
       rowsOf({2, 3, 4}),
       240,
       4},
      {"two column clearers clear three columns round the right one",
       {"", "", "", ". . . 4v 0v"},
       left,
       right,
       columnsOf({3, 4, 5}),
       240,
       4},
      {"two bombs clear five by five",
       {"", "", "", ". . . 4b 0b"},
       left,
       right,
       [] {
         // The block spans rows 1 to 5 and columns 1 to 5, so its centre is (3, 3), the left of
         // the two bombs. The two column clearers above are centred on the right tile instead. Its
         // 25 cells at 10 points make 250.
         QSet<int> block;
         for (int row = 1; row <= 5; ++row)
           for (int column = 1; column <= 5; ++column) block.insert(cellAt(row, column));
         return block;
       }(),
       250,
       4},
      {"a colour bomb makes every tile of the row clearer's kind a row clearer",
       {"5", "", "", ". . . 4* 5h", "", "", ". . . . . . 5"},
       left,
       right,
       rowsOf({0, 3, 6}),
       40 + 5 * 20,
       5},
      {"the same with the colour bomb as the second tile",
       {"5", "", "", ". . . 4* 5h", "", "", ". . . . . . 5"},
       right,
       left,
       rowsOf({0, 3, 6}),
       40 + 5 * 20,
       5},
      {"a colour bomb makes every tile of the column clearer's kind a column clearer",
       {"5", "", "", ". . . 4* 5v", "", "", ". . . . . . 5"},
       left,
       right,
       columnsOf({0, 4, 6}) | QSet<int>{left},
       40 + 5 * 21,
       5},
      {"two colour bombs clear the whole board",
       {"", "", "", ". . . 4* 0*"},
       left,
       right,
       rowsOf({0, 1, 2, 3, 4, 5, 6, 7}),
       640,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    M3 g = game(c.rows);
    const Match3SwapResult result = g.trySwap(c.a, c.b);
    ASSERT_TRUE(result.accepted);
    ASSERT_FALSE(result.steps.isEmpty());
    EXPECT_EQ(setOf(result.steps[0].removed), c.removed);
    EXPECT_EQ(result.steps[0].points, c.points);
    EXPECT_EQ(g.movesUsed, 1);
    // Later waves may fire specials that came in, never fewer.
    EXPECT_GE(g.specialsTriggered, c.specials);
    // With a single wave there is nothing later that could have fired, so the count has to match
    // exactly.
    if (result.steps.size() == 1) {
      EXPECT_EQ(g.specialsTriggered, c.specials);
    }
  }
}

TEST_F(Match3LogicTest, AColourBombWithAPlainTileTakesThatKindAndItsSpecials) {
  // The plain partner is a 0; one of the 0s on the board is a row clearer.
  M3 g = game({"", "", "", ". . . 4* .", "", "", ". . . 0h"});
  const QList<int> before = g.board;
  // The zeros are counted on the board before the swap, and by kind, so the row clearer of kind 0
  // is included. The colour bomb is written as kind 4 and therefore is not, which is why it is
  // added as the extra 1 further down.
  const int zeros = int(std::count_if(before.begin(), before.end(),
                                      [](int value) { return M3::kindOf(value) == 0; }));
  const Match3SwapResult result = g.trySwap(cellAt(3, 3), cellAt(3, 4));
  ASSERT_TRUE(result.accepted);
  const Match3Step& first = result.steps.first();
  EXPECT_TRUE(first.removed.contains(cellAt(3, 3)));
  EXPECT_TRUE(rowsOf({6}).subtract(setOf(first.removed)).isEmpty());
  for (int cell = 0; cell < 64; ++cell)
    if (M3::kindOf(before[cell]) == 0) {
      EXPECT_TRUE(first.removed.contains(cell)) << cell;
    }
  // The bomb and the 0s at 10 each, the rest of row 6 at 5 each.
  const int matched = 1 + zeros;
  const int added = int(first.removed.size()) - matched;
  // Row 6 of the background has its one 0 in column 3, just where the row clearer stands, so the
  // clearer adds the seven other cells of that row. With the 13 zeros of this board the wave is
  // worth 10·14 + 5·7 = 175.
  EXPECT_EQ(added, 7);
  EXPECT_EQ(first.points, 10 * matched + 5 * added);
}

TEST_F(Match3LogicTest, EachVariantEndsItsOwnWay) {
  // One move, after which the board is the no-move pattern (column + 2·row) mod 6 again: the three
  // tiles that come in are the ones it needs.
  const QStringList noMoveAfterTheSwap = [] {
    QStringList rows;
    for (int row = 0; row < 8; ++row) {
      QStringList tokens;
      for (int column = 0; column < 8; ++column) tokens << QString::number((column + 2 * row) % 6);
      rows << tokens.join(u' ');
    }
    // The swap exchanges the 4 at (0, 2) with the 1 at (1, 2). Row 0 then begins 1 1 1 and is
    // cleared there, while row 1 is back in the pattern with 2 3 4 5. The scripted draws 0, 1, 2
    // have to land in columns 0, 1, 2 in that order to restore row 0 as well.
    rows[0] = QStringLiteral("1 1 4 3 4 5 0 1");
    rows[1] = QStringLiteral("2 3 1 5 0 1 2 3");
    return rows;
  }();
  struct Case {
    Match3Variant variant;
    bool over;
    bool shuffled;
  };
  const Case cases[] = {
      {Match3Variant::moves, false, true},
      {Match3Variant::timed, false, true},
      {Match3Variant::endless, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(match3VariantId(c.variant).toStdString());
    M3 g = game(noMoveAfterTheSwap, c.variant, {0, 1, 2});
    ASSERT_FALSE(linesUp(g.board));
    const Match3SwapResult result = g.trySwap(cellAt(1, 2), cellAt(0, 2));
    ASSERT_TRUE(result.accepted);
    // Exactly one wave is needed: a second one would move the board off the pattern, and the
    // checks for a dead end below would no longer mean anything.
    ASSERT_EQ(result.steps.size(), 1);
    // The game's own board may already be shuffled at this point, so a fresh game is built from
    // the board of the last wave to show that it had no move left.
    EXPECT_FALSE(M3(result.steps[0].board, {}, c.variant).hasValidMove());
    EXPECT_EQ(result.shuffled, c.shuffled);
    EXPECT_EQ(g.isGameOver, c.over);
    if (c.shuffled) {
      EXPECT_TRUE(g.hasValidMove());
      EXPECT_FALSE(linesUp(g.board));
      // The same tiles, rearranged.
      QList<int> before = result.steps[0].board;
      QList<int> after = g.board;
      std::sort(before.begin(), before.end());
      std::sort(after.begin(), after.end());
      EXPECT_EQ(before, after);
    }
  }

  // The 25th move ends a game of moves, whatever it set off; later swaps are refused.
  const QStringList twoMoves = {"", "", "", "5 5 . 5", ". . 5", "", "", ". . . . . . . 4*"};
  for (Match3Variant variant :
       {Match3Variant::moves, Match3Variant::timed, Match3Variant::endless}) {
    SCOPED_TRACE(match3VariantId(variant).toStdString());
    M3 g = game(twoMoves, variant);
    // The counter is set by hand to one below the limit, so a single swap reaches 25 without
    // playing 24 real moves.
    g.movesUsed = 24;
    ASSERT_TRUE(g.trySwap(cellAt(4, 2), cellAt(3, 2)).accepted);
    EXPECT_EQ(g.movesUsed, 25);
    const bool movesGame = variant == Match3Variant::moves;
    EXPECT_EQ(g.isGameOver, movesGame);
    // A colour bomb can be swapped with any neighbour, so the swap of 63 and 62 can be refused
    // just because the game is over. It also counts as a move on the board, which keeps the
    // endless game from ending early. The assertion makes sure that later waves have left it in
    // its corner.
    ASSERT_EQ(M3::specialOf(g.board[63]), M3::colorBomb);
    EXPECT_EQ(g.trySwap(63, 62).accepted, !movesGame);
  }

  // The screen ends a timed game when its time is up.
  M3 timed = game(twoMoves, Match3Variant::timed);
  // The loop above shows the same swap accepted on the same board, so the refusal here comes from
  // endGame alone.
  timed.endGame();
  EXPECT_FALSE(timed.trySwap(cellAt(4, 2), cellAt(3, 2)).accepted);
}

TEST_F(Match3LogicTest, AShuffleThatNeverSettlesGivesUpAfterAHundredTriesForANewBoard) {
  int shuffles = 0;
  auto random = std::make_shared<GameRandom>(std::uint64_t(5));
  Match3Draw counting = [&shuffles, random](int bound) {
    if (bound == 64) ++shuffles;  // the first exchange of each shuffle of the 64 tiles
    return random->nextInt(bound);
  };
  // Sixty-four equal tiles line up in whatever order they are put, so no shuffle can succeed and
  // the limit on tries is reached for certain. The new board that follows must come from fresh
  // draws, as these tiles could never make a still one.
  M3 g(QList<int>(64, 2), QStringLiteral("camp"), Match3Variant::moves, counting);
  g.shuffle();
  EXPECT_EQ(shuffles, 100);
  EXPECT_FALSE(linesUp(g.board));
  EXPECT_TRUE(g.hasValidMove());
  for (int value : g.board) EXPECT_EQ(M3::specialOf(value), 0);

  // A shuffle keeps the specials with their tiles.
  QList<int> mixed = boardOf({"", "", "", ". . . 4h 0v"});
  // This board can settle, so the shuffle must not fall back on a new board; that would replace
  // the tiles, and the comparison of the sorted lists would fail.
  M3 h(mixed, QStringLiteral("camp"), Match3Variant::moves, scripted({}));
  h.shuffle();
  QList<int> before = mixed;
  QList<int> after = h.board;
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
}

TEST_F(Match3LogicTest, TheHintLooksForAColourBombThenTwoSpecialsThenAnyMove) {
  struct Case {
    const char* name;
    QStringList rows;
    std::optional<std::pair<int, int>> hint;
  };
  // The background has a move only where a test makes one: a vertical swap into row 3.
  const QStringList move = {"", "", "", "5 5 .", ". . 5"};
  // The first board offers all three sorts of move, and the colour bomb wins although it lies
  // lowest. For a colour bomb the hint takes the tile on the right, or the one below at the right
  // edge. In the bottom-right corner neither exists, so there is no hint, even though the tiles
  // above and to the left are neighbours too.
  const Case cases[] = {
      {"a colour bomb first, with its right neighbour",
       {"", "", "", "5 5 .", ". . 5", ". 0h 0v", "", ". . . 3* ."},
       std::pair{cellAt(7, 3), cellAt(7, 4)}},
      {"a colour bomb on the right edge pairs with the tile below",
       {"", "", ". . . . . . . 3*"},
       std::pair{cellAt(2, 7), cellAt(3, 7)}},
      {"then two neighbouring specials, the lower pair found too",
       {"", "", "", "5 5 .", ". . 5", ". . 0h", ". . 0v"},
       std::pair{cellAt(5, 2), cellAt(6, 2)}},
      {"then the first swap that lines something up", move, std::pair{cellAt(3, 2), cellAt(4, 2)}},
      {"a colour bomb in the bottom-right corner alone gives none",
       {"", "", "", "", "", "", "", ". . . . . . . 3*"},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    M3 g = game(c.rows);
    EXPECT_EQ(g.findHint(), c.hint);
    if (c.hint) {
      // The suggested pair is tried on a copy, since a hint is of use only if trySwap accepts it.
      // Cases without a hint skip this.
      EXPECT_TRUE(M3(g).trySwap(c.hint->first, c.hint->second).accepted);
    }
  }
  // The corner bomb still counts as a move: such a board is not shuffled.
  EXPECT_TRUE(game({"", "", "", "", "", "", "", ". . . . . . . 3*"}).hasValidMove());
  // The plain background offers no move at all, so any hint in the table above comes from the
  // tiles its case adds.
  EXPECT_FALSE(game({}).hasValidMove());
}

TEST_F(Match3LogicTest, NewBoardsAreStillAndHaveAMove) {
  for (std::uint64_t seed = 1; seed <= 150; ++seed) {
    // The seed is set anew in each round, so a failing board can be made again from the number in
    // the trace.
    GameRandom::fixSeed(seed);
    const M3 g = M3::create(Match3Variant::endless, QStringLiteral("fruit"));
    SCOPED_TRACE(seed);
    ASSERT_EQ(g.board.size(), 64);
    // Values below 6 also rule out specials, since the smallest special tile is 1·8 + 0 = 8.
    for (int value : g.board) ASSERT_TRUE(value >= 0 && value < 6);
    ASSERT_FALSE(linesUp(g.board));
    ASSERT_TRUE(g.hasValidMove());
    // This asks for more than hasValidMove does, because a colour bomb in the bottom-right corner
    // counts as a move but gives no hint.
    ASSERT_TRUE(g.findHint().has_value());
    EXPECT_EQ(g.score + g.movesUsed + g.matchesTotal + g.maxCombo + g.specialsTriggered, 0);
    EXPECT_FALSE(g.isGameOver);
  }
}

TEST_F(Match3LogicTest, PlayLeavesAStillBoardAfterEveryMove) {
  // An endless game is used because it never shuffles: it ends when no move is left, and the loop
  // stops with it. The seed from SetUp keeps the game the same in each run.
  M3 g = M3::create(Match3Variant::endless, QStringLiteral("camp"));
  for (int move = 0; move < 60 && !g.isGameOver; ++move) {
    const auto hint = g.findHint();
    ASSERT_TRUE(hint.has_value());
    const int scoreBefore = g.score;
    const Match3SwapResult result = g.trySwap(hint->first, hint->second);
    ASSERT_TRUE(result.accepted);
    int points = 0;
    for (const Match3Step& step : result.steps) {
      points += step.points;
      ASSERT_EQ(step.board.size(), 64);
      ASSERT_EQ(step.drops.size(), 64);
      ASSERT_FALSE(step.board.contains(-1));
    }
    // The points of the waves must add up to the whole gain, so a screen that counts the score up
    // step by step arrives at the game's own total.
    EXPECT_EQ(g.score - scoreBefore, points);
    // Each step is one wave, so a swap with three steps needs a best combo of at least 3; an
    // earlier swap may have left it higher.
    EXPECT_GE(g.maxCombo, int(result.steps.size()));
    ASSERT_FALSE(linesUp(g.board));
  }
}

TEST_F(Match3LogicTest, TheSavedTextKeepsItsKeysInOrderAndReadsBack) {
  // The tiles written here are saved as the plain numbers 12, 16, 27 and 33. The counters below
  // are set by hand to values that all differ, so two swapped fields would show in the text.
  M3 g = game({"", "", "", ". . . 4h 0v . 3b 1*"}, Match3Variant::timed);
  g.emojiSet = QStringLiteral("sweets");
  g.score = 1234;
  g.movesUsed = 7;
  g.matchesTotal = 9;
  g.maxCombo = 3;
  g.specialsTriggered = 2;
  const QString text = g.toJson();
  QStringList values;
  for (int value : g.board) values << QString::number(value);
  // The whole text is compared as one string, so a change in the order of the keys or an added
  // space fails here even if the reader would still accept it.
  EXPECT_EQ(text, QStringLiteral("{\"variant\":\"timed\",\"emojiSet\":\"sweets\",\"board\":[") +
                      values.join(u',') +
                      QStringLiteral("],\"score\":1234,\"movesUsed\":7,\"matchesTotal\":9,"
                                     "\"maxCombo\":3,\"specialsTriggered\":2,"
                                     "\"isGameOver\":false}"));
  const M3 back = M3::fromJson(text);
  EXPECT_EQ(back.variant, Match3Variant::timed);
  EXPECT_EQ(back.emojiSet, QStringLiteral("sweets"));
  EXPECT_EQ(back.board, g.board);
  EXPECT_EQ(back.toJson(), text);
}

TEST_F(Match3LogicTest, ReadingFillsWhatOlderTextsLackAndRefusesDamage) {
  const QString board = [] {
    QStringList values;
    for (int cell = 0; cell < 64; ++cell) values << QString::number(background(cell));
    return values.join(u',');
  }();
  // The head has to end with a comma and the tail has to begin with one, or both may be empty, so
  // that the result stays valid JSON. The keys fixed in the middle are shared by all the cases
  // below.
  const auto text = [&](const QString& head, const QString& boardText, const QString& tail) {
    return QStringLiteral(
               "{%1\"board\":[%2],\"score\":5,\"movesUsed\":1,\"matchesTotal\":1,"
               "\"maxCombo\":1%3,\"isGameOver\":false}")
        .arg(head, boardText, tail);
  };

  struct Default {
    const char* name;
    QString text;
    Match3Variant variant;
    QString emojiSet;
    int specials;
  };
  // The variant, the emoji set and the specials count may be missing. They fall back to moves,
  // "camp" and 0, and a null in the latter two counts as missing. An unknown variant also becomes
  // moves instead of being refused.
  const Default defaults[] = {
      {"all nine keys",
       text("\"variant\":\"endless\",\"emojiSet\":\"fruit\",", board, ",\"specialsTriggered\":4"),
       Match3Variant::endless, "fruit", 4},
      {"no emoji set and no specials count", text("\"variant\":\"timed\",", board, ""),
       Match3Variant::timed, "camp", 0},
      {"nulls for both",
       text("\"variant\":\"timed\",\"emojiSet\":null,", board, ",\"specialsTriggered\":null"),
       Match3Variant::timed, "camp", 0},
      {"a variant it does not know", text("\"variant\":\"zen\",", board, ""), Match3Variant::moves,
       "camp", 0},
      {"no variant", text("", board, ""), Match3Variant::moves, "camp", 0},
  };
  for (const Default& d : defaults) {
    SCOPED_TRACE(d.name);
    const M3 g = M3::fromJson(d.text);
    EXPECT_EQ(g.variant, d.variant);
    EXPECT_EQ(g.emojiSet, d.emojiSet);
    EXPECT_EQ(g.specialsTriggered, d.specials);
    EXPECT_EQ(g.score, 5);
    EXPECT_FALSE(g.isGameOver);
  }

  const QString sixtyThree = board.section(u',', 0, 62);
  struct Damaged {
    const char* name;
    QString text;
  };
  // With an empty head and tail the text reads well, as the case without a variant shows, so each
  // refusal comes from the one thing changed. section(u',', 1) drops the first tile and the new
  // value takes its place, which keeps the count at 64. A first tile of 40 is 5·8 + 0, one past
  // the last special, and 6 is one past the last kind.
  const Damaged damaged[] = {
      {"not JSON", QStringLiteral("{\"variant\":")},
      {"a list", QStringLiteral("[1,2,3]")},
      {"an empty text", QString()},
      {"63 tiles", text("", sixtyThree, "")},
      {"65 tiles", text("", board + QStringLiteral(",0"), "")},
      {"a kind of 6", text("", QStringLiteral("6,") + board.section(u',', 1), "")},
      {"a special of 5", text("", QStringLiteral("40,") + board.section(u',', 1), "")},
      {"an empty cell", text("", QStringLiteral("-1,") + board.section(u',', 1), "")},
      {"a fraction on the board", text("", QStringLiteral("1.5,") + board.section(u',', 1), "")},
      {"a text on the board", text("", QStringLiteral("\"1\",") + board.section(u',', 1), "")},
      {"no board", QStringLiteral("{\"score\":5,\"movesUsed\":1,\"matchesTotal\":1,"
                                  "\"maxCombo\":1,\"isGameOver\":false}")},
      {"a board that is no list",
       QStringLiteral("{\"board\":5,\"score\":5,\"movesUsed\":1,\"matchesTotal\":1,"
                      "\"maxCombo\":1,\"isGameOver\":false}")},
      {"a negative score",
       text("", board, "").replace(QStringLiteral("\"score\":5"), QStringLiteral("\"score\":-5"))},
      {"a score as text",
       text("", board, "")
           .replace(QStringLiteral("\"score\":5"), QStringLiteral("\"score\":\"5\""))},
      {"no moves used",
       text("", board, "").replace(QStringLiteral("\"movesUsed\":1,"), QStringLiteral(""))},
      {"a game-over flag as a number",
       text("", board, "")
           .replace(QStringLiteral("\"isGameOver\":false"), QStringLiteral("\"isGameOver\":0"))},
      {"no game-over flag",
       text("", board, "").replace(QStringLiteral(",\"isGameOver\":false"), QStringLiteral(""))},
      {"an emoji set as a number", text("\"emojiSet\":3,", board, "")},
      {"a specials count as text", text("", board, ",\"specialsTriggered\":\"2\"")},
  };
  for (const Damaged& d : damaged) {
    SCOPED_TRACE(d.name);
    EXPECT_THROW(M3::fromJson(d.text), ArcadeRestoreError);
  }
}

}  // namespace
