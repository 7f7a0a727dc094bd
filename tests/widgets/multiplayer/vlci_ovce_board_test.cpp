// The wolves and sheep board as a player uses it: clicks on the scaled board, a jump chain and
// the button that ends it early.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "widgets/multiplayer/boards/scaled_surface.h"
#include "widgets/multiplayer/boards/vlci_ovce_board.h"

namespace vlci_ovce_board_test {

struct Host {
  QStringList sent;
  GameBoardParams params(const QString& state, std::optional<QString> role) {
    GameBoardParams p;
    p.session.nId = 8;
    p.session.sGameType = QStringLiteral("vlci_ovce");
    p.session.sBoardState = state;
    p.canAct = true;
    p.role = std::move(role);
    p.onMove = [this](QString move) -> QCoro::Task<void> {
      sent << move;
      co_return;
    };
    return p;
  }
};

void clickAt(VlciOvceBoard& board, QPointF surface) {
  const QPoint at = board.viewPoint(surface);
  QWidget* target = board.childAt(at);
  ASSERT_TRUE(target);
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&board, at));
}

// A wolf on 8, sheep on 9 and 17: 8-10 and then on to 24.
const QString kTwoJumps = QStringLiteral(
    R"({"points":["","","","","","","","","w","s","","","","","","","","s","","","","","","","",)"
    R"("","","","","","","",""]})");

TEST(VlciOvceBoardTest, AChainEndsByTheButtonOrGoesOnByTheNextJump) {
  for (const bool early : {true, false}) {
    Host host;
    VlciOvceBoard board(host.params(kTwoJumps, QStringLiteral("wolf")));
    board.resize(500, 380);
    board.show();
    board.layout()->activate();
    EXPECT_EQ(board.headerText(), QStringLiteral("Hraješ jako vlk — vyber figuru"));
    EXPECT_FALSE(board.endChainButton()->isVisible());
    clickAt(board, vlci_ovce::centre(8));
    clickAt(board, vlci_ovce::centre(10) + QPointF(-20, 10));
    EXPECT_TRUE(host.sent.isEmpty());
    ASSERT_TRUE(board.endChainButton()->isVisible());
    if (early) {
      QTest::mouseClick(board.endChainButton(), Qt::LeftButton);
      EXPECT_EQ(host.sent, QStringList{QStringLiteral("8-10")});
    } else {
      clickAt(board, vlci_ovce::centre(11));  // a free neighbour: nothing
      EXPECT_TRUE(host.sent.isEmpty());
      clickAt(board, vlci_ovce::centre(24));
      EXPECT_EQ(host.sent, QStringList{QStringLiteral("8-10-24")});
    }
    EXPECT_FALSE(board.endChainButton()->isVisible());
  }
}

// "Ukončit tah" appearing in the middle of a chain does not move or shrink the board under it.
TEST(VlciOvceBoardTest, TheBoardStaysPutWhenTheEndOfChainButtonAppears) {
  for (const int width : {480, 800}) {
    SCOPED_TRACE(width);
    Host host;
    VlciOvceBoard board(host.params(kTwoJumps, QStringLiteral("wolf")));
    board.resize(width, 700);
    board.show();
    board.layout()->activate();
    auto* surface = board.findChild<ScaledSurface*>();
    ASSERT_TRUE(surface);
    const QRect before = surface->geometry();
    clickAt(board, vlci_ovce::centre(8));
    clickAt(board, vlci_ovce::centre(10));
    ASSERT_TRUE(board.endChainButton()->isVisible());
    board.layout()->activate();
    EXPECT_EQ(surface->geometry(), before);
  }
}

TEST(VlciOvceBoardTest, ANewStateDropsAChainAndWithoutARoleThePlayerIsTheSheep) {
  Host host;
  VlciOvceBoard board(host.params(kTwoJumps, QStringLiteral("wolf")));
  board.show();
  board.tapSurface(vlci_ovce::centre(8));
  board.tapSurface(vlci_ovce::centre(10));
  board.setParams(host.params(kTwoJumps, QStringLiteral("wolf")));
  EXPECT_EQ(board.move().chain(), (QList<int>{8, 10}));
  QString next = kTwoJumps;
  next.replace(QStringLiteral(R"("w","s")"), QStringLiteral(R"("w","")"));  // the sheep on 9 gone
  board.setParams(host.params(next, std::nullopt));
  EXPECT_TRUE(board.move().chain().isEmpty());
  EXPECT_FALSE(board.endChainButton()->isVisible());
  EXPECT_EQ(board.headerText(), QStringLiteral("Hraješ jako ovce — vyber figuru"));
  EXPECT_TRUE(host.sent.isEmpty());
}

TEST(VlciOvceBoardTest, ARefusedMoveLeavesNoChain) {
  Host host;
  VlciOvceBoard board(host.params(kTwoJumps, QStringLiteral("wolf")));
  board.show();
  board.tapSurface(vlci_ovce::centre(8));
  board.tapSurface(vlci_ovce::centre(10));
  board.tapSurface(vlci_ovce::centre(24));
  ASSERT_EQ(host.sent, QStringList{QStringLiteral("8-10-24")});
  // The server refused it: the same state comes back with no chain and no piece picked.
  board.setParams(host.params(kTwoJumps, QStringLiteral("wolf")));
  EXPECT_TRUE(board.move().chain().isEmpty());
  EXPECT_FALSE(board.move().selected());
  EXPECT_FALSE(board.endChainButton()->isVisible());
  EXPECT_EQ(board.headerText(), QStringLiteral("Hraješ jako vlk — vyber figuru"));
  board.tapSurface(vlci_ovce::centre(10));  // a free point: no chain to go on
  EXPECT_TRUE(board.move().chain().isEmpty());
  EXPECT_EQ(host.sent.size(), 1);
}

}  // namespace vlci_ovce_board_test
