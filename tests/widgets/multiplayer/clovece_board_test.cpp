// The ludo board as a player uses it: picking a piece by a click on the scaled board, the status
// row's buttons, and the die's roll and glide on a manual frame ticker with virtual waits.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "support/manual_waits.h"
#include "widgets/common/theme.h"
#include "widgets/multiplayer/boards/clovece_board.h"
#include "widgets/multiplayer/boards/ludo_die.h"

namespace clovece_board_test {

using namespace std::chrono_literals;
using Phase = LudoDie::Phase;

struct Host {
  QStringList sent;
  GameBoardParams params(std::optional<QString> state, bool canAct = true,
                         bool submitting = false) {
    GameBoardParams p;
    p.session.nId = 9;
    p.session.sGameType = QStringLiteral("clovece_nezlob_se");
    p.session.sBoardState = std::move(state);
    p.canAct = canAct && !submitting;
    p.isSubmitting = submitting;
    p.role = QStringLiteral("red");
    p.onMove = [this](QString move) -> QCoro::Task<void> {
      sent << move;
      co_return;
    };
    return p;
  }
};

// A board on a manual ticker and manual waits; `ticker` is the board's.
struct Clocked {
  testing_support::ManualWaits waits;
  ManualFrameTicker* ticker = nullptr;
  ClovecNezlobSeBoard::Clock clock() {
    return {[this] {
              auto made = std::make_unique<ManualFrameTicker>();
              ticker = made.get();
              return std::unique_ptr<FrameTicker>(std::move(made));
            },
            waits.waiter(), 7};
  }
  // Frames of 20 ms up to `ms` since the roll began.
  void framesTo(qint64 ms, qint64& at) {
    while (at < ms) {
      at += 20;
      ticker->advance(20000);
    }
  }
};

void clickAt(ClovecNezlobSeBoard& board, QPointF surface) {
  const QPoint at = board.viewPoint(surface);
  QWidget* target = board.childAt(at);
  ASSERT_TRUE(target);
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&board, at));
}

TEST(ClovecBoardTest, AClickWithinFifteenUnitsOfAMovablePiecePlaysIt) {
  Host host;
  // Red's pieces 1 and 3 can move with the 2; 0 is home, 2 in the yard.
  const QString state =
      QStringLiteral(R"({"pieces":{"red":[44,5,-1,12],"green":[3,-1,-1,-1]},"pendingRoll":2})");
  for (const QSize size : {QSize(300, 360), QSize(900, 700)}) {
    host.sent.clear();
    ClovecNezlobSeBoard board(host.params(state));
    board.resize(size);
    board.show();
    board.layout()->activate();
    EXPECT_EQ(board.movable(), (QList<int>{1, 3}));
    const QPointF one = clovece::piecePixelPosition(0, 1, 5);
    clickAt(board, one + QPointF(16, 0));
    EXPECT_TRUE(host.sent.isEmpty());
    clickAt(board, clovece::piecePixelPosition(0, 2, -1));  // cannot move
    EXPECT_TRUE(host.sent.isEmpty());
    // One unit of the surface is under a pixel on the smaller board: a point well inside 15.
    clickAt(board, one + QPointF(0, 14));
    EXPECT_EQ(host.sent, QStringList{QStringLiteral("move:1")});
  }
}

TEST(ClovecBoardTest, TheStatusRowOffersRollAndPassAsTheyApply) {
  Host host;
  ClovecNezlobSeBoard board(host.params(QStringLiteral("not a state")));
  board.show();
  EXPECT_TRUE(board.rollButton()->isVisible());
  EXPECT_FALSE(board.passButton()->isVisible());
  board.rollButton()->click();
  EXPECT_EQ(host.sent, QStringList{QStringLiteral("roll")});

  const QString yardFive = QStringLiteral(R"({"pieces":{},"pendingRoll":5})");
  board.setParams(host.params(yardFive));
  EXPECT_FALSE(board.rollButton()->isVisible());
  ASSERT_TRUE(board.passButton()->isVisible());
  EXPECT_EQ(board.passButton()->text(), QStringLiteral("Nemůžu táhnout"));
  EXPECT_TRUE(board.smallDie()->isVisible());
  EXPECT_EQ(board.smallDie()->value(), 5);
  board.passButton()->click();
  EXPECT_EQ(host.sent.last(), QStringLiteral("pass"));

  // A six moves a piece out: no pass.
  board.setParams(host.params(QStringLiteral(R"({"pieces":{},"pendingRoll":6})")));
  EXPECT_FALSE(board.passButton()->isVisible());
  // The opponent's turn: nothing to press.
  board.setParams(host.params(yardFive, false));
  EXPECT_FALSE(board.passButton()->isVisible());
  EXPECT_FALSE(board.rollButton()->isVisible());
}

