// The gomoku and reversi boards as a player uses them (clicks on cells), the board area that
// hosts every board (unknown types, the layer over a board while a move is on its way) and the
// status banner's table.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "l10n/app_localizations.h"
#include "support/wait_until.h"
#include "widgets/multiplayer/boards/grid_boards.h"
#include "widgets/multiplayer/game_board_area.h"

namespace grid_boards_test {

// These tests click on cells as a player would and read back the header, the pending cell and the
// moves sent. The host struct builds board parameters whose move callback records into its list,
// so it must outlive the board that uses them. A first click on an empty cell only marks it, and a
// second click on the same cell sends the move. The later tests put boards into the shared board
// area, which covers them while a move is being sent, and run the status banner through a table of
// sessions in both languages.
struct Board {
  QStringList sent;
  GameBoardParams params(std::optional<QString> state, bool canAct,
                         std::optional<QString> role = QStringLiteral("x")) {
    GameBoardParams p;
    p.session.nId = 5;
    p.session.sGameType = QStringLiteral("piskvorky");
    p.session.sBoardState = std::move(state);
    p.canAct = canAct;
    p.role = std::move(role);
    // The coroutine never suspends, so a move is already in the list when the call returns and the
    // tests can check it right after the click without waiting.
    p.onMove = [this](QString move) -> QCoro::Task<void> {
      sent << move;
      co_return;
    };
    return p;
  }
};

// Sends the click to whichever child lies under the cell's centre, with the point mapped into that
// child's coordinates, so a widget covering the grid would receive it instead. The assertion ends
// only this helper; the calling test goes on.
void click(GridBoardView& board, int row, int col) {
  const QRect cell = board.cellRect(row, col);
  QWidget* target = board.childAt(cell.center());
  ASSERT_TRUE(target);
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&board, cell.center()));
}

template <class B>
std::unique_ptr<B> shown(const GameBoardParams& params) {
  auto board = std::make_unique<B>(params);
  board->resize(420, 460);
  board->show();
  // Activating the layout at once gives the grid its final geometry, so cellRect can be used
  // before the event loop has run.
  board->layout()->activate();
  return board;
}

TEST(GridBoardsTest, TwoClicksOnOneEmptyCellSendColumnCommaRowAndAClickElsewhereMovesTheMark) {
  Board host;
  // The second entry lies outside a 19 × 19 grid (25 is past index 18), yet the state is still
  // read: the side stays 19 and the first entry still occupies its cell.
  auto board = shown<PiskvorkyBoard>(
      host.params(QStringLiteral(R"({"size":19,"grid":[[0,0,"o"],[25,1,"x"]]})"), true));
  EXPECT_EQ(board->side(), 19);
  EXPECT_EQ(board->headerText(), QStringLiteral("Hraješ jako X"));
  click(*board, 0, 0);  // occupied
  EXPECT_FALSE(board->pendingCell());
  click(*board, 3, 7);
  // The helper takes row then column, while the header shows column then row, both counted from
  // one: row 3, column 7 becomes [8,4].
  EXPECT_EQ(board->headerText(), QStringLiteral("Vybráno [8,4] — klikni znovu pro potvrzení"));
  EXPECT_TRUE(host.sent.isEmpty());
  click(*board, 18, 18);
  EXPECT_EQ(board->headerText(), QStringLiteral("Vybráno [19,19] — klikni znovu pro potvrzení"));
  click(*board, 18, 18);
  EXPECT_EQ(host.sent, QStringList{QStringLiteral("18,18")});
  EXPECT_EQ(board->headerText(), QStringLiteral("Hraješ jako X"));

  // The same state keeps a pick; the opponent's move (a new state) drops it.
  click(*board, 2, 2);
  // The parameters are new objects but the state text is equal, so a refresh that brings nothing
  // new must not take the player's pick away.
  board->setParams(
      host.params(QStringLiteral(R"({"size":19,"grid":[[0,0,"o"],[25,1,"x"]]})"), true));
  EXPECT_TRUE(board->pendingCell());
  board->setParams(
      host.params(QStringLiteral(R"({"size":19,"grid":[[0,0,"o"],[5,5,"o"]]})"), true));
  EXPECT_FALSE(board->pendingCell());
  // After the drop it takes two clicks again, one to mark and one to send; a pick that had
  // survived would be sent by the first.
  click(*board, 2, 2);
  click(*board, 2, 2);
  EXPECT_EQ(host.sent.last(), QStringLiteral("2,2"));

  // While the player cannot act, clicks do nothing.
  board->setParams(host.params(std::nullopt, false, std::nullopt));
  // Without a board state the side falls back to 15, and without a role the header shows a
  // question mark.
  EXPECT_EQ(board->side(), 15);
  EXPECT_EQ(board->headerText(), QStringLiteral("Hraješ jako ?"));
  click(*board, 1, 1);
  click(*board, 1, 1);
  EXPECT_FALSE(board->pendingCell());
  // Still the two moves from before, "18,18" and "2,2".
  EXPECT_EQ(host.sent.size(), 2);
}

