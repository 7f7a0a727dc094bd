// Battleship as a player meets it: placing the fleet by its rules, the body sent, the two grids
// read from the server's states (malformed records skipped) and a shot taken by two clicks.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <memory>

#include "support/wait_until.h"
#include "widgets/multiplayer/boards/battleship_board.h"

namespace battleship_board_test {

using testing_support::waitUntil;

using Result = FleetPlacement::Result;

// place() takes no length: the fleet itself hands out the ships in a fixed order, the 4-ship first
// and then a 3-ship.
TEST(BattleshipBoardTest, TheFleetIsPlacedByItsRules) {
  struct Step {
    int row;
    int col;
    bool horizontal;
    Result result;
  };
  struct Case {
    const char* name;
    QList<Step> steps;
  };
  // The first ship at column 7 would need columns 7 to 10, one past the last index 9, while at 6
  // it ends on 9. After a 4-ship on 0,0 to 0,3, a start at 0,3 shares a cell and counts as
  // occupied rather than touching. The start 1,4 meets 0,3 by its corner, and 0,5 leaves column 4
  // free.
  const Case cases[] = {
      {"a horizontal 4-ship at column 7 does not fit, at 6 it does",
       {{0, 7, true, Result::doesNotFit}, {0, 6, true, Result::placed}}},
      {"a vertical one at row 7 does not fit",
       {{7, 0, false, Result::doesNotFit}, {6, 0, false, Result::placed}}},
      {"an occupied cell", {{0, 0, true, Result::placed}, {0, 3, false, Result::occupied}}},
      {"a side by side touch", {{0, 0, true, Result::placed}, {1, 0, true, Result::touching}}},
      {"a diagonal touch", {{0, 0, true, Result::placed}, {1, 4, false, Result::touching}}},
      {"one free cell between is enough",
       {{0, 0, true, Result::placed}, {0, 5, true, Result::placed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FleetPlacement fleet;
    int placed = 0;
    for (const Step& step : c.steps) {
      EXPECT_EQ(fleet.place(step.row, step.col, step.horizontal), step.result);
      // A refused placement must not advance the fleet, so the next step tries the same ship
      // again.
      if (step.result == Result::placed) ++placed;
      EXPECT_EQ(fleet.nextIndex(), placed);
    }
  }
}

// The whole fleet horizontally, a ship per second row from the top left.
FleetPlacement fullFleet() {
  FleetPlacement fleet;
  // Starts pair with ships by index, so their order matters: row 2 takes the 3-ships on columns 0
  // to 2 and 5 to 7, and the 2-ship at 4,8 ends exactly on column 9.
  const QList<std::pair<int, int>> starts = {{0, 0}, {2, 0}, {2, 5}, {4, 0}, {4, 4},
                                             {4, 8}, {6, 0}, {6, 2}, {6, 4}, {6, 6}};
  // EXPECT_EQ is needed here because a fatal ASSERT returns without a value, which does not
  // compile in a function returning a fleet.
  for (const auto& [row, col] : starts) EXPECT_EQ(fleet.place(row, col, true), Result::placed);
  return fleet;
}

TEST(BattleshipBoardTest, TheBodyListsTheShipsInOrderAndUndoFreesTheLastOnly) {
  FleetPlacement fleet = fullFleet();
  EXPECT_TRUE(fleet.isComplete());
  // The cell 9,9 is free and touches nothing, so the refusal comes from having no ship left.
  EXPECT_EQ(fleet.place(9, 9, true), Result::complete);
  // The body puts the column before the row: the ship placed at row 2, column 5 becomes
  // [5,2,3,"h"]. Compact output has no spaces, which the exact prefix relies on.
  const QString body =
      QString::fromUtf8(QJsonDocument(fleet.body()).toJson(QJsonDocument::Compact));
  EXPECT_TRUE(body.startsWith(QStringLiteral(R"({"ships":[[0,0,4,"h"],[0,2,3,"h"],[5,2,3,"h"],)")))
      << body.toStdString();
  EXPECT_EQ(fleet.ships().size(), 10);

  // The last ship is the 1-ship at 6,6, so nine stay placed and its neighbour at 6,4 keeps its
  // cell.
  fleet.undo();
  EXPECT_EQ(fleet.nextIndex(), 9);
  EXPECT_EQ(fleet.remaining(), QStringLiteral("1"));
  EXPECT_FALSE(fleet.isOccupied({6, 6}));
  EXPECT_TRUE(fleet.isOccupied({6, 4}));
  EXPECT_TRUE(fleet.isOccupied({0, 3}));
  // The freed cell takes the last 1-ship again.
  EXPECT_EQ(fleet.place(6, 6, true), Result::placed);
  while (fleet.nextIndex() > 0) fleet.undo();
  EXPECT_EQ(fleet.remaining(), QStringLiteral("4, 3, 3, 2, 2, 2, 1, 1, 1, 1"));
  for (int row = 0; row < 10; ++row) {
    for (int col = 0; col < 10; ++col) EXPECT_FALSE(fleet.isOccupied({row, col}));
  }
}

TEST(BattleshipBoardTest, ShipRecordsOutsideTheBoardAreSkipped) {
  struct Case {
    const char* json;
    std::optional<int> cells;  // none: skipped
  };
  // A record is column, row, length and direction. [9,6,4,"v"] fits only in that order: column 9,
  // rows 6 to 9. Fractions and a null direction are tolerated, but a length of 0, a negative
  // start, a missing field or a number far beyond the board drops the record.
  const Case cases[] = {
      {R"([0,0,4,"h"])", 4},
      {R"([9,6,4,"v"])", 4},
      {R"([2.7,3.2,2,null])", 2},
      {R"([7,0,4,"h"])", {}},
      {R"([0,0,1000000000,"h"])", {}},
      {R"([0,0,0,"h"])", {}},
      {R"([-1,0,1,"h"])", {}},
      {R"([0,0,11,"h"])", {}},
      {R"([0,"a",1,"h"])", {}},
      {R"([0,0])", {}},
      {R"("x")", {}},
      {R"([0,0,1e300,"v"])", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // The added brackets give the parser an array as root even for the bare string "x".
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + c.json + QByteArray("]"));
    const std::optional<ShipRecord> ship = ShipRecord::read(doc.array().first());
    EXPECT_EQ(ship.has_value(), c.cells.has_value());
    if (ship && c.cells) {
      EXPECT_EQ(ship->cells().size(), *c.cells);
    }
  }
}

// The onMove callback captures this, so a Host must outlive its boards and stay where it is; the
// tests declare it before the board.
struct Host {
  QStringList sent;
  GameBoardParams params(std::optional<QString> own, std::optional<QString> opponent, bool canAct) {
    GameBoardParams p;
    p.session.nId = 11;
    p.session.sGameType = QStringLiteral("battleship");
    // nullopt means the session has no such state, which is a different input from unreadable text
    // such as "{".
    p.session.sMyBoardState = std::move(own);
    p.session.sOpponentBoardState = std::move(opponent);
    p.canAct = canAct;
    // The coroutine takes its own copy of the move and never waits, so the move is in sent by the
    // time the call returns.
    p.onMove = [this](QString move) -> QCoro::Task<void> {
      sent << move;
      co_return;
    };
    return p;
  }
};

void click(BattleshipGridView& grid, int row, int col) {
  QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.cellRect({row, col}).center());
}

TEST(BattleshipBoardTest, TheGridsShowWhatEachStateHoldsAndTwoClicksFire) {
  Host host;
  // Of the four shots, "x" and [1] are dropped and two remain; 9,9 is a miss because hits does not
  // list it.
  const QString own = QStringLiteral(
      R"({"ships":[[0,0,4,"h"],[5,5,1000000000,"v"]],"shots":[[0,0],[9,9],"x",[1]],"hits":[[0,0]]})");
  const QString opponent =
      QStringLiteral(R"({"shots":[[3,3],[4,4],[5,4]],"hits":[[4,4],[5,4]],"sunk":[[4,4,2,"h"]]})");
  auto board = std::make_unique<BattleshipBoard>(host.params(own, opponent, true));
  // The size is taller than wide for portrait, and activating the layout gives the grids their
  // real geometry before cellRect() is used for clicks.
  board->resize(400, 800);
  board->show();
  board->layout()->activate();
  const BattleshipGrid& mine = board->ownGrid()->grid();
  // ships holds cells, not ships, so one 4-ship counts as four.
  EXPECT_EQ(mine.ships.size(), 4);  // the endless ship is malformed
  EXPECT_TRUE(mine.hits.contains({0, 0}));
  EXPECT_TRUE(mine.isMiss({9, 9}));
  EXPECT_EQ(mine.shots.size(), 2);
  const BattleshipGrid& attack = board->attackGrid()->grid();
  EXPECT_TRUE(attack.ships.isEmpty());
  // The sunk record [4,4,2,"h"] covers columns 4 and 5 of row 4, hence the cell 4,5 here.
  EXPECT_TRUE(attack.sunk.contains({4, 5}));
  EXPECT_TRUE(attack.isMiss({3, 3}));
  EXPECT_TRUE(board->hint()->isVisible());
  EXPECT_FALSE(board->isLandscape());

  click(*board->attackGrid(), 3, 3);  // shot already
  EXPECT_FALSE(board->attackGrid()->picked());
  click(*board->ownGrid(), 7, 3);  // the own grid takes no taps
  EXPECT_TRUE(host.sent.isEmpty());
  // The first click picks, a click on another cell moves the pick, and only a second click in a
  // row on the same cell fires. Going back to 7,3 after 2,1 therefore counts as a first click.
  click(*board->attackGrid(), 7, 3);
  EXPECT_EQ(board->attackGrid()->picked(), (BattleshipCell{7, 3}));
  click(*board->attackGrid(), 2, 1);
  EXPECT_EQ(board->attackGrid()->picked(), (BattleshipCell{2, 1}));
  click(*board->attackGrid(), 7, 3);
  EXPECT_TRUE(host.sent.isEmpty());
  click(*board->attackGrid(), 7, 3);
  // The move is sent column first: row 7, column 3 gives "3,7". Firing also clears the pick.
  EXPECT_EQ(host.sent, QStringList{QStringLiteral("3,7")});
  EXPECT_FALSE(board->attackGrid()->picked());

  // A refused shot: the same states come back with nothing picked.
  click(*board->attackGrid(), 0, 0);
  board->setParams(host.params(own, opponent, true));
  EXPECT_FALSE(board->attackGrid()->picked());

  // No own state: the own grid is plain water, the shots at the opponent stay; no taps while
  // waiting.
  board->setParams(host.params(std::nullopt, opponent, false));
  EXPECT_TRUE(board->ownGrid()->grid().ships.isEmpty());
  EXPECT_FALSE(board->attackGrid()->grid().shots.isEmpty());
  EXPECT_FALSE(board->hint()->isVisible());
  click(*board->attackGrid(), 1, 1);
  EXPECT_FALSE(board->attackGrid()->picked());
  // Unreadable own state does not block the attack, and without an opponent state 3,3 is no longer
  // marked as shot, so it can be fired at.
  board->setParams(host.params(QStringLiteral("{"), std::nullopt, true));
  click(*board->attackGrid(), 3, 3);
  click(*board->attackGrid(), 3, 3);
  EXPECT_EQ(host.sent.last(), QStringLiteral("3,3"));
}

TEST(BattleshipBoardTest, LandscapePutsTheAttackGridLeft) {
  Host host;
  auto board = std::make_unique<BattleshipBoard>(host.params(std::nullopt, std::nullopt, true));
  // Positions are mapped to the board so that they compare even if the grids sit in different
  // nested widgets.
  auto at = [&](QWidget* grid) { return grid->mapTo(board.get(), QPoint(0, 0)); };
  board->resize(900, 450);
  board->show();
  EXPECT_TRUE(board->isLandscape());
  // The orientation is known right after the resize, but the grids may move only once the event
  // loop has run the layout, so their positions are waited for.
  ASSERT_TRUE(waitUntil([&] { return at(board->attackGrid()).x() < at(board->ownGrid()).x(); }));
  board->resize(450, 900);
  EXPECT_FALSE(board->isLandscape());
  ASSERT_TRUE(waitUntil([&] { return at(board->ownGrid()).y() < at(board->attackGrid()).y(); }));
}

}  // namespace battleship_board_test
