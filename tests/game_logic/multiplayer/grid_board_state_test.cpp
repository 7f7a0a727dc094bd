// What the gomoku and reversi boards read from a board state, and the pick between the two taps
// of a move.

#include <gtest/gtest.h>

#include "game_logic/multiplayer/grid_board_state.h"

namespace grid_board_state_test {

// Feeds JSON board states to the gomoku and reversi readers and compares the resulting grids cell
// by cell, including input that is absent, malformed, oversized or incomplete. The last test
// drives one PendingCell through a sequence of taps and state updates. Its steps share that
// object, so each expectation depends on the calls before it.
std::optional<QString> text(const char* json) { return QString::fromUtf8(json); }

struct GomokuCase {
  const char* name;
  std::optional<QString> state;
  int size;
  // The order is swapped against the JSON, whose entries are [column, row, mark]: [7,3,"x"] is
  // expected here as {3, 7, "x"}.
  QList<std::tuple<int, int, QString>> marks;  // (row, col, mark); every other cell is empty
};

// A size that is not a number from 5 to 30 gives an empty 15 by 15 board, dropping even valid
// entries. An entry off the board is skipped and reading goes on, but a coordinate that is not a
// number ends it, keeping the entries before.
TEST(GomokuGridTest, ReadsSizeAndEntriesAndSkipsWhatIsNoBoard) {
  const QList<GomokuCase> cases = {
      {"no state", std::nullopt, 15, {}},
      {"no size", text(R"({"grid":[[7,3,"x"]]})"), 15, {{3, 7, "x"}}},
      {"size 19", text(R"({"size":19,"grid":[[18,18,"o"]]})"), 19, {{18, 18, "o"}}},
      {"size truncated", text(R"({"size":9.7,"grid":[[8.9,0.2,"x"]]})"), 9, {{0, 8, "x"}}},
      {"entry off the board",
       text(R"({"grid":[[20,3,"x"],[-1,0,"x"],[1,1,"o"]]})"),
       15,
       {{1, 1, "o"}}},
      {"null mark", text(R"({"grid":[[2,2,null]]})"), 15, {}},
      {"mark in its text form", text(R"({"grid":[[0,0,7]]})"), 15, {{0, 0, "7"}}},
      {"reading stops at a bad entry",
       text(R"({"grid":[[1,0,"x"],["a",1,"x"],[2,0,"o"]]})"),
       15,
       {{0, 1, "x"}}},
      {"not JSON", text("nonsense"), 15, {}},
      {"size below 5", text(R"({"size":4,"grid":[[1,1,"x"]]})"), 15, {}},
      {"size above 30", text(R"({"size":31,"grid":[[1,1,"x"]]})"), 15, {}},
      {"a million a side", text(R"({"size":1000000,"grid":[[1,1,"x"]]})"), 15, {}},
      {"size as text", text(R"({"size":"19","grid":[[1,1,"x"]]})"), 15, {}},
  };
  for (const GomokuCase& c : cases) {
    SCOPED_TRACE(c.name);
    const GomokuGrid grid = GomokuGrid::read(c.state);
    // Asserted, because the row-major indexes below are only comparable when both grids have the
    // same width.
    ASSERT_EQ(grid.size, c.size);
    ASSERT_EQ(grid.marks.size(), c.size * c.size);
    QList<QString> expected(c.size * c.size);
    // With size 9, {0, 8, "x"} goes to index 0 * 9 + 8 = 8.
    for (const auto& [row, col, mark] : c.marks) expected[row * c.size + col] = mark;
    EXPECT_EQ(grid.marks, expected);
  }
}

TEST(ReversiGridTest, ReadsTheFirstEightByEightAndOnlyCapitalWIsWhite) {
  using Disc = ReversiGrid::Disc;
  // Nine rows of nine, so a reader that ran the cells together without cutting each row at eight
  // would put the second row's W at (1, 1).
  QString nine = QStringLiteral(R"({"grid":[)");
  for (int row = 0; row < 9; ++row) {
    nine += row ? QStringLiteral(",") : QString();
    nine += QStringLiteral(R"(["W","","","","","","","","B"])");
  }
  nine += QStringLiteral("]}");
  const ReversiGrid big = ReversiGrid::read(nine);
  for (int row = 0; row < 8; ++row) {
    EXPECT_EQ(big.at(row, 0), Disc::white);
    EXPECT_EQ(big.at(row, 7), Disc::none);
  }

  // Rows 1 to 4 are present but empty, so the B in row 5 also shows that short rows don't shift
  // later ones.
  const ReversiGrid cells =
      ReversiGrid::read(text(R"({"grid":[["W","w","B",null,"",5],[],[],[],[],["B"]],"other":1})"));
  EXPECT_EQ(cells.at(0, 0), Disc::white);
  EXPECT_EQ(cells.at(0, 1), Disc::black);  // lower case is not white
  EXPECT_EQ(cells.at(0, 2), Disc::black);
  EXPECT_EQ(cells.at(0, 3), Disc::none);
  EXPECT_EQ(cells.at(0, 4), Disc::none);
  EXPECT_EQ(cells.at(0, 5), Disc::black);  // any other text is black
  EXPECT_EQ(cells.at(5, 0), Disc::black);
  for (int col = 0; col < 8; ++col) {
    EXPECT_EQ(cells.at(6, col), Disc::none);  // six rows: the last two stay empty
    EXPECT_EQ(cells.at(7, col), Disc::none);
  }
  EXPECT_EQ(ReversiGrid::read(text("[1,2]")).discs, ReversiGrid().discs);
  EXPECT_EQ(ReversiGrid::read(std::nullopt).discs, ReversiGrid().discs);
}

TEST(PendingCellTest, TwoTapsOnOneCellSendItAndAnotherCellMovesThePick) {
  PendingCell pending;
  pending.takeState(text("{}"));
  EXPECT_EQ(pending.tap(4, 7, true), std::nullopt);
  // The header counts from 1 and names the column first: row 4, column 7 reads [8,5]. The move
  // sent below counts from 0.
  EXPECT_EQ(pending.header(QStringLiteral("x")),
            QStringLiteral("Vybráno [8,5] — klikni znovu pro potvrzení"));
  EXPECT_EQ(pending.tap(3, 7, true), std::nullopt);  // moves the pick
  ASSERT_TRUE(pending.cell());
  EXPECT_EQ(pending.cell()->row, 3);
  EXPECT_EQ(pending.tap(3, 7, true), QStringLiteral("7,3"));  // column, then row
  EXPECT_FALSE(pending.cell());
  EXPECT_EQ(pending.header(std::nullopt), QStringLiteral("Hraješ jako ?"));

  // While the player cannot act nothing changes.
  EXPECT_EQ(pending.tap(1, 1, false), std::nullopt);
  EXPECT_FALSE(pending.cell());
  // Picks the cell first, so that the next tap would confirm it if acting were allowed.
  pending.tap(1, 1, true);
  EXPECT_EQ(pending.tap(1, 1, false), std::nullopt);
  EXPECT_TRUE(pending.cell());

  // The same state keeps the pick; a new one drops it.
  pending.takeState(text("{}"));
  EXPECT_TRUE(pending.cell());
  pending.takeState(text(R"({"grid":[[0,0,"o"]]})"));
  EXPECT_FALSE(pending.cell());
  // A fresh pick, so that the loss of the state has something to drop.
  pending.tap(2, 2, true);
  pending.takeState(std::nullopt);
  EXPECT_FALSE(pending.cell());
}

}  // namespace grid_board_state_test