// On a phone's width the 15 × 15 grid keeps a margin from the window's edges, and its corner
// cells still take their clicks.
TEST(GridBoardsTest, TheGridKeepsAMarginFromTheWindowsEdges) {
  for (const QSize size : {QSize(480, 800), QSize(800, 480), QSize(1300, 800)}) {
    SCOPED_TRACE(size.width());
    Board host;
    auto board =
        shown<PiskvorkyBoard>(host.params(QStringLiteral(R"({"size":15,"grid":[]})"), true));
    board->resize(size);
    board->layout()->activate();
    const QRect first = board->cellRect(0, 0);
    const QRect last = board->cellRect(14, 14);
    EXPECT_GE(first.left(), 8);
    // QRect::right() is the last pixel inside the rectangle, so in a window 480 wide the last
    // column is 479 and the grid must end at 471 or earlier.
    EXPECT_LE(last.right(), size.width() - 1 - 8);
    EXPECT_LE(last.bottom(), size.height() - 1 - 8);
    click(*board, 14, 14);
    click(*board, 14, 14);
    EXPECT_EQ(host.sent, QStringList{QStringLiteral("14,14")});
  }
}

TEST(GridBoardsTest, ReversiShowsTheRoleAsGivenAndTakesOnlyEmptySquares) {
  Board host;
  // Case decides the colour: "W" is a white disc and "w" a black one. Short, empty and null rows
  // are allowed too, and the squares they leave out count as empty.
  const QString state = QStringLiteral(R"({"grid":[["W","w",""],[],[null]]})");
  auto board = shown<ReversiBoard>(host.params(state, true, QStringLiteral("black")));
  EXPECT_EQ(board->headerText(), QStringLiteral("Hraješ jako black"));
  EXPECT_EQ(board->grid().at(0, 0), ReversiGrid::Disc::white);
  EXPECT_EQ(board->grid().at(0, 1), ReversiGrid::Disc::black);
  click(*board, 0, 1);
  EXPECT_FALSE(board->pendingCell());
  click(*board, 0, 2);  // an empty text is an empty square
  click(*board, 2, 3);
  // Row 2, column 3 shows as [4,3] and is sent as "3,2", counted from zero with the column first.
  // The unequal numbers would reveal a swapped order, and the earlier mark on row 0 is moved, not
  // sent.
  EXPECT_EQ(board->headerText(), QStringLiteral("Vybráno [4,3] — klikni znovu pro potvrzení"));
  click(*board, 2, 3);
  EXPECT_EQ(host.sent, QStringList{QStringLiteral("3,2")});
  // This leaves a mark behind, so that the new state on the next line has something to drop.
  click(*board, 5, 5);
  board->setParams(host.params(QStringLiteral(R"({"grid":[["W","W"]]})"), true));
  EXPECT_FALSE(board->pendingCell());
}

class BoardAreaTest : public ::testing::Test {
 protected:
  void TearDown() override { AppLocalizations::setLocale(QStringLiteral("cs")); }
};

TEST_F(BoardAreaTest, UnknownTypesAndTheLayerOverEveryBoardButLudoWhileSending) {
  MultiplayerBoardArea area;
  area.resize(400, 400);
  area.show();
  GameBoardParams params;
  params.session.sGameType = QStringLiteral("x");
  params.isSubmitting = true;
  area.setParams(params);
  auto* unknown = area.findChild<QLabel*>(QStringLiteral("unknownGameType"));
  ASSERT_TRUE(unknown);
  EXPECT_TRUE(unknown->isVisible());
  EXPECT_EQ(unknown->text(), QStringLiteral("Neznámý typ hry: x"));
  // The move counts as being sent here, but there is no board to cover, so the layer stays away.
  EXPECT_FALSE(area.isCovered());
  // The switch reaches the widgets through the event queue, in more than one round.
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_TRUE(testing_support::waitUntil([&] {
    return unknown->text() == QStringLiteral("Unknown game type: x");
  })) << unknown->text().toStdString();

  for (const char* type : {"chess", "piskvorky", "reversi", "poker", "clovece_nezlob_se"}) {
    SCOPED_TRACE(type);
    params.session.sGameType = QString::fromLatin1(type);
    params.isSubmitting = true;
    area.setParams(params);
    EXPECT_FALSE(unknown->isVisible());
    // Ludo is the one type in this list that stays uncovered while sending; its registry row is
    // also the only one with ownSubmitIndicator set.
    const bool ludo = params.session.sGameType == QStringLiteral("clovece_nezlob_se");
    EXPECT_EQ(area.isCovered(), !ludo);
    if (!ludo) {
      EXPECT_EQ(area.sendingLayer()->geometry(), area.rect());
    }
    params.isSubmitting = false;
    area.setParams(params);
    EXPECT_FALSE(area.isCovered());
  }

  // The same type keeps its board (and so its pick) through new snapshots.
  params.session.sGameType = QStringLiteral("reversi");
  area.setParams(params);
  QWidget* board = area.board();
  area.setParams(params);
  // Comparing pointers shows that the widget itself was kept; a rebuilt board would look the same
  // but lose the player's pick.
  EXPECT_EQ(area.board(), board);
}

