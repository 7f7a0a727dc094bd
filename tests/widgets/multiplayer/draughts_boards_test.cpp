// The two draughts boards as a player uses them: the numbering of the standard diagram, the path
// built by clicks and sent by a second click on its end, the board turned for black.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <memory>

#include "widgets/multiplayer/boards/draughts_boards.h"

namespace draughts_boards_test {

// Clicks through DamaBoard and DamaCzechBoard and checks the path of squares they collect, the
// header above it and the numbered move they hand back. state10() writes a grid as JSON, Host
// wraps it in parameters and keeps in `sent` what arrives through onMove, and shown() and click()
// lay a board out and press the widget over a given square. Passing parameters again with
// setParams() plays the part of a state from the server. As onMove points back to its Host, the
// Host is declared first and has to outlive the board.
struct Host {
  QStringList sent;
  GameBoardParams params(std::optional<QString> state, bool canAct,
                         std::optional<QString> role = QStringLiteral("white")) {
    GameBoardParams p;
    p.session.nId = 9;
    p.session.sGameType = QStringLiteral("dama");
    p.session.sBoardState = std::move(state);
    p.canAct = canAct;
    p.role = std::move(role);
    // Nothing is awaited here, so the move is recorded before the click that sent it returns.
    p.onMove = [this](QString move) -> QCoro::Task<void> {
      sent << move;
      co_return;
    };
    return p;
  }
};

template <class B>
std::unique_ptr<B> shown(const GameBoardParams& params) {
  auto board = std::make_unique<B>(params);
  board->resize(440, 480);
  board->show();
  // Without this the squares could still have the geometry from before the resize when click()
  // asks for them.
  board->layout()->activate();
  return board;
}

// The row and column are those of the grid, not of the screen; squareRect() does the turning, so
// the same call works for either player.
void click(DraughtsBoardView& board, int row, int col) {
  const QRect cell = board.squareRect({row, col});
  QWidget* target = board.childAt(cell.center());
  ASSERT_TRUE(target);
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&board, cell.center()));
}

// A 10 × 10 state with the given pieces, the rest empty.
QString state10(const QList<std::tuple<int, int, const char*>>& pieces, int side = 10) {
  QStringList rows;
  for (int r = 0; r < side; ++r) {
    QStringList cells;
    for (int c = 0; c < side; ++c) {
      QString cell;
      // The search does not stop at a match, so of two pieces given for one square the later one
      // wins. A square without a piece stays an empty string.
      for (const auto& [pr, pc, text] : pieces) {
        if (pr == r && pc == c) cell = QString::fromLatin1(text);
      }
      // The text is quoted but not escaped, so a piece must be plain letters.
      cells << QLatin1Char('"') + cell + QLatin1Char('"');
    }
    rows << QLatin1Char('[') + cells.join(QLatin1Char(',')) + QLatin1Char(']');
  }
  // With side 2 and a "w" on (0, 1) the result is {"grid":[["","w"],["",""]]}.
  return QStringLiteral(R"({"grid":[)") + rows.join(QLatin1Char(',')) + QStringLiteral("]}");
}

