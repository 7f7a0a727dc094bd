// Minesweeper: the first uncover over many seeds, the flood, flags, the chord table, win and
// loss, and the state text with its damaged forms.

#include "game_logic/arcade/minesweeper/minesweeper_logic.h"

#include <gtest/gtest.h>

#include "game_logic/arcade/game_random.h"

namespace {

// There is no common seed: the tests that need a certain field fix one themselves, and it is
// cleared here so that it does not reach the next test.
class MinesweeperLogicTest : public ::testing::Test {
 protected:
  void TearDown() override { GameRandom::fixSeed(std::nullopt); }
};

// Counts the mines that really lie on the field, so it shows 0 before the first uncover even
// though the game was made with a number of mines.
int mineCount(const MinesweeperGame& game) {
  int n = 0;
  for (int r = 0; r < game.rows(); ++r)
    for (int c = 0; c < game.cols(); ++c) n += game.cell(r, c).isMine ? 1 : 0;
  return n;
}

// A field after its first uncover drawn as text: '*' a mine, 'F' a flagged mine, 'f' a flagged
// safe cell, 'o' an uncovered safe cell, '.' a covered safe cell.
MinesweeperGame field(const QStringList& picture) {
  // The first row sets the width, so a picture needs at least one row and all its rows must be
  // equally long.
  const int rows = int(picture.size());
  const int cols = int(picture[0].size());
  const auto mine = [&](int r, int c) {
    // Cells outside the picture count as free of mines, so the neighbour count below can run over
    // the edges without limits of its own.
    if (r < 0 || r >= rows || c < 0 || c >= cols) return false;
    const QChar ch = picture[r][c];
    return ch == u'*' || ch == u'F';
  };
  int mines = 0;
  QStringList rowTexts;
  for (int r = 0; r < rows; ++r) {
    QStringList cells;
    for (int c = 0; c < cols; ++c) {
      const QChar ch = picture[r][c];
      int n = 0;
      if (!mine(r, c)) {
        // The cell itself is left out by (dr || dc). In the picture "*.*", ".o.", "..." the middle
        // cell gets 2. Mines skip this and keep 0.
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc) n += (dr || dc) && mine(r + dr, c + dc) ? 1 : 0;
      } else {
        ++mines;
      }
      cells << QStringLiteral("{\"m\":%1,\"u\":%2,\"f\":%3,\"n\":%4}")
                   .arg(mine(r, c) ? 1 : 0)
                   .arg(ch == u'o' ? 1 : 0)
                   .arg(ch == u'F' || ch == u'f' ? 1 : 0)
                   .arg(n);
    }
    rowTexts << u'[' + cells.join(u',') + u']';
  }
  // The text has no "firstClick", which the reader takes as a field already begun. Without that,
  // the first uncover in a test would lay the mines anew and the picture would be lost.
  return MinesweeperGame::fromJson(
      QStringLiteral("{\"rows\":%1,\"cols\":%2,\"mines\":%3,\"isGameOver\":false,\"isWon\":false,"
                     "\"grid\":[%4]}")
          .arg(rows)
          .arg(cols)
          .arg(mines)
          .arg(rowTexts.join(u',')));
}