GameParticipant player(qint64 id, const char* name, const char* status = "joined") {
  GameParticipant p;
  p.nPersonId = id;
  p.sDisplayName = QString::fromUtf8(name);
  p.sStatus = QString::fromLatin1(status);
  return p;
}

TEST_F(BoardAreaTest, TheStatusBannerTable) {
  using Tone = GameStatusBanner::Tone;
  struct Row {
    const char* name;
    const char* status;
    std::optional<qint64> turn;
    QList<GameParticipant> players;
    std::optional<qint64> me;
    const char* cs;
    const char* en;
    Tone tone;
    bool invited;
  };
  const QList<GameParticipant> two = {player(7, "Jana"), player(8, "Eva")};
  const QList<GameParticipant> three = {player(7, "Jana"), player(8, "Eva"), player(9, "Petr")};
  const QList<GameParticipant> invited = {player(8, "Eva"), player(7, "Jana", "invited")};
  // With two players the opponent's turn gets the general waiting text, with three the player is
  // named. Turn 4 belongs to none of 7, 8 and 9, so it falls back to the general text. An
  // invitation is shown only to the invited person: 7 sees it, while 8 sees that the game waits
  // for acceptance.
  const Row rows[] = {
      {"my turn", "active", 7, two, 7, "Jsi na tahu!", "Your turn!", Tone::primary, false},
      {"two players", "active", 8, two, 7, "Čeká se na soupeře…", "Waiting for opponent…",
       Tone::secondary, false},
      {"three players", "active", 8, three, 7, "Na tahu: Eva", "Eva's turn", Tone::secondary,
       false},
      {"three, nobody's", "active", 4, three, 7, "Čeká se na soupeře…", "Waiting for opponent…",
       Tone::secondary, false},
      {"not a player, no turn", "active", std::nullopt, two, std::nullopt, "Čeká se na soupeře…",
       "Waiting for opponent…", Tone::secondary, false},
      {"finished", "finished", 7, two, 7, "Hra skončila — ", "Game over — ", Tone::neutral, false},
      {"abandoned", "abandoned", 7, two, 7, "Hra byla opuštěna", "Game was abandoned",
       Tone::neutral, false},
      {"invited", "waiting", std::nullopt, invited, 7, "Jsi pozván ke hře!",
       "You are invited to play!", Tone::tertiary, true},
      {"waiting", "waiting", std::nullopt, invited, 8, "Čeká na přijetí soupeřem…",
       "Waiting for opponent to accept…", Tone::tertiary, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GameSession session;
    session.sStatus = QString::fromLatin1(row.status);
    session.nCurrentTurnPersonId = row.turn;
    session.participants = row.players;
    // Every row carries a result, so the abandoned and active rows also show that it does not leak
    // into their texts.
    session.sResult = QStringLiteral("player1_wins");
    for (const char* language : {"cs", "en"}) {
      AppLocalizations::setLocale(QString::fromLatin1(language));
      const GameStatusBanner::Content content = GameStatusBanner::contentFor(session, row.me);
      const QString expected = QString::fromUtf8(language[0] == 'c' ? row.cs : row.en);
      if (session.sStatus == QStringLiteral("finished")) {
        // The table holds only the beginning of this text; the result follows it, so the test asks
        // for the prefix and for something after it.
        EXPECT_TRUE(content.text.startsWith(expected)) << content.text.toStdString();
        EXPECT_GT(content.text.size(), expected.size());
      } else {
        EXPECT_EQ(content.text, expected);
      }
      EXPECT_EQ(content.tone, row.tone);
      EXPECT_EQ(content.invited, row.invited);
    }
  }

  // Accept and Decline answer the invitation.
  AppLocalizations::setLocale(QStringLiteral("cs"));
  QList<bool> answers;
  GameStatusBanner banner([&answers](bool accept) { answers << accept; });
  GameSession session;
  session.sStatus = QStringLiteral("waiting");
  session.participants = invited;
  // Person 7 is the one with the "invited" status, which is what brings up the two buttons.
  banner.setSession(session, 7);
  banner.show();
  for (QPushButton* button : banner.findChildren<QPushButton*>()) {
    ASSERT_TRUE(button->isVisible());
    button->click();
  }
  // findChildren returns the buttons in child order, so Accept must come before Decline, and the
  // first click must leave the second button visible.
  EXPECT_EQ(answers, (QList<bool>{true, false}));
}

}  // namespace grid_boards_test
