// The mill board as a player uses it: clicks on the scaled surface reach the points through the
// inverse of its scaling, and a move closing a mill goes out only with its capture.

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "widgets/multiplayer/boards/mlyn_board.h"

namespace mlyn_board_test {

// Drives the mill board widget with a placing-phase state and checks what it emits and what its
// header says. Host builds the board's parameters and records each move handed to its callback, so
// a test reads the outcome from the sent list. Taps go in either as real mouse clicks mapped from
// surface coordinates or directly through tapSurface. The callback captures the Host, so each test
// declares it before the board and destroys it after.
struct Host {
  QStringList sent;
  GameBoardParams params(const QString& state, bool canAct = true) {
    GameBoardParams p;
    p.session.nId = 7;
    p.session.sGameType = QStringLiteral("mlyn");
    p.session.sBoardState = state;
    p.canAct = canAct;
    p.role = QStringLiteral("white");
    p.onMove = [this](QString move) -> QCoro::Task<void> {
      sent << move;
      co_return;
    };
    return p;
  }
};

void clickAt(MlynBoard& board, QPointF surface) {
  // The surface point becomes board coordinates first, then those of the child widget lying there,
  // because mouseClick takes positions local to its target.
  const QPoint at = board.viewPoint(surface);
  QWidget* target = board.childAt(at);
  ASSERT_TRUE(target);
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&board, at));
}

// White holds points 0 and 1, so a stone on 2 completes the row 0, 1, 2. Black's stone on 12 is
// the one to capture, which gives "P2x12".
const QString kPlacing = QStringLiteral(
    R"({"points":["w","w","","","","","","","","","","","b","","","","","","","","","","",""],)"
    R"("hand":{"white":7,"black":8}})");

TEST(MlynBoardTest, ClicksOnAScaledBoardPlaceCloseAMillAndTakeAStone) {
  Host host;
  for (const QSize size : {QSize(300, 340), QSize(900, 700)}) {
    host.sent.clear();
    MlynBoard board(host.params(kPlacing));
    board.resize(size);
    board.show();
    board.layout()->activate();
    EXPECT_EQ(board.headerText(),
              QStringLiteral("Hraješ jako bílý — klepni na volný bod pro položení kamene"));
    // The click lands 20 surface units off the centre and must still count as point 2.
    clickAt(board, mlyn::centre(2) + QPointF(0, 20));
    EXPECT_TRUE(host.sent.isEmpty());
    EXPECT_EQ(board.headerText(), QStringLiteral("Mlýn! Vyber soupeřův kámen k sebrání"));
    clickAt(board, QPointF(210, 210));  // no point
    clickAt(board, mlyn::centre(12));
    EXPECT_EQ(host.sent, QStringList{QStringLiteral("P2x12")});
  }
}

TEST(MlynBoardTest, ANewStateDropsTheWaitingCaptureAndTheSameStateKeepsIt) {
  Host host;
  MlynBoard board(host.params(kPlacing));
  board.resize(420, 460);
  board.show();
  board.tapSurface(mlyn::centre(2));
  board.setParams(host.params(kPlacing));
  EXPECT_EQ(board.move().pendingMove(), QStringLiteral("P2"));
  QString next = kPlacing;
  // One changed number in the hand is enough to make this a different state, though the stones
  // stay where they were.
  next.replace(QStringLiteral("\"black\":8"), QStringLiteral("\"black\":7"));
  board.setParams(host.params(next));
  EXPECT_FALSE(board.move().pendingMove());
  EXPECT_EQ(board.headerText(),
            QStringLiteral("Hraješ jako bílý — klepni na volný bod pro položení kamene"));
  board.tapSurface(mlyn::centre(12));
  board.setParams(host.params(next, false));
  board.tapSurface(mlyn::centre(3));
  // Lets any queued send run first, so that the empty list means something.
  QCoreApplication::processEvents();
  EXPECT_TRUE(host.sent.isEmpty());
}

TEST(MlynBoardTest, ARefusedMoveLeavesNoPendingCaptureOrSelection) {
  Host host;
  MlynBoard board(host.params(kPlacing));
  board.resize(420, 460);
  board.show();
  board.tapSurface(mlyn::centre(2));
  board.tapSurface(mlyn::centre(12));
  ASSERT_EQ(host.sent, QStringList{QStringLiteral("P2x12")});
  // The server refused it: the same state comes back, and the next tap starts a move afresh.
  board.setParams(host.params(kPlacing));
  EXPECT_FALSE(board.move().pendingMove());
  EXPECT_TRUE(board.move().captures().isEmpty());
  EXPECT_EQ(board.headerText(),
            QStringLiteral("Hraješ jako bílý — klepni na volný bod pro položení kamene"));
  board.tapSurface(mlyn::centre(12));  // no capture waits: the opponent's stone takes no tap
  EXPECT_EQ(host.sent.size(), 1);
  // Point 5 closes no mill, so the move goes out at once without a capture part.
  board.tapSurface(mlyn::centre(5));
  EXPECT_EQ(host.sent.last(), QStringLiteral("P5"));
}

}  // namespace mlyn_board_test
