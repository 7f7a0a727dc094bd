// The chess board as a player uses it: clicks on squares, the piece choice of a promotion, the
// typed move, the board turned for black and the colours a square is painted with.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "support/wait_until.h"
#include "widgets/common/dialogs.h"
#include "widgets/multiplayer/boards/chess_board.h"

namespace chess_board_test {

using testing_support::waitUntil;

// Drives a live ChessBoard with synthesized mouse clicks and compares its selection, its square
// colours and the moves it hands back. Host builds the parameters and collects in `sent` what the
// board reports through onMove; shown() gives the board a fixed size and a finished layout, and
// click() turns a square's name into a press on the widget over that square. setParams() on the
// same board stands in for a new state from the server. The onMove callback holds a pointer to its
// Host, so a Host is declared before the board and has to outlive it.
struct Host {
  QStringList sent;
  GameBoardParams params(std::optional<QString> fen, bool canAct,
                         std::optional<QString> role = QStringLiteral("white"),
                         QStringList legal = {}) {
    GameBoardParams p;
    p.session.nId = 7;
    p.session.sGameType = QStringLiteral("chess");
    p.session.sBoardState = std::move(fen);
    p.canAct = canAct;
    p.role = std::move(role);
    p.legalMoves = std::move(legal);
    // The lambda is a coroutine only through co_return and never awaits, so a move is already in
    // `sent` when the click that caused it returns. The tests read `sent` straight after a click
    // and rely on this.
    p.onMove = [this](QString move) -> QCoro::Task<void> {
      sent << move;
      co_return;
    };
    return p;
  }
};

std::unique_ptr<ChessBoard> shown(const GameBoardParams& params) {
  auto board = std::make_unique<ChessBoard>(params);
  board->resize(420, 520);
  board->show();
  // Activating the layout applies the geometry now instead of on a later event; squareRect() and
  // childAt() are used without running the event loop first.
  board->layout()->activate();
  return board;
}

void click(ChessBoard& board, const char* name) {
  const std::optional<ChessSquare> square = chessSquareOf(QString::fromLatin1(name));
  // A failed ASSERT here leaves only this helper: the failure is recorded, but the calling test
  // goes on with its next line.
  ASSERT_TRUE(square);
  const QRect cell = board.squareRect(*square);
  QWidget* target = board.childAt(cell.center());
  ASSERT_TRUE(target);
  // The cell is measured in the board's coordinates while mouseClick() expects the target's own,
  // hence the mapping.
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&board, cell.center()));
}

// The name must be a real square, because the optional is dereferenced unchecked; names that may
// be refused go through chessSquareOf() directly.
ChessSquare at(const char* name) { return *chessSquareOf(QString::fromLatin1(name)); }

TEST(ChessBoardTest, ReadsThePlacementFieldAsFarAsItGoes) {
  // No state at all reads as the starting position. Row 0 is rank 8 and column 0 is file a, so (7,
  // 4) is e1 with the white king and (0, 3) is d8 with the black queen.
  const ChessGrid start = ChessGrid::read(std::nullopt);
  EXPECT_EQ(start.at(7, 4), QStringLiteral("K"));
  EXPECT_EQ(start.at(0, 3), QStringLiteral("q"));
  EXPECT_EQ(start.at(6, 0), QStringLiteral("P"));
  EXPECT_TRUE(start.at(4, 4).isEmpty());

  // Three ranks only; the first holds nine squares and keeps eight.
  const ChessGrid cut = ChessGrid::read(QStringLiteral("rnbqkbnrp/8/4P3 b - - 0 1"));
  // The ninth piece, p, is dropped, so h8 keeps its r. In 4P3 the 4 skips columns 0 to 3 and the
  // pawn lands in column 4.
  EXPECT_EQ(cut.at(0, 7), QStringLiteral("r"));
  EXPECT_EQ(cut.at(2, 4), QStringLiteral("P"));
  for (int row = 3; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) EXPECT_TRUE(cut.at(row, col).isEmpty()) << row << col;
  }
  // A run of empties past the row's end does not spill into the next row.
  const ChessGrid spill = ChessGrid::read(QStringLiteral("7k9/K7"));
  // In 7k9 the k takes column 7 and the 9 has no room left; the slash alone starts row 1, where K
  // stands in column 0.
  EXPECT_EQ(spill.at(0, 7), QStringLiteral("k"));
  EXPECT_EQ(spill.at(1, 0), QStringLiteral("K"));
}

