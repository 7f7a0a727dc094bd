// The ludo board's cells, where pieces are drawn, the state it reads (and refuses) and the pieces
// a roll can move.

#include <gtest/gtest.h>

#include "game_logic/multiplayer/clovece_board_state.h"

namespace clovece_board_state_test {

using clovece::piecePixelPosition;

// A cell is a QPoint with the row in x and the column in y, whereas the result is a position in
// board units with x running to the right.
QPointF centreOf(int row, int column) { return clovece::cellCentre(QPoint(row, column)); }

// Colour 0 gives the template and each further colour turns it a quarter: (row, column) becomes
// (column, 10 - row). Track cell 0 at (4, 0) gives cell 10 at (0, 6), and the home cell (5, 4)
// gives (4, 5) for colour 1.
TEST(CloveceGeometryTest, TrackHomeAndYardCellsFollowTheRotatedTemplates) {
  const QList<QPoint> firstTen = {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4},
                                  {3, 4}, {2, 4}, {1, 4}, {0, 4}, {0, 5}};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(clovece::clovecTrackCell(i), firstTen[i]) << i;
  EXPECT_EQ(clovece::clovecTrackCell(10), QPoint(0, 6));
  EXPECT_EQ(clovece::clovecTrackCell(19), QPoint(5, 10));
  EXPECT_EQ(clovece::clovecTrackCell(29), QPoint(10, 5));
  EXPECT_EQ(clovece::clovecTrackCell(39), QPoint(5, 0));
  // Forty distinct cells, each a step from the one before round the cross.
  QSet<std::pair<int, int>> seen;
  for (int i = 0; i < 40; ++i) {
    const QPoint a = clovece::clovecTrackCell(i);
    // At i = 39 this asks for cell 40, so the index has to wrap round to the start for the ring to
    // close.
    const QPoint b = clovece::clovecTrackCell(i + 1);
    seen.insert({a.x(), a.y()});
    EXPECT_LE(std::abs(a.x() - b.x()) + std::abs(a.y() - b.y()), 2) << i;
  }
  EXPECT_EQ(seen.size(), 40);
  EXPECT_EQ(clovece::clovecHomeCell(0, 0), QPoint(5, 1));
  EXPECT_EQ(clovece::clovecHomeCell(1, 3), QPoint(4, 5));
  EXPECT_EQ(clovece::clovecHomeCell(2, 0), QPoint(5, 9));
  EXPECT_EQ(clovece::clovecHomeCell(3, 1), QPoint(8, 5));
  EXPECT_EQ(clovece::clovecBaseCell(0, 3), QPoint(2, 2));
  EXPECT_EQ(clovece::clovecBaseCell(1, 0), QPoint(1, 9));
  EXPECT_EQ(clovece::clovecBaseCell(2, 1), QPoint(9, 8));
  EXPECT_EQ(clovece::clovecBaseCell(3, 2), QPoint(9, 2));
  // Cells are 32 units apart, (344 - 24) / 10, which puts the middle of the board, cell (5, 5), at
  // 184.
  EXPECT_EQ(centreOf(0, 0), QPointF(24, 24));
  EXPECT_EQ(centreOf(10, 10), QPointF(344, 344));
}

TEST(CloveceGeometryTest, PiecesStandInTheirCornersOnTheTrackAndRoundTheCentre) {
  // All in the yard: each colour's four in its own corner quarter.
  for (int colour = 0; colour < 4; ++colour) {
    for (int k = 0; k < 4; ++k) {
      const QPointF at = piecePixelPosition(colour, k, clovece::kYard);
      // The corners run clockwise from the top left: colours 1 and 2 are on the right, 2 and 3 at
      // the bottom.
      const bool right = at.x() > 184;
      const bool bottom = at.y() > 184;
      EXPECT_EQ(right, colour == 1 || colour == 2) << colour << "," << k;
      EXPECT_EQ(bottom, colour == 2 || colour == 3) << colour << "," << k;
    }
  }
  // Positions count from the colour's own start. Colour 1 starts on track cell 10, so its position
  // 30 is cell (10 + 30) mod 40 = 0. Position 39 is the last on the track and 40 the first home
  // cell.
  EXPECT_EQ(piecePixelPosition(1, 0, 0), centreOf(0, 6));
  EXPECT_EQ(piecePixelPosition(1, 0, 30), centreOf(4, 0));
  EXPECT_EQ(piecePixelPosition(0, 0, 39), centreOf(5, 0));
  EXPECT_EQ(piecePixelPosition(0, 0, 40), centreOf(5, 1));
  QSet<std::pair<double, double>> finished;
  for (int colour = 0; colour < 4; ++colour) {
    const QPointF at = piecePixelPosition(colour, colour, clovece::kFinished);
    finished.insert({at.x(), at.y()});
  }
  EXPECT_EQ(finished.size(), 4);
  // Colour 0 finishes 9 units up and left of the middle. The spot depends on the colour alone, so
  // its finished pieces lie on top of each other.
  EXPECT_EQ(piecePixelPosition(0, 0, 44), QPointF(184 - 9, 184 - 9));
  EXPECT_EQ(piecePixelPosition(0, 0, 44), piecePixelPosition(0, 3, 44));
}

