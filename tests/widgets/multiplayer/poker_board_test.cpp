// The poker table as a player sees it: badges and seats, the betting row's amounts and moves, the
// turn clock in virtual time and the notice of a finished hand.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <memory>

#include "support/virtual_waits.h"
#include "support/wait_until.h"
#include "widgets/common/snack_bar.h"
#include "widgets/multiplayer/boards/poker_board.h"

namespace poker_board_test {

using testing_support::waitUntil;

using namespace std::chrono_literals;

// The role ties a player to the keys of the board state such as "player1"; the order decides where
// the tile sits among the others.
GameParticipant seat(const char* role, qint64 order, const char* name) {
  GameParticipant p;
  p.sRole = QString::fromLatin1(role);
  p.nOrder = order;
  p.sDisplayName = QString::fromUtf8(name);
  return p;
}

// A table whose keys the cases change: hands and stacks of up to three seats.
struct Table {
  // The viewer's own hand is a list of cards, an opponent's just a number. Like the other maps
  // here, this is raw JSON that text() inserts as it stands, while phase and dealer get their
  // quotes there.
  QString hands = R"({"player1":[["A","S"],["10","Z"]],"player2":2})";
  QString stacks = R"({"player1":500,"player2":480})";
  QString bets = "{}";
  QString folded = "{}";
  QString allIn = "{}";
  QString dealer = "player1";
  QString phase = "preflop";
  int bigBlind = 20;
  int pot = 30;
  int hand = 1;
  QString community = "[]";
  // Each arg() call fills the lowest-numbered places still left, so the calls must follow the
  // numbering: three strings, three numbers, then the last five strings. A value holding a percent
  // sign and a digit would be taken for a place by a later call.
  QString text() const {
    return QStringLiteral(R"({"hands":%1,"phase":"%2","dealerRole":"%3","smallBlind":10,)"
                          R"("bigBlind":%4,"pot":%5,"handNumber":%6,"community":%7,)"
                          R"("stacks":%8,"bets":%9,"folded":%10,"allIn":%11})")
        .arg(hands, phase, dealer)
        .arg(bigBlind)
        .arg(pot)
        .arg(hand)
        .arg(community, stacks, bets, folded, allIn);
  }
};

// Holds what a board refers to through its callbacks: the sent moves and the virtual time. A test
// therefore declares its Host before the board, so that the board is destroyed first.
struct Host {
  QStringList sent;
  testing_support::VirtualWaits time;
  QList<GameParticipant> participants = {seat("player1", 0, "Já"), seat("player2", 1, "Eva")};
  GameBoardParams params(const Table& table, bool canAct) {
    GameBoardParams p;
    p.session.nId = 4;
    p.session.sBoardState = table.text();
    p.session.participants = participants;
    p.canAct = canAct;
    p.role = QStringLiteral("player1");
    // The co_return makes this lambda a coroutine. A QCoro task runs at once up to its first
    // suspension, and there is none here, so the move is in sent as soon as the click returns.
    p.onMove = [this](QString move) -> QCoro::Task<void> {
      sent << move;
      co_return;
    };
    return p;
  }
  // Replaces the board's timed wait with the virtual one, so a minute on the turn clock costs no
  // real time and moves on only through pass().
  std::unique_ptr<PokerBoard> board(const Table& table, bool canAct) {
    auto made = std::make_unique<PokerBoard>(
        params(table, canAct), nullptr,
        TimedWait([this](std::chrono::milliseconds d) { return time.wait(d); }));
    made->resize(480, 800);
    made->show();
    return made;
  }
  // One second after another, each seen by the clock before the next.
  void pass(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      time.advance(1s);
      QCoreApplication::processEvents();
    }
  }
  // Lets every clock left waiting see its board gone.
  ~Host() { pass(1); }
};