TEST(ChessBoardTest, SquareNamesAndTheirReverse) {
  struct Case {
    const char* name;
    std::optional<ChessSquare> square;
  };
  // The digit counts from the bottom, so the row is 8 minus the digit: e2 is row 6, column 4. The
  // refused names have a file past h, a rank of 9 or 0, a letter as rank, or no rank.
  const Case cases[] = {
      {"a8", ChessSquare{0, 0}}, {"h1", ChessSquare{7, 7}}, {"e2", ChessSquare{6, 4}},
      {"i1", std::nullopt},      {"a9", std::nullopt},      {"ax", std::nullopt},
      {"a0", std::nullopt},      {"e", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chessSquareOf(QString::fromLatin1(c.name)), c.square);
    if (c.square) {
      EXPECT_EQ(chessSquareName(*c.square), QString::fromLatin1(c.name));
    }
  }
}

TEST(ChessBoardTest, WhiteBelowByDefaultAndTheBoardTurnedForBlack) {
  Host host;
  auto board = shown(host.params(std::nullopt, true));
  // squareAt() takes the row and column as seen on screen and gives the board square there;
  // squareRect() goes the other way.
  EXPECT_EQ(board->squareAt(7, 0), at("a1"));
  EXPECT_EQ(board->squareAt(0, 0), at("a8"));
  EXPECT_EQ(board->statusText(), QStringLiteral("Hraješ jako Bílí ♔"));
  // The white king's square lies in the lower half, the black one's in the upper.
  EXPECT_GT(board->squareRect(at("e1")).top(), board->squareRect(at("e8")).top());

  board->setParams(host.params(std::nullopt, true, QStringLiteral("black")));
  EXPECT_EQ(board->squareAt(0, 0), at("h1"));
  EXPECT_EQ(board->statusText(), QStringLiteral("Hraješ jako Černí ♚"));
  EXPECT_LT(board->squareRect(at("e1")).top(), board->squareRect(at("e8")).top());
  // Files are reversed as well as ranks, so the board is rotated by half a turn and not merely
  // flipped top to bottom.
  EXPECT_LT(board->squareRect(at("h1")).left(), board->squareRect(at("a1")).left());
}

TEST(ChessBoardTest, TheKingInCheckIsPaintedRed) {
  Host host;
  // Black is to move and the white rook on e2 looks up the open file at e8, so the check concerns
  // the black king and the white one on e1 must keep its plain colour.
  const QString fen = QStringLiteral("4k3/8/8/8/8/8/4R3/4K3 b - - 0 1");
  GameBoardParams params = host.params(fen, false);
  params.inCheck = true;
  auto board = shown(params);
  QColor red(0xF4, 0x43, 0x36);
  // QColor's equality includes alpha, so the expected colour needs the same 75 %.
  red.setAlphaF(0.75);
  EXPECT_EQ(board->squareColor(at("e8")), red);
  EXPECT_NE(board->squareColor(at("e1")), red);
  // The painted pixel: 75 % red over the window's background.
  const QImage picture = board->grab().toImage();
  const QRect square = board->squareRect(at("e8"));
  // Two pixels in from the corner the square's fill is sampled, away from the king drawn around
  // the middle.
  const QColor pixel = picture.pixelColor(square.topLeft() + QPoint(2, 2));
  // Over white the mix is about 247, 114 and 104: green, for example, is 0.75 × 67 + 0.25 × 255.
  // The red limit holds for any background whose own red is above 68.
  EXPECT_GT(pixel.red(), 200);
  EXPECT_LT(pixel.green(), 130);
  EXPECT_LT(pixel.blue(), 120);

  // No black king: nothing is red.
  params.session.sBoardState = QStringLiteral("8/8/8/8/8/8/4R3/4K3 b - - 0 1");
  board->setParams(params);
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) EXPECT_NE(board->squareColor({row, col}), red);
  }
  // Without the check flag neither.
  params.session.sBoardState = fen;
  params.inCheck = false;
  board->setParams(params);
  EXPECT_NE(board->squareColor(at("e8")), red);
}