TEST(ClovecBoardTest, ARollAnsweredAfter300MsRollsUntil900MsThenGlides380Ms) {
  Host host;
  Clocked clocked;
  const QString before = QStringLiteral(R"({"pieces":{}})");
  ClovecNezlobSeBoard board(host.params(before), clocked.clock());
  board.show();
  EXPECT_EQ(board.die().phase(), Phase::idle);
  board.setParams(host.params(before, true, true));
  ASSERT_EQ(board.die().phase(), Phase::rolling);
  EXPECT_TRUE(board.dieOverlay()->isVisible());
  EXPECT_EQ(board.statusText(), QStringLiteral("Házím kostkou…"));
  qint64 at = 0;
  clocked.framesTo(300, at);
  board.setParams(host.params(QStringLiteral(R"({"pieces":{},"pendingRoll":4})")));
  EXPECT_EQ(board.die().phase(), Phase::rolling);
  ASSERT_EQ(clocked.waits.pending(), 1);
  QSet<int> faces;
  while (at < 900) {
    clocked.framesTo(at + 20, at);
    faces.insert(board.die().face());
  }
  EXPECT_GT(faces.size(), 1);  // the faces change while it rolls
  clocked.waits.advance(599ms);
  EXPECT_EQ(board.die().phase(), Phase::rolling);
  clocked.waits.advance(1ms);
  ASSERT_EQ(board.die().phase(), Phase::flying);
  EXPECT_EQ(board.die().face(), 4);
  EXPECT_FALSE(board.smallDie()->isVisible());  // the big die is on its way to it
  clocked.framesTo(900 + 360, at);
  EXPECT_EQ(board.die().phase(), Phase::flying);
  EXPECT_GT(board.die().glide(), 0.9);
  clocked.framesTo(900 + 380, at);
  EXPECT_EQ(board.die().phase(), Phase::idle);
  EXPECT_FALSE(board.dieOverlay()->isVisible());
  EXPECT_TRUE(board.smallDie()->isVisible());
  EXPECT_EQ(board.statusText(), QStringLiteral("Padlo: 4"));
}

TEST(ClovecBoardTest, AnAnswerWithoutARollEndsTheRollWithoutAFlight) {
  Host host;
  Clocked clocked;
  const QString state = QStringLiteral(R"({"pieces":{}})");
  ClovecNezlobSeBoard board(host.params(state), clocked.clock());
  board.setParams(host.params(state, true, true));
  qint64 at = 0;
  clocked.framesTo(100, at);
  // The roll refused: the same state back, nothing on its way.
  board.setParams(host.params(state));
  board.setParams(host.params(state));  // a second snapshot starts no second ending
  EXPECT_EQ(clocked.waits.pending(), 1);
  clocked.waits.advance(799ms);
  EXPECT_EQ(board.die().phase(), Phase::rolling);  // 900 ms from the start, however soon refused
  clocked.waits.advance(1ms);
  EXPECT_EQ(board.die().phase(), Phase::idle);
  EXPECT_FALSE(board.dieOverlay()->isVisible());
  // Sending a move while a roll is pending starts no roll.
  board.setParams(host.params(QStringLiteral(R"({"pieces":{},"pendingRoll":6})"), true, true));
  EXPECT_EQ(board.die().phase(), Phase::idle);
}