TEST(DraughtsBoardsTest, DarkSquaresAreNumberedAsOnTheStandardDiagram) {
  struct Case {
    DraughtsVariant variant;
    DraughtsSquare square;
    std::optional<int> number;
  };
  const DraughtsVariant ten = DraughtsVariant::international();
  const DraughtsVariant eight = DraughtsVariant::czech();
  // Dark squares have an odd sum of row and column and are numbered row by row from 1, half a side
  // to each row. On the ten-square board (6, 1) is 6 × 5 + 0 + 1 = 31; on the eight-square one (7,
  // 6) is 7 × 4 + 3 + 1 = 32. Light squares and those off the board have no number.
  const Case cases[] = {
      {ten, {0, 1}, 1},   {ten, {0, 9}, 5},    {ten, {1, 0}, 6},   {ten, {9, 8}, 50},
      {ten, {6, 1}, 31},  {ten, {5, 2}, 27},   {eight, {0, 1}, 1}, {eight, {7, 6}, 32},
      {eight, {1, 0}, 5}, {ten, {0, 0}, {}},   {ten, {6, 2}, {}},  {eight, {7, 7}, {}},
      {ten, {10, 1}, {}}, {eight, {8, 1}, {}}, {ten, {-1, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.variant.side << ": " << c.square.row << "," << c.square.col);
    EXPECT_EQ(c.variant.number(c.square), c.number);
  }
}

TEST(DraughtsBoardsTest, ThePathFollowsItsSixRules) {
  // Each case taps on the board below (own men on 31, 32 and 33; an opponent's man on 27's
  // neighbour 22) and expects the path and what was sent.
  const QString board = state10({{6, 1, "w"}, {6, 3, "w"}, {6, 5, "W"}, {4, 3, "b"}});
  struct Case {
    const char* name;
    QList<DraughtsSquare> taps;
    // The path left after the last tap; it is empty again once a move has been sent.
    QList<DraughtsSquare> path;
    QStringList sent;
  };
  // The path is built without judging the move: in the multiple jump it takes (4, 3), where the
  // opponent's man stands, as readily as an empty square. The numbers follow from the squares: (6,
  // 5) is 33, (4, 3) is 22 and (2, 5) is 13.
  const Case cases[] = {
      {"an empty square first does nothing", {{5, 2}}, {}, {}},
      {"an opponent's piece first does nothing", {{4, 3}}, {}, {}},
      {"an own piece is selected", {{6, 1}}, {{6, 1}}, {}},
      {"the selected piece again deselects it", {{6, 1}, {6, 1}}, {}, {}},
      {"another own piece takes the selection", {{6, 1}, {6, 3}}, {{6, 3}}, {}},
      {"the last square again sends the path", {{6, 1}, {5, 2}, {5, 2}}, {}, {"31-27"}},
      {"a multiple jump", {{6, 5}, {4, 3}, {2, 5}, {2, 5}}, {}, {"33-22-13"}},
      {"a square inside the path changes nothing",
       {{6, 1}, {5, 2}, {4, 3}, {5, 2}},
       {{6, 1}, {5, 2}, {4, 3}},
       {}},
      {"with two squares an own piece is appended",
       {{6, 1}, {5, 2}, {6, 3}},
       {{6, 1}, {5, 2}, {6, 3}},
       {}},
      {"a light square takes no tap", {{6, 1}, {5, 1}, {5, 1}}, {{6, 1}}, {}},
      {"a light square is no first tap either", {{6, 0}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Host and board for each case, so no path or sent move carries over.
    Host host;
    auto view = shown<DamaBoard>(host.params(board, true));
    for (const DraughtsSquare& square : c.taps) click(*view, square.row, square.col);
    EXPECT_EQ(view->path(), c.path);
    EXPECT_EQ(host.sent, c.sent);
  }
}

// The header's longest hint wraps on a phone and "Zrušit" appears with the first square: the
// board under the row neither moves nor shrinks.
TEST(DraughtsBoardsTest, TheBoardStaysPutWhileTheHeaderChanges) {
  for (const int width : {480, 800}) {
    SCOPED_TRACE(width);
    Host host;
    auto board = shown<DamaBoard>(host.params(state10({{6, 1, "w"}}), true));
    board->resize(width, 700);
    board->layout()->activate();
    auto* canvas = board->findChild<QWidget*>(QStringLiteral("draughtsBoardCanvas"));
    ASSERT_TRUE(canvas);
    const QRect before = canvas->geometry();
    click(*board, 6, 1);
    // A changed header only requests a new layout. Applying it at once makes the comparison see
    // the new geometry; otherwise the old one would match trivially.
    board->layout()->activate();
    EXPECT_EQ(canvas->geometry(), before) << "one square";
    // The second square brings up the longest hint, the one that may need more than one line at
    // the narrower width.
    click(*board, 5, 2);
    board->layout()->activate();
    EXPECT_EQ(canvas->geometry(), before) << board->headerText().toStdString();
  }
}

TEST(DraughtsBoardsTest, TheHeaderCancelAndAStateThatKeepsThePath) {
  Host host;
  const QString state = state10({{6, 1, "w"}});
  auto board = shown<DamaBoard>(host.params(state, true));
  EXPECT_EQ(board->headerText(), QStringLiteral("Hraješ jako white — vyber svou figuru"));
  EXPECT_FALSE(board->cancelButton()->isVisible());
  click(*board, 6, 1);
  EXPECT_EQ(board->headerText(), QStringLiteral("Hraješ jako white — tap na cílové pole"));
  EXPECT_EQ(board->squareColor({6, 1}), QColor(0x66, 0xBB, 0x6A));
  click(*board, 5, 2);
  EXPECT_EQ(board->squareColor({5, 2}), QColor(0xFD, 0xD8, 0x35));
  EXPECT_EQ(board->headerText(),
            QStringLiteral(
                "Hraješ jako white — tap znovu na stejné pole = odeslat, nebo přidej další skok"));
  // The same state arriving again must not cost the player a half-built path, so both squares
  // survive.
  board->setParams(host.params(state, true));
  EXPECT_EQ(board->path().size(), 2);
  ASSERT_TRUE(board->cancelButton()->isVisible());
  board->cancelButton()->click();
  EXPECT_TRUE(board->path().isEmpty());
  EXPECT_FALSE(board->cancelButton()->isVisible());
  EXPECT_TRUE(host.sent.isEmpty());

  // Without a role the header shows a question mark in its place, and without a state there is
  // still a board to describe.
  board->setParams(host.params(std::nullopt, false, std::nullopt));
  EXPECT_EQ(board->headerText(), QStringLiteral("Hraješ jako ? — vyber svou figuru"));
}

TEST(DraughtsBoardsTest, BlackSeesTheBoardTurnedAndSendsBoardNumbers) {
  Host host;
  const QString state = state10({{1, 0, "b"}, {9, 8, "w"}});
  auto board = shown<DamaBoard>(host.params(state, true, QStringLiteral("black")));
  // Row and column are both counted from the other end: screen position (0, 0) shows 9 - 0 in
  // each, and board square (1, 0) appears at screen row 8, column 9.
  EXPECT_EQ(board->squareAt(0, 0), (DraughtsSquare{9, 9}));
  // Board square (1, 0), number 6, is drawn near the bottom right.
  EXPECT_GT(board->squareRect({1, 0}).top(), board->squareRect({8, 0}).top());
  EXPECT_GT(board->squareRect({1, 0}).left(), board->squareRect({1, 9}).left());
  click(*board, 1, 0);
  click(*board, 2, 1);
  click(*board, 2, 1);
  // The numbers follow the grid and not the turned view: (1, 0) is 6 and (2, 1) is 11, just as
  // white would count them.
  EXPECT_EQ(host.sent, QStringList{QStringLiteral("6-11")});
}

TEST(DraughtsBoardsTest, CzechBoardReadsEightByEightAndNothingTakesTapsWhileWaiting) {
  Host host;
  // A ninth row and a ninth cell are not read; a king is its upper-case letter.
  const QString state = QStringLiteral(
      R"({"grid":[["","b","","","","","","","x"],[],[],[],[],[],[],["W","","","","","","w",""],)"
      R"(["b","b"]]})");
  auto board = shown<DamaCzechBoard>(host.params(state, false));
  EXPECT_EQ(board->variant().side, 8);
  EXPECT_EQ(board->grid().at(0, 1), QStringLiteral("b"));
  // The six empty rows before it still count as rows with empty cells, so the W is found in row 7
  // and the grid has its full 64 cells.
  EXPECT_EQ(board->grid().at(7, 0), QStringLiteral("W"));
  EXPECT_EQ(board->grid().cells.size(), 64);
  const std::optional<DraughtsPiece> king = DraughtsPiece::of(board->grid().at(7, 0));
  ASSERT_TRUE(king);
  EXPECT_TRUE(king->white);
  EXPECT_TRUE(king->king);
  // The man on (7, 6) is white's own, so only canAct keeps this tap from selecting it; the same
  // tap works below once canAct is set.
  click(*board, 7, 6);
  EXPECT_TRUE(board->path().isEmpty());
  board->setParams(host.params(state, true));
  click(*board, 7, 6);
  click(*board, 6, 5);
  click(*board, 6, 5);
  // Four dark squares to a row here: 7 × 4 + 3 + 1 = 32 and 6 × 4 + 2 + 1 = 27.
  EXPECT_EQ(host.sent, QStringList{QStringLiteral("32-27")});

  // An unreadable row ends the reading: what came before it stands.
  const DraughtsGrid cut =
      DraughtsGrid::read(QStringLiteral(R"({"grid":[["","w"],5,["","b"]]})"), 8);
  EXPECT_EQ(cut.at(0, 1), QStringLiteral("w"));
  // The 5 stands where row 1 should be, so the "b" in the row after it is never reached. Text that
  // is not JSON gives an empty grid that can still be asked for its squares.
  EXPECT_TRUE(cut.at(2, 1).isEmpty());
  EXPECT_TRUE(DraughtsGrid::read(QStringLiteral("not json"), 10).at(0, 1).isEmpty());
}

TEST(DraughtsBoardsTest, ARefusedMoveLeavesNoPath) {
  Host host;
  const QString state = state10({{6, 1, "w"}});
  auto board = shown<DamaBoard>(host.params(state, true));
  click(*board, 6, 1);
  click(*board, 5, 2);
  click(*board, 5, 2);
  ASSERT_EQ(host.sent.size(), 1);
  // The server refused it: the same state comes back with nothing picked.
  board->setParams(host.params(state, true));
  // A repeated state alone keeps a path, as the header test shows, so it is the sending that has
  // emptied this one.
  EXPECT_TRUE(board->path().isEmpty());
}

}  // namespace draughts_boards_test