TEST(ChessBoardTest, TwoTapsSendOnlyWhatTheLegalListHolds) {
  Host host;
  const QStringList legal = {QStringLiteral("e2e4"), QStringLiteral("e2e3"),
                             QStringLiteral("g1f3")};
  auto board = shown(host.params(std::nullopt, true, QStringLiteral("white"), legal));
  click(*board, "e7");  // the opponent's piece
  EXPECT_FALSE(board->selected());
  click(*board, "e2");
  EXPECT_EQ(board->selected(), at("e2"));
  EXPECT_EQ(board->statusText(), QStringLiteral("Hraješ jako Bílí ♔ — vybrána e2, tap na cíl"));
  // The marks come from the legal moves that start on the selected square: e2e4 marks e4, while f3
  // belongs to g1f3 and shows up only once g1 is selected.
  EXPECT_TRUE(board->isTargetMarked(at("e4")));
  EXPECT_FALSE(board->isTargetMarked(at("f3")));
  click(*board, "g1");  // another own piece takes the selection
  EXPECT_EQ(board->selected(), at("g1"));
  EXPECT_TRUE(board->isTargetMarked(at("f3")));
  click(*board, "g1");  // the same square again drops it
  EXPECT_FALSE(board->selected());
  click(*board, "e2");
  // A miss drops the selection, so the next attempt has to pick e2 again before e4 can count as
  // its target.
  click(*board, "e5");  // no legal move goes there
  EXPECT_FALSE(board->selected());
  EXPECT_TRUE(host.sent.isEmpty());
  click(*board, "e2");
  click(*board, "e4");
  EXPECT_EQ(host.sent, QStringList{QStringLiteral("e2e4")});
  EXPECT_FALSE(board->selected());
}

TEST(ChessBoardTest, WithoutLegalMovesEveryTwoTapMoveGoesOutAsFourCharacters) {
  Host host;
  const QString fen = QStringLiteral("8/4P3/8/8/8/8/8/K6k w - - 0 1");
  auto board = shown(host.params(fen, true));
  // An empty legal list means no restriction rather than no moves: nothing is marked as a target,
  // and the pawn's step to the last rank goes out without a piece letter or a question.
  click(*board, "e7");
  EXPECT_FALSE(board->isTargetMarked(at("e8")));
  click(*board, "e8");
  EXPECT_EQ(host.sent, QStringList{QStringLiteral("e7e8")});
  EXPECT_FALSE(board->promotionDialog());
}

TEST(ChessBoardTest, APromotionAsksForThePieceAndADismissalSendsNothing) {
  Host host;
  const QString fen = QStringLiteral("8/4P3/8/8/8/8/8/K6k w - - 0 1");
  const QStringList legal = {QStringLiteral("e7e8q"), QStringLiteral("e7e8r"),
                             QStringLiteral("e7e8b"), QStringLiteral("e7e8n")};
  auto board = shown(host.params(fen, true, QStringLiteral("white"), legal));
  click(*board, "e7");
  click(*board, "e8");
  // QPointer turns null when the dialog is destroyed, which is what the waits below watch for; a
  // plain pointer would dangle.
  QPointer<DialogOverlay> dialog = board->promotionDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->title(), QStringLiteral("Výběr figurky"));
  EXPECT_FALSE(board->selected());
  EXPECT_TRUE(host.sent.isEmpty());
  auto* knight = dialog->findChild<QToolButton*>(QStringLiteral("promotion_n"));
  ASSERT_TRUE(knight);
  EXPECT_EQ(knight->text(), QStringLiteral("Kůň"));
  EXPECT_EQ(knight->property("symbol").toString(), QStringLiteral("♞"));
  knight->click();
  // The chosen piece's letter completes the move: e7e8 and n give e7e8n.
  EXPECT_EQ(host.sent, QStringList{QStringLiteral("e7e8n")});
  ASSERT_TRUE(waitUntil([&] { return !dialog; }));

  // The parameters were not replaced after the first move, so the pawn still stands on e7 and the
  // same two taps ask again.
  click(*board, "e7");
  click(*board, "e8");
  dialog = board->promotionDialog();
  ASSERT_TRUE(dialog);
  dialog->finish(std::nullopt);  // closed without a choice
  ASSERT_TRUE(waitUntil([&] { return !dialog; }));
  // The one entry is the knight's move from the first round; the dismissal added none.
  EXPECT_EQ(host.sent.size(), 1);
}