TEST(ClovecBoardTest, ABoardRemovedWhileTheRollWaitsIsUntouchedWhenTheWaitEnds) {
  Host host;
  Clocked clocked;
  const QString state = QStringLiteral(R"({"pieces":{}})");
  {
    ClovecNezlobSeBoard board(host.params(state), clocked.clock());
    board.setParams(host.params(state, true, true));
    board.setParams(host.params(QStringLiteral(R"({"pieces":{},"pendingRoll":3})")));
    ASSERT_EQ(clocked.waits.pending(), 1);
  }
  clocked.waits.advance(900ms);  // resumes the wait of the board that is gone
  EXPECT_EQ(clocked.waits.pending(), 0);
}

// The overlay as painted onto magenta: whether the point `left` pixels left of its centre is
// covered by a die (white there at full size) or bare.
bool dieCoversLeftOfCentre(QWidget* overlay, int left) {
  QImage image(overlay->size(), QImage::Format_ARGB32);
  image.fill(Qt::magenta);
  overlay->render(&image, {}, {}, QWidget::DrawChildren);
  return image.pixelColor(overlay->width() / 2 - left, overlay->height() / 2) != Qt::magenta;
}

TEST(ClovecBoardTest, EachNewFaceGrowsOverTheLastIn150Ms) {
  Host host;
  Clocked clocked;
  const QString state = QStringLiteral(R"({"pieces":{}})");
  ClovecNezlobSeBoard board(host.params(state), clocked.clock());
  board.resize(420, 520);
  board.show();
  board.setParams(host.params(state, true, true));
  QWidget* overlay = board.dieOverlay();
  ASSERT_TRUE(overlay->isVisible());
  EXPECT_TRUE(dieCoversLeftOfCentre(overlay, 34));  // the big die, settled: 44 px each side
  qint64 at = 0;
  int before = board.die().face();
  while (!board.die().previousFace() && at < 2000) {
    before = board.die().face();
    clocked.framesTo(at + 20, at);
  }
  ASSERT_EQ(board.die().previousFace(), before);
  const qint64 changed = at;
  EXPECT_NE(board.die().face(), before);
  EXPECT_DOUBLE_EQ(board.die().faceChange(), 0.0);
  EXPECT_TRUE(dieCoversLeftOfCentre(overlay, 34));  // the old face still whole
  clocked.framesTo(changed + 80, at);
  EXPECT_NEAR(board.die().faceChange(), 80.0 / 150, 1e-9);
  // Both faces about half their size: neither reaches 34 px from the middle, both the middle.
  EXPECT_FALSE(dieCoversLeftOfCentre(overlay, 34));
  EXPECT_TRUE(dieCoversLeftOfCentre(overlay, 10));
  clocked.framesTo(changed + 140, at);
  EXPECT_TRUE(board.die().previousFace());
  clocked.framesTo(changed + 160, at);
  EXPECT_FALSE(board.die().previousFace());
  EXPECT_DOUBLE_EQ(board.die().faceChange(), 1.0);
  EXPECT_TRUE(dieCoversLeftOfCentre(overlay, 34));
}

TEST(DiceFaceTest, PipsStandInTheCellsOfTheirValue) {
  const QList<std::pair<int, QList<int>>> cases = {
      {1, {4}},
      {2, {0, 8}},
      {3, {0, 4, 8}},
      {4, {0, 2, 6, 8}},
      {5, {0, 2, 4, 6, 8}},
      {6, {0, 2, 3, 5, 6, 8}},
      {0, {4}},
      {7, {4}},
  };
  for (const auto& [value, cells] : cases) EXPECT_EQ(DiceFace::pipCells(value), cells) << value;
}

// The face is white in both schemes: its pip, drawn in either scheme's primary, reads on it.
TEST(DiceFaceTest, ThePipsReadOnTheWhiteFaceInBothSchemes) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const QColor primary = ColorScheme::fromSeed(Theme::seedColor(), dark).primary;
    QImage image(60, 60, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      DiceFace::paintFace(painter, QRectF(0, 0, 60, 60), 1, primary);
    }
    const QColor pip = image.pixelColor(30, 30);   // the middle pip of a 1
    const QColor face = image.pixelColor(30, 12);  // white between the pip and the edge
    EXPECT_EQ(face, QColor(Qt::white));
    EXPECT_GE(Theme::contrast(pip, face), 3.0) << pip.name().toStdString();
  }
}

}  // namespace clovece_board_test