TEST(PokerBoardTest, BettingRowSizesTheBetWithinItsBoundsAndSendsIt) {
  struct Case {
    const char* name;
    QString bets;
    int stack;
    QString check;
    QString bet;
    std::optional<std::pair<int, int>> slider;  // min, max in chips
    int steps;
    bool presets;
    QString sent;
  };
  // The slider steps by the big blind of 20. With nothing bet it runs from 20 to 500, which is 480
  // / 20 = 24 steps. In the raise the least total is 40 + 20 = 60 and the most 20 already bet +
  // 200 = 220, so 160 / 20 = 8 steps. The short stack reaches 10 + 30 = 40 at most, below the
  // least raise of 60, so there is no slider and the one amount left is 40.
  const QList<Case> cases = {
      {"nothing bet", "{}", 500, "Zkontrolovat", "Vsadit (20)", std::pair{20, 500}, 24, true,
       "bet:20"},
      {"a raise", R"({"player1":20,"player2":40})", 200, "Dorovnat 20", "Navýšit (60)",
       std::pair{60, 220}, 8, true, "raise:60"},
      {"short stack", R"({"player1":10,"player2":40})", 30, "Dorovnat 30", "Navýšit (40)",
       std::nullopt, 0, false, "raise:40"},
  };
  for (const Case& c : cases) {
    Host host;
    Table table;
    table.bets = c.bets;
    table.stacks = QStringLiteral(R"({"player1":%1,"player2":480})").arg(c.stack);
    auto board = host.board(table, true);
    PokerActionControls* row = board->controls();
    ASSERT_TRUE(row) << c.name;
    EXPECT_EQ(row->checkButton()->text(), c.check) << c.name;
    EXPECT_EQ(row->betButton()->text(), c.bet) << c.name;
    EXPECT_EQ(row->slider() != nullptr, c.slider.has_value()) << c.name;
    if (c.slider) {
      EXPECT_EQ(row->amounts().minTarget, c.slider->first) << c.name;
      EXPECT_EQ(row->amounts().maxTotal, c.slider->second) << c.name;
      EXPECT_EQ(row->slider()->maximum(), c.steps) << c.name;
    }
    EXPECT_EQ(row->halfPotButton()->isEnabled(), c.presets) << c.name;
    EXPECT_EQ(row->potButton()->isEnabled(), c.presets) << c.name;
    EXPECT_TRUE(row->allInButton()->isEnabled()) << c.name;
    row->betButton()->click();
    // The amount sent is the total bet of the round, not the chips added: "raise:60" from a player
    // who already has 20 in. Comparing the whole list also shows that one click sends one move.
    EXPECT_EQ(host.sent, QStringList{c.sent}) << c.name;
  }
}

TEST(PokerBoardTest, TheRowStartsAfreshOnlyWhenHandPhaseOrHighestBetChange) {
  Host host;
  Table table;
  auto board = host.board(table, true);
  // All-in here only sets the amount to the full stack of 500; sending it takes the bet button.
  board->controls()->allInButton()->click();
  EXPECT_EQ(board->controls()->betButton()->text(), QStringLiteral("Vsadit (500)"));
  table.pot = 31;  // another state with the same key keeps the chosen amount
  board->setParams(host.params(table, true));
  EXPECT_EQ(board->controls()->amount(), 500);
  // A new phase starts the row afresh, so the amount falls from the chosen 500 back to the
  // smallest bet, one big blind.
  table.phase = "flop";
  board->setParams(host.params(table, true));
  EXPECT_EQ(board->controls()->amount(), 20);
  // No big blind: the slider still steps, by one chip.
  table.bigBlind = 0;
  // The hand number has to change along with the blind, because the blind is not part of what
  // makes the row start afresh. The next step raises it again for the same reason.
  table.hand = 2;
  board->setParams(host.params(table, true));
  EXPECT_EQ(board->controls()->slider()->maximum(), 500);
  // Without chips only fold and check or call.
  table.stacks = R"({"player1":0,"player2":480})";
  table.hand = 3;
  board->setParams(host.params(table, true));
  EXPECT_FALSE(board->controls()->betButton());
  EXPECT_FALSE(board->controls()->allInButton());
}

TEST(PokerBoardTest, ClockCountsAMinuteTurnsRedAtTenAndChecksOrFoldsAtZero) {
  // Without a debt the clock that runs out checks; with 40 to call it folds, since a check would
  // not be allowed.
  for (const bool owed : {false, true}) {
    Host host;
    Table table;
    if (owed) table.bets = R"({"player2":40})";
    auto board = host.board(table, true);
    EXPECT_EQ(board->clockText(), QStringLiteral("0:60"));
    // 50 seconds leave 10, the first value shown as urgent. One more gives 9, padded to two
    // digits, and the last nine complete the minute, at which the move is sent.
    host.pass(50);
    EXPECT_EQ(board->clockText(), QStringLiteral("0:10"));
    EXPECT_TRUE(board->clockUrgent());
    host.pass(1);
    EXPECT_EQ(board->clockText(), QStringLiteral("0:09"));
    EXPECT_TRUE(host.sent.isEmpty());
    host.pass(9);
    EXPECT_EQ(host.sent, QStringList{owed ? QStringLiteral("fold") : QStringLiteral("check")});
  }

  // Not created with canAct: no clock until it turns on; a new state does not restart it.
  Host host;
  Table table;
  auto board = host.board(table, false);
  EXPECT_TRUE(board->clockText().isEmpty());
  // More than a full minute passes while the player cannot act, yet the clock starts at 60 once
  // the turn comes.
  host.pass(70);
  board->setParams(host.params(table, true));
  EXPECT_EQ(board->clockText(), QStringLiteral("0:60"));
  host.pass(1);
  table.pot = 40;
  board->setParams(host.params(table, true));
  EXPECT_EQ(board->clockText(), QStringLiteral("0:59"));
  // Losing the turn stops the running clock: 70 more seconds send no move, although 59 were left.
  board->setParams(host.params(table, false));
  host.pass(70);
  EXPECT_TRUE(host.sent.isEmpty());
}

// Searches the whole window, since the bar need not be a child of the board. Hidden bars are
// passed over, and without a visible one the result is empty.
QString visibleSnack(QWidget* board) {
  for (SnackBar* bar : board->window()->findChildren<SnackBar*>())
    if (bar->isVisible()) return bar->text();
  return QString();
}