// Lists go to fixed slots by colour name: green lands in slot 2 although slot 1 has no list.
TEST(CloveceStateTest, ReadsPiecesAndRollAndRefusesWhatCannotBeDrawn) {
  const clovece::LudoState read = clovece::LudoState::read(
      QStringLiteral(R"({"pieces":{"red":[0,40,44,-1],"green":[3,5,7,9]},"pendingRoll":4})"));
  EXPECT_EQ(read.pieces[0], (QList<int>{0, 40, 44, -1}));
  EXPECT_EQ(read.pieces[1], (QList<int>{-1, -1, -1, -1}));  // missing: in the yard
  EXPECT_EQ(read.pieces[2], (QList<int>{3, 5, 7, 9}));
  EXPECT_EQ(read.pendingRoll, 4);
  EXPECT_EQ(clovece::LudoState::read(QStringLiteral(R"({"pieces":{}})")).pendingRoll, std::nullopt);
  // Reading is all or nothing: a bad roll drops good pieces and a bad piece drops a good roll. A
  // colour needs exactly four whole numbers from -1 to 44, and a roll is a whole number from 1 to
  // 6. Text without pieces is refused too.
  const QList<const char*> unreadable = {
      "",
      "nonsense",
      R"({"pendingRoll":3})",
      R"({"pieces":{"red":[0,1,2,"3"]},"pendingRoll":3})",
      R"({"pieces":{"red":[0,1,2,3.5]},"pendingRoll":3})",
      R"({"pieces":{"red":[0,1,2]},"pendingRoll":3})",
      R"({"pieces":{"red":[0,1,2,45]},"pendingRoll":3})",
      R"({"pieces":{"red":[0,1,2,-2]},"pendingRoll":3})",
      R"({"pieces":{"red":[0,1,2,1000000000]},"pendingRoll":3})",
      R"({"pieces":{"red":[0,1,2,3]},"pendingRoll":"3"})",
      R"({"pieces":{"red":[0,1,2,3]},"pendingRoll":7})",
      R"({"pieces":{"red":[0,1,2,3]},"pendingRoll":0})",
  };
  for (const char* text : unreadable) {
    const clovece::LudoState state = clovece::LudoState::read(QString::fromUtf8(text));
    // A refused text gives the same state as an untouched board, all pieces in the yard and no
    // roll, so the drawing code has four full lists to read.
    EXPECT_EQ(state.pieces, QList<QList<int>>(4, QList<int>(4, -1))) << text;
    EXPECT_EQ(state.pendingRoll, std::nullopt) << text;
  }
  EXPECT_EQ(clovece::LudoState::read(std::nullopt).pendingRoll, std::nullopt);
}

// A move is refused when it passes 44 or lands on an own piece, except on 44, which finished
// pieces share. With a 3, the piece on 40 is blocked by the one on 43, which itself would reach
// 46. With a piece on the start, a 6 moves that piece to 6 but opens the yard for none.
TEST(CloveceValidMovesTest, YardSixHomeColumnAndOwnPieces) {
  struct Case {
    const char* name;
    QList<int> positions;
    int roll;
    QList<int> movable;
  };
  const QList<Case> cases = {
      {"a 5 leaves the yard shut", {-1, -1, -1, -1}, 5, {}},
      {"a 6 opens it", {-1, -1, -1, -1}, 6, {0, 1, 2, 3}},
      {"not onto an own piece on the start", {0, -1, -1, -1}, 6, {0}},
      {"42 + 2 finishes beside finished ones", {42, 44, 44, -1}, 2, {0}},
      {"42 + 3 goes past", {42, 44, 44, -1}, 3, {}},
      {"40 blocked by an own piece on 43", {40, 43, -1, -1}, 3, {}},
      {"the same pieces with a 1", {40, 43, -1, -1}, 1, {0, 1}},
      {"finished pieces never move", {44, 44, 44, 44}, 1, {}},
      {"others on the track move", {3, 10, 39, -1}, 4, {0, 1, 2}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(clovece::clovecValidMoveIndices(c.positions, c.roll), c.movable) << c.name;
}

// The distance of 15 still counts and 16 does not. It is less than half the 32 units between
// cells, so a tap cannot reach two neighbouring cells at once. Where pieces share a cell, the
// lowest index among the movable ones wins: piece 1 answers once piece 0 cannot move.
TEST(CloveceTapTest, ATapWithinFifteenUnitsPlaysTheLowestMovablePiece) {
  const QList<int> positions = {5, 5, -1, 12};  // 0 and 1 share a cell
  const QPointF five = piecePixelPosition(0, 0, 5);
  EXPECT_EQ(clovece::pieceAtTap(0, positions, {0, 1, 3}, five + QPointF(15, 0)), 0);
  EXPECT_EQ(clovece::pieceAtTap(0, positions, {1, 3}, five + QPointF(0, 15)), 1);
  EXPECT_EQ(clovece::pieceAtTap(0, positions, {0, 1, 3}, five + QPointF(16, 0)), std::nullopt);
  // A piece that cannot move takes no tap.
  EXPECT_EQ(clovece::pieceAtTap(0, positions, {3}, five), std::nullopt);
}

}  // namespace clovece_board_state_test