TEST(ChessBoardTest, TheTypedMoveIsTrimmedAndBlanksSendNothing) {
  Host host;
  auto board =
      shown(host.params(std::nullopt, true, QStringLiteral("white"), {QStringLiteral("d2d4")}));
  // Selected beforehand so that the test can tell a blank entry, which leaves both the selection
  // and the text alone, from a sent one, which clears both.
  click(*board, "e2");
  board->moveField()->setText(QStringLiteral("   "));
  board->moveButton()->click();
  EXPECT_TRUE(host.sent.isEmpty());
  EXPECT_EQ(board->moveField()->text(), QStringLiteral("   "));
  EXPECT_TRUE(board->selected());
  // Not on the legal list, and sent all the same: the server decides.
  board->moveField()->setText(QStringLiteral("  e2e4 \t"));
  board->moveButton()->click();
  EXPECT_EQ(host.sent, QStringList{QStringLiteral("e2e4")});
  EXPECT_TRUE(board->moveField()->text().isEmpty());
  EXPECT_FALSE(board->selected());
}

TEST(ChessBoardTest, TheLastMoveIsMarkedOnlyWhenHighlighted) {
  Host host;
  GameBoardParams params = host.params(std::nullopt, false);
  params.lastMove = QStringLiteral("e2e4");
  auto board = shown(params);
  const QColor plainDark(0xB5, 0x88, 0x63);
  const QColor plainLight(0xF0, 0xD9, 0xB5);
  // Squares whose row and column add up to an even number are light: e4 is (4, 4) and e2 is (6,
  // 4), while e3 is (5, 4) and dark.
  EXPECT_EQ(board->squareColor(at("e4")), plainLight);
  params.highlightLastMove = true;
  board->setParams(params);
  EXPECT_EQ(board->squareColor(at("e4")), QColor(0xCD, 0xD1, 0x6F));
  EXPECT_EQ(board->squareColor(at("e2")), QColor(0xCD, 0xD1, 0x6F));
  EXPECT_EQ(board->squareColor(at("e3")), plainDark);
  // Three characters do not name two squares, so nothing is marked, not even e2, which could still
  // be read from the front.
  params.lastMove = QStringLiteral("e2e");
  board->setParams(params);
  EXPECT_EQ(board->squareColor(at("e2")), plainLight);
  EXPECT_EQ(board->squareColor(at("e4")), plainLight);
}

TEST(ChessBoardTest, WhileThePlayerCannotActTapsDoNothingAndTheWaitingTextShows) {
  Host host;
  GameBoardParams params =
      host.params(std::nullopt, false, QStringLiteral("white"), {QStringLiteral("e2e4")});
  auto board = shown(params);
  click(*board, "e2");
  click(*board, "e4");
  EXPECT_FALSE(board->selected());
  EXPECT_TRUE(host.sent.isEmpty());
  EXPECT_TRUE(board->waitingLabel()->isVisible());
  EXPECT_EQ(board->waitingLabel()->text(), QStringLiteral("Čeká se na soupeře…"));
  EXPECT_FALSE(board->moveField()->isVisible());

  // A selection made while acting draws no targets once the player cannot act.
  params.canAct = true;
  board->setParams(params);
  EXPECT_FALSE(board->waitingLabel()->isVisible());
  EXPECT_TRUE(board->moveField()->isVisible());
  click(*board, "e2");
  EXPECT_TRUE(board->isTargetMarked(at("e4")));
  // Only canAct changes between the two checks, so the vanished mark is due to it and not to a
  // different position or legal list.
  params.canAct = false;
  board->setParams(params);
  EXPECT_FALSE(board->isTargetMarked(at("e4")));
}

TEST(ChessBoardTest, ARefusedMoveLeavesNoSelection) {
  Host host;
  GameBoardParams params =
      host.params(std::nullopt, true, QStringLiteral("white"), {QStringLiteral("e2e4")});
  auto board = shown(params);
  click(*board, "e2");
  click(*board, "e4");
  ASSERT_EQ(host.sent.size(), 1);
  // The server refused it: the same position comes back, and nothing stays picked.
  board->setParams(params);
  // The selection is dropped when the move is sent, so the board needs no word of the refusal,
  // which looks like any repeated state.
  EXPECT_FALSE(board->selected());
  EXPECT_EQ(board->statusText(), QStringLiteral("Hraješ jako Bílí ♔"));
}

}  // namespace chess_board_test