TEST(PokerBoardTest, ANewHandNumberTellsThePreviousHandIsFinished) {
  Host host;
  Table table;
  table.hand = 3;
  auto board = host.board(table, false);
  // The first state a board sees must not count as a change of hand, even with number 3. Handling
  // the pending events first gives a wrong notice the chance to appear.
  QApplication::processEvents();
  EXPECT_TRUE(visibleSnack(board.get()).isEmpty());
  table.hand = 4;
  board->setParams(host.params(table, false));
  ASSERT_TRUE(waitUntil([&] {
    return visibleSnack(board.get()) == QStringLiteral("Ruka č. 3 dokončena");
  })) << visibleSnack(board.get()).toStdString();
}

TEST(PokerBoardTest, SeatsShowBlindsEliminationAndFollowTheSeatOrder) {
  Host host;
  Table table;
  table.dealer = "player1";
  auto board = host.board(table, false);
  // Heads-up: the dealer posts the small blind.
  EXPECT_EQ(board->ownBadges(), (QStringList{"D", "SB"}));
  ASSERT_EQ(board->seats().size(), 1);
  EXPECT_EQ(board->seats()[0]->badges(), QStringList{"BB"});
  EXPECT_EQ(board->communityCards(), 0);

  // player3 sits before player2 by order, although the hands name them the other way round. "zz"
  // has a hand but no participant and comes last.
  host.participants = {seat("player1", 0, "Já"), seat("player3", 1, "Ota"),
                       seat("player2", 2, "Eva")};
  table.hands = R"({"player1":[],"player2":2,"player3":2,"zz":2})";
  table.stacks = R"({"player1":0,"player2":300,"player3":0})";
  // Both players without chips are also marked as folded, so the checks below show that being out
  // takes precedence in the status.
  table.folded = R"({"player3":true,"player1":true})";
  table.community = R"([["Q","S"],["J","S"],["9","K"]])";
  table.dealer = "player2";
  board->setParams(host.params(table, false));
  QStringList order;
  for (PokerSeatTile* tile : board->seats()) order << tile->seat().role;
  EXPECT_EQ(order, (QStringList{"player3", "player2", "zz"}));
  // One seat with chips: no blinds anywhere.
  for (PokerSeatTile* tile : board->seats()) EXPECT_EQ(tile->badges().contains("SB"), false);
  EXPECT_EQ(board->seats()[1]->badges(), QStringList{"D"});
  EXPECT_EQ(board->seats()[0]->statusText(), QStringLiteral("Vypadl"));
  EXPECT_DOUBLE_EQ(board->seats()[0]->opacity(), 0.4);
  // Missing from "stacks": not out, stack 0.
  EXPECT_FALSE(board->seats()[2]->seat().eliminated);
  EXPECT_EQ(board->ownStatus(), QStringLiteral("Vypadl"));
  EXPECT_EQ(board->communityCards(), 3);
}

// A seat whose every chip is in this hand's pot still plays it: its bet shows, not "Vypadl"; the
// same seat with no chips after the hand is out.
TEST(PokerBoardTest, AnAllInSeatIsNotEliminated) {
  Host host;
  Table table;
  table.stacks = R"({"player1":20,"player2":0})";
  table.bets = R"({"player2":480})";
  table.allIn = R"({"player2":true})";
  auto board = host.board(table, false);
  ASSERT_EQ(board->seats().size(), 1);
  EXPECT_FALSE(board->seats()[0]->seat().eliminated);
  EXPECT_NE(board->seats()[0]->statusText(), QStringLiteral("Vypadl"));
  EXPECT_DOUBLE_EQ(board->seats()[0]->opacity(), 1.0);
  // The stack stays at 0. Without a bet and the all-in mark, nothing of the seat is left in play,
  // so it now counts as out.
  table.bets = "{}";
  table.allIn = R"({"player2":false})";
  board->setParams(host.params(table, false));
  EXPECT_EQ(board->seats()[0]->statusText(), QStringLiteral("Vypadl"));
}

TEST(PokerBoardTest, AStateWithoutSmallBlindOrAllInShowsOnlyTheProgressRing) {
  Host host;
  Table table;
  // Each text includes the comma next to its key, so the state stays valid JSON after the removal
  // and lacks just that key. The spelling must match what Table::text() writes, because remove()
  // silently does nothing when the text is not found.
  for (const char* key : {R"("smallBlind":10,)", R"(,"allIn":{})"}) {
    // Built anew for each key, so the second state lacks only "allIn". It is the player's turn in
    // both, which shows that the missing key is what keeps the betting row away.
    GameBoardParams params = host.params(table, true);
    params.session.sBoardState->remove(QString::fromUtf8(key));
    auto board = std::make_unique<PokerBoard>(params);
    EXPECT_TRUE(board->isLoading()) << key;
    EXPECT_FALSE(board->controls()) << key;
  }
}

}  // namespace poker_board_test