TEST_F(MinesweeperLogicTest, TheFirstUncoverIsNeverAMineAndAlwaysOpensAnArea) {
  struct Variant {
    int rows, cols, mines;
  };
  for (const Variant& v : {Variant{9, 9, 10}, Variant{16, 16, 40}, Variant{16, 30, 99}}) {
    // The widths 9, 16 and 30 all differ, so the width alone tells which field failed.
    SCOPED_TRACE(v.cols);
    for (int seed = 0; seed < 500; ++seed) {
      GameRandom::fixSeed(seed);
      // The starting cell comes from a generator of its own, so choosing it takes no draws from
      // the seed that places the mines.
      GameRandom place(seed * 7919);
      // Every fourth game starts in a corner, where the kept-free block is 2 × 2.
      const int row = seed % 4 == 0 ? (seed % 8 == 0 ? 0 : v.rows - 1) : place.nextInt(v.rows);
      const int col = seed % 4 == 0 ? (seed % 8 == 0 ? 0 : v.cols - 1) : place.nextInt(v.cols);
      MinesweeperGame game(v.rows, v.cols, v.mines);
      game.uncover(row, col);
      ASSERT_FALSE(game.firstClick());
      ASSERT_FALSE(game.isGameOver());
      ASSERT_EQ(mineCount(game), v.mines);
      // Counts the cells of the block that exist: 9 inside the field, 6 along an edge, 4 in a
      // corner. All must be open because the start has no mine around it, which makes the flood
      // spread to every neighbour.
      int block = 0;
      for (int r = row - 1; r <= row + 1; ++r)
        for (int c = col - 1; c <= col + 1; ++c) {
          if (!game.contains(r, c)) continue;
          ++block;
          ASSERT_FALSE(game.cell(r, c).isMine);
          ASSERT_TRUE(game.cell(r, c).isUncovered);
        }
      ASSERT_EQ(game.cell(row, col).neighborMines, 0);
      ASSERT_GE(game.uncoveredSafe(), block);
      if (seed % 4 == 0) {
        ASSERT_EQ(block, 4);
      }
      // Every safe cell holds its true count.
      for (int r = 0; r < v.rows; ++r)
        for (int c = 0; c < v.cols; ++c) {
          if (game.cell(r, c).isMine) continue;
          // The count is worked out again from the mines alone, so it checks the stored number
          // without relying on the code that set it.
          int n = 0;
          for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc)
              n += (dr || dc) && game.contains(r + dr, c + dc) && game.cell(r + dr, c + dc).isMine
                       ? 1
                       : 0;
          ASSERT_EQ(game.cell(r, c).neighborMines, n);
        }
    }
  }
}

TEST_F(MinesweeperLogicTest, FlagsGuardCellsAndCountDownTheMines) {
  MinesweeperGame game(9, 9, 10);
  game.toggleFlag(4, 4);
  game.uncover(4, 4);  // a flagged first cell places nothing
  EXPECT_TRUE(game.firstClick());
  EXPECT_EQ(mineCount(game), 0);
  EXPECT_FALSE(game.cell(4, 4).isUncovered);
  game.toggleFlag(4, 4);
  EXPECT_EQ(game.flagsPlaced(), 0);
  for (int c = 0; c < 9; ++c) game.toggleFlag(0, c);
  game.toggleFlag(1, 0);
  game.toggleFlag(1, 1);
  game.toggleFlag(1, 2);
  // Twelve flags stand against ten mines. The number shown may go below zero, and flags can be set
  // before any mine lies.
  EXPECT_EQ(game.remainingMines(), -2);

  // The flood stops at a flag: the cells beyond it stay covered.
  MinesweeperGame row = field({QStringLiteral("...f..*")});
  row.uncover(0, 0);
  EXPECT_TRUE(row.cell(0, 2).isUncovered);
  EXPECT_TRUE(row.cell(0, 3).isFlagged);
  EXPECT_FALSE(row.cell(0, 3).isUncovered);
  EXPECT_FALSE(row.cell(0, 4).isUncovered);
  EXPECT_FALSE(row.isWon());
  row.toggleFlag(0, 0);  // an uncovered cell takes no flag
  EXPECT_FALSE(row.cell(0, 0).isFlagged);
}

TEST_F(MinesweeperLogicTest, ChordTable) {
  // The middle cell reads 2: mines at the top corners.
  struct Case {
    const char* name;
    QStringList picture;
    int row, col;
    bool performed;
    bool lost;
    bool won;
    QList<QPair<int, int>> uncovered;  // checked open afterwards
    QList<QPair<int, int>> covered;    // checked still covered afterwards
  };
  // A chord needs an uncovered cell with a number above 0 and as many flags around it as that
  // number. With one flag wrong the count of 2 still fits, so the chord runs: going row by row it
  // opens (0, 1), meets the mine at (0, 2) and stops, leaving the later cells covered. The last
  // case has 0 flags for a count of 0 and is still refused.
  const QList<Case> cases = {
      {"too few flags", {"*.*", ".o.", "..."}, 1, 1, false, false, false, {}, {{0, 1}, {2, 2}}},
      {"flags on both mines",
       {"F.F", ".o.", "..."},
       1,
       1,
       true,
       false,
       true,
       {{0, 1}, {1, 0}, {2, 2}},
       {}},
      {"a wrong flag loses at the first unflagged mine",
       {"F.*", "fo.", "..."},
       1,
       1,
       true,
       true,
       false,
       {{0, 1}, {0, 2}},
       {{1, 2}, {2, 0}, {2, 1}, {2, 2}, {1, 0}}},
      {"a covered cell", {"F.F", "...", "..."}, 1, 1, false, false, false, {}, {{0, 1}}},
      {"an empty cell", {"...", "o..", "..*"}, 1, 0, false, false, false, {}, {{0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MinesweeperGame game = field(c.picture);
    // The copy shows that a refused chord leaves the whole game as it was, not just the cells
    // listed in the case.
    const MinesweeperGame before = game;
    EXPECT_EQ(game.chord(c.row, c.col), c.performed);
    if (!c.performed) {
      EXPECT_EQ(game, before);
    }
    EXPECT_EQ(game.isGameOver(), c.lost);
    EXPECT_EQ(game.isWon(), c.won);
    for (const auto& [r, col] : c.uncovered) EXPECT_TRUE(game.cell(r, col).isUncovered) << r << col;
    for (const auto& [r, col] : c.covered) EXPECT_FALSE(game.cell(r, col).isUncovered) << r << col;
    // After the end nothing changes any more.
    if (c.lost || c.won) {
      // In the lost game (2, 2) and (2, 0) are still covered, so an uncover or a flag that got
      // through would show in the comparison.
      const MinesweeperGame ended = game;
      EXPECT_FALSE(game.chord(c.row, c.col));
      game.uncover(2, 2);
      game.toggleFlag(2, 0);
      EXPECT_EQ(game, ended);
    }
  }
}

TEST_F(MinesweeperLogicTest, AWinFlagsEveryMineAndALossUncoversThem) {
  MinesweeperGame won = field({QStringLiteral("*..."), QStringLiteral("...."),
                               QStringLiteral("...."), QStringLiteral("...*")});
  // No mine touches (0, 3), so one flood opens all 16 - 2 = 14 safe cells and wins at once. The
  // mines get their flags from the win, which brings the remaining count to 0.
  won.uncover(0, 3);
  EXPECT_TRUE(won.isWon());
  EXPECT_EQ(won.remainingMines(), 0);
  EXPECT_TRUE(won.cell(0, 0).isFlagged && !won.cell(0, 0).isUncovered);
  EXPECT_TRUE(won.cell(3, 3).isFlagged && !won.cell(3, 3).isUncovered);
  EXPECT_EQ(won.uncoveredSafe(), 14);

  MinesweeperGame lost =
      field({QStringLiteral("F..f"), QStringLiteral("...."), QStringLiteral("...*")});
  // Uncovering the mine at (2, 3) also opens the flagged mine at (0, 0), which keeps its flag. A
  // player can so tell a right flag from the wrong one at (0, 3).
  lost.uncover(2, 3);
  EXPECT_TRUE(lost.isGameOver());
  EXPECT_FALSE(lost.isWon());
  EXPECT_TRUE(lost.cell(0, 0).isUncovered && lost.cell(0, 0).isFlagged);
  EXPECT_TRUE(lost.cell(2, 3).isUncovered);
  EXPECT_TRUE(lost.cell(0, 3).isFlagged && !lost.cell(0, 3).isUncovered);  // a wrong flag stays
}

TEST_F(MinesweeperLogicTest, StateTextIsGoldenAndReadsBackByteForByte) {
  const QString fresh = MinesweeperGame(9, 9, 10).toJson();
  // Before the first uncover no mine lies and no number is known, so all 81 cells have the same
  // text and the expected grid can be built by repeating one.
  QStringList row(9, QStringLiteral("{\"m\":0,\"u\":0,\"f\":0,\"n\":0}"));
  QStringList rows(9, u'[' + row.join(u',') + u']');
  EXPECT_EQ(fresh, QStringLiteral("{\"rows\":9,\"cols\":9,\"mines\":10,\"isGameOver\":false,"
                                  "\"isWon\":false,\"firstClick\":true,\"grid\":[") +
                       rows.join(u',') + QStringLiteral("]}"));
  EXPECT_EQ(MinesweeperGame::fromJson(fresh).toJson(), fresh);

  // The fixed seed gives the same field in every run. The flood, the numbers and the mines then
  // fill the text with more than the zeros of a fresh game.
  GameRandom::fixSeed(3);
  MinesweeperGame played(16, 30, 99);
  played.uncover(8, 15);
  played.toggleFlag(0, 0);
  const QString text = played.toJson();
  EXPECT_TRUE(text.contains(QStringLiteral("\"isWon\":false,\"firstClick\":false,\"grid\"")));
  EXPECT_EQ(MinesweeperGame::fromJson(text), played);
  EXPECT_EQ(MinesweeperGame::fromJson(text).toJson(), text);
  // A text without "firstClick" is a field whose mines lie.
  QString older = text;
  // The comma goes with the key, so what is left is still valid JSON and tests the missing key,
  // not broken syntax.
  older.remove(QStringLiteral("\"firstClick\":false,"));
  EXPECT_FALSE(MinesweeperGame::fromJson(older).firstClick());
  EXPECT_EQ(MinesweeperGame::fromJson(older), played);
}

TEST_F(MinesweeperLogicTest, DamagedTextsFailWithTheTypedError) {
  // The field has 5 rows of 3, so its 15 cells cannot hold 16 mines, and a changed row or column
  // count no longer fits the grid. The one mine in the corner gives its neighbours the count of 1
  // that some cases replace.
  const QString good = field({QStringLiteral("*.."), QStringLiteral("..."), QStringLiteral("..."),
                              QStringLiteral("..."), QStringLiteral("...")})
                           .toJson();
  // Replaces just the first place where the text occurs, so each case carries a single fault. The
  // check on the position catches a pattern that is no longer in the saved text; otherwise the
  // replacement would have no valid place to go.
  const auto damaged = [&good](const QString& from, const QString& to) {
    QString text = good;
    const qsizetype at = text.indexOf(from);
    EXPECT_GE(at, 0) << from.toStdString();
    return text.replace(at, from.size(), to);
  };
  const QStringList texts = {
      QStringLiteral("not json"),
      QStringLiteral("[]"),
      damaged(QStringLiteral("\"rows\":5"), QStringLiteral("\"rows\":6")),
      damaged(QStringLiteral("\"cols\":3"), QStringLiteral("\"cols\":2")),
      damaged(QStringLiteral("\"rows\":5"), QStringLiteral("\"rows\":0")),
      damaged(QStringLiteral("\"mines\":1"), QStringLiteral("\"mines\":16")),
      damaged(QStringLiteral("\"mines\":1"), QStringLiteral("\"mines\":-1")),
      damaged(QStringLiteral("{\"m\":1"), QStringLiteral("{\"m\":true")),
      damaged(QStringLiteral("{\"m\":1"), QStringLiteral("{\"m\":2")),
      damaged(QStringLiteral("\"n\":1}"), QStringLiteral("\"n\":9}")),
      damaged(QStringLiteral("\"n\":1}"), QStringLiteral("}")),
      damaged(QStringLiteral("\"isWon\":false"), QStringLiteral("\"isWon\":0")),
      damaged(QStringLiteral("\"firstClick\":false"), QStringLiteral("\"firstClick\":\"no\"")),
      // Before the first uncover no mine may lie: the first uncover would place them again.
      damaged(QStringLiteral("\"firstClick\":false"), QStringLiteral("\"firstClick\":true")),
      damaged(QStringLiteral("\"grid\":[["), QStringLiteral("\"grid\":[{")),
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.left(140).toStdString());
    // The reader must report each kind of damage with this one error type, whether the JSON itself
    // is broken or its values do not fit together.
    EXPECT_THROW(MinesweeperGame::fromJson(text), ArcadeRestoreError);
  }
}

}  // namespace
