// Battleship, mill, Uno, chess and poker between two processes through the stand-in server: this
// test is client A; client B is this binary started again (support/second_client.h) with the
// server's address, its own user's token and the game to play. Each side builds its moves with the
// boards' own rules — the fleet placed by the setup page's rules and sent as its body, shots picked
// by two taps of the attack grid, mill moves tapped on the mill board's logic, Uno cards that the
// hand lets the player tap — and reads every state with the boards' readers, so client and referee
// must agree on every step to the end. Neither side ever reads the other's ships afloat or the
// other hands' cards.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <cstdio>
#include <memory>

#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "game_logic/multiplayer/battleship_board_state.h"
#include "game_logic/multiplayer/card_game_rules.h"
#include "game_logic/multiplayer/chess_board_state.h"
#include "game_logic/multiplayer/mlyn_board_state.h"
#include "models/multiplayer/card_game_states.h"
#include "support/games_client.h"
#include "support/mill_taps.h"
#include "support/run_task.h"
#include "support/second_client.h"
#include "support/wait_until.h"

using namespace std::chrono_literals;
using testing_support::runTask;
using testing_support::waitUntil;

namespace multiplayer_two_process_boards_test {

const char* kBaseVariable = "ORVIK_TEST_BOARDS_BASE_URL";
const char* kTokenVariable = "ORVIK_TEST_BOARDS_TOKEN";
const char* kGameVariable = "ORVIK_TEST_BOARDS_GAME";
constexpr qint64 kA = 7;
constexpr qint64 kB = 8;

using Client = testing_support::GamesClient;
using testing_support::myTurnOrOver;
constexpr int kLongestWaitMs = Client::kLongestWaitMs;

bool finished(const GameSession& s) { return s.sStatus == QStringLiteral("finished"); }

Json toJson(const QJsonObject& object) {
  return Json::parse(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString());
}

// ---- battleship

// The first cells of the fleet's ships, all across, in the order of their lengths (4, 3, 3, 2, 2,
// 2, 1, 1, 1, 1): rows 0, 2, 4 and 6, an empty column between ships of one row.
const QList<BattleshipCell> kFleetStarts = {{0, 0}, {0, 5}, {2, 0}, {2, 4}, {2, 7},
                                            {4, 0}, {4, 3}, {4, 5}, {4, 7}, {6, 0}};

// Places the fleet, sends it, then fires row by row until the game is over; the session as it
// ended, none when something went wrong (reported as a failure).
std::optional<GameSession> playBattleship(Client& client, qint64 session) {
  const std::optional<GameSession> setup = client.waitFor(
      session, [](const GameSession& s) { return s.sStatus == QStringLiteral("setup"); });
  EXPECT_TRUE(setup);
  if (!setup) return std::nullopt;
  FleetPlacement fleet;
  for (const BattleshipCell& start : kFleetStarts)
    EXPECT_EQ(fleet.place(start.row, start.col, true), FleetPlacement::Result::placed);
  EXPECT_TRUE(fleet.isComplete());
  QSet<BattleshipCell> ships;
  for (const ShipRecord& ship : fleet.ships()) {
    for (const BattleshipCell& cell : ship.cells()) ships.insert(cell);
  }
  runTask(client.games->submitSetup(session, toJson(fleet.body())), 30s);

  TargetPick pick;
  for (int shot = 0; shot <= 100; ++shot) {
    const std::optional<GameSession> now = client.waitFor(session, myTurnOrOver);
    EXPECT_TRUE(now) << "shot " << shot;
    if (!now) return std::nullopt;
    const BattleshipStates states =
        BattleshipStates::read(now->sMyBoardState, now->sOpponentBoardState);
    EXPECT_TRUE(states.own && states.opponent) << "shot " << shot;
    if (!states.own || !states.opponent) return std::nullopt;
    EXPECT_EQ(BattleshipGrid::own(states.own).ships, ships);
    // Of the other fleet only what is sunk, and every sunk cell was hit.
    EXPECT_FALSE(states.opponent->contains(QStringLiteral("ships")));
    const BattleshipGrid attack = BattleshipGrid::attack(states.opponent);
    EXPECT_TRUE(attack.ships.isEmpty());
    EXPECT_TRUE(attack.hits.contains(attack.sunk)) << "shot " << shot;
    if (finished(*now)) return now;
    std::optional<BattleshipCell> target;
    for (int cell = 0; cell < 100 && !target; ++cell) {
      const BattleshipCell c{cell / 10, cell % 10};
      if (!attack.shots.contains(c)) target = c;
    }
    EXPECT_TRUE(target);
    if (!target) return std::nullopt;
    EXPECT_FALSE(pick.tap(*target, true, attack.shots));
    const std::optional<QString> fired = pick.tap(*target, true, attack.shots);
    EXPECT_EQ(fired, QStringLiteral("%1,%2").arg(target->col).arg(target->row));
    if (!fired) return std::nullopt;
    runTask(client.games->submitMove(session, *fired, QStringLiteral("move")), 30s);
  }
  ADD_FAILURE() << "no end after a hundred shots";
  return std::nullopt;
}

// ---- mill

// Plays until the game is over, a capture whenever one is legal (so that stones run out before the
// quiet moves do), else the first legal move; each move tapped on the board's move logic, which
// must build the very text. `captures` counts the stones taken.
std::optional<GameSession> playMill(Client& client, qint64 session, int* captures) {
  for (int ply = 0; ply < 300; ++ply) {
    const std::optional<GameSession> now = client.waitFor(session, myTurnOrOver);
    EXPECT_TRUE(now) << "ply " << ply;
    if (!now) return std::nullopt;
    if (finished(*now)) return now;
    EXPECT_FALSE(now->legalMoves.isEmpty()) << "ply " << ply;
    if (now->legalMoves.isEmpty()) return std::nullopt;
    QString move = now->legalMoves.first();
    for (const QString& legal : now->legalMoves) {
      if (legal.contains(QLatin1Char('x'))) {
        move = legal;
        break;
      }
    }
    mlyn::MoveBuilder board;
    board.takeState(now->sBoardState);
    std::optional<QString> built;
    for (const int tap : testing_support::millTapsOf(move)) {
      EXPECT_FALSE(built) << move.toStdString();
      built = board.tap(tap, true, client.roleIn(*now));
    }
    EXPECT_EQ(built, move) << "ply " << ply;
    if (built != move) return std::nullopt;
    *captures += move.contains(QLatin1Char('x')) ? 1 : 0;
    runTask(client.games->submitMove(session, move, QStringLiteral("move")), 30s);
  }
  ADD_FAILURE() << "no end after 300 moves";
  return std::nullopt;
}

// ---- Uno

// Plays the first card of the hand that fits (a wild one naming red), else draws, until the game
// is over; every state read shows the own hand as cards and every other hand as a count only.
// `plays` counts the cards played.
std::optional<GameSession> playUno(Client& client, qint64 session, int* plays) {
  for (int turn = 0; turn < 600; ++turn) {
    const std::optional<GameSession> now = client.waitFor(session, myTurnOrOver);
    EXPECT_TRUE(now) << "turn " << turn;
    if (!now) return std::nullopt;
    const QString role = client.roleIn(*now);
    const std::optional<UnoBoardState> board = UnoBoardState::parse(now->sBoardState, role);
    EXPECT_TRUE(board) << "turn " << turn;
    if (!board) return std::nullopt;
    EXPECT_FALSE(board->hands.revealed) << "turn " << turn;
    EXPECT_EQ(board->hands.counts.size(), now->participants.size() - 1);
    for (const GameParticipant& other : now->participants) {
      if (other.sRole != role) {
        EXPECT_TRUE(board->hands.countOf(other.sRole)) << "turn " << turn;
      }
    }
    if (finished(*now)) return now;
    const std::optional<UnoCard> top = board->topDiscard();
    const std::optional<UnoFace> topFace =
        top ? std::optional<UnoFace>(UnoFace{top->value, top->colour}) : std::nullopt;
    QString move = QStringLiteral("draw");
    for (const UnoCard& card : board->hands.ownHand) {
      if (!unoCardFits(UnoFace{card.value, card.colour}, topFace, board->wildColor)) continue;
      move = card.isWild() ? QStringLiteral("play:%1:-:red").arg(card.value)
                           : QStringLiteral("play:%1:%2").arg(card.value, *card.colour);
      ++*plays;
      break;
    }
    const MoveResult result =
        runTask(client.games->submitMove(session, move, QStringLiteral("move")), 30s);
    // The answer's board and the bot's reply in it hide the other hands as well.
    for (const std::optional<QString>& text :
         {result.sBoardStateAfter,
          result.botMove ? result.botMove->sBoardStateAfter : std::optional<QString>()}) {
      if (!text) continue;
      const std::optional<UnoBoardState> after = UnoBoardState::parse(text, role);
      EXPECT_TRUE(after && !after->hands.revealed) << text->toStdString();
    }
  }
  ADD_FAILURE() << "no end after 600 turns";
  return std::nullopt;
}

// ---- chess

// The shortest mate: white opens f2f3 and g2g4, black answers e7e5 and mates with d8h4. Each move
// is tapped on the board's tap machine (from, then to), which must build the very text from the
// legal moves the server lists.
std::optional<GameSession> playChess(Client& client, qint64 session) {
  for (int ply = 0; ply < 4; ++ply) {
    const std::optional<GameSession> now = client.waitFor(session, myTurnOrOver);
    EXPECT_TRUE(now) << "ply " << ply;
    if (!now) return std::nullopt;
    if (finished(*now)) return now;
    const QString role = client.roleIn(*now);
    const ChessGrid grid = ChessGrid::read(now->sBoardState);
    const QStringList plan = role == QStringLiteral("white")
                                 ? QStringList{QStringLiteral("f2f3"), QStringLiteral("g2g4")}
                                 : QStringList{QStringLiteral("e7e5"), QStringLiteral("d8h4")};
    QString move;
    for (const QString& planned : plan) {
      if (now->legalMoves.contains(planned)) move = planned;
    }
    EXPECT_FALSE(move.isEmpty()) << role.toStdString() << " ply " << ply;
    if (move.isEmpty()) return std::nullopt;
    ChessTapMachine taps;
    const std::optional<ChessSquare> from = chessSquareOf(move.left(2));
    const std::optional<ChessSquare> to = chessSquareOf(move.mid(2, 2));
    EXPECT_TRUE(from && to);
    if (!from || !to) return std::nullopt;
    EXPECT_FALSE(taps.tap(*from, grid.at(from->row, from->col), role, now->legalMoves).move);
    const ChessTapMachine::Outcome built =
        taps.tap(*to, grid.at(to->row, to->col), role, now->legalMoves);
    EXPECT_EQ(built.move, move) << "ply " << ply;
    if (built.move != move) return std::nullopt;
    runTask(client.games->submitMove(session, move, QStringLiteral("move")), 30s);
  }
  return client.waitFor(session, finished);
}

// ---- poker

// Every turn the largest bet or raise the server offers (all in), else a call, else a check: the
// first showdown that does not split the pot ends the game. Every state read shows the own two
// cards and no other hand.
std::optional<GameSession> playPoker(Client& client, qint64 session, int* hands) {
  for (int turn = 0; turn < 200; ++turn) {
    const std::optional<GameSession> now = client.waitFor(session, myTurnOrOver);
    EXPECT_TRUE(now) << "turn " << turn;
    if (!now) return std::nullopt;
    const QString role = client.roleIn(*now);
    const std::optional<PokerBoardState> board = PokerBoardState::parse(now->sBoardState, role);
    EXPECT_TRUE(board) << "turn " << turn;
    if (!board) return std::nullopt;
    *hands = std::max(*hands, board->handNumber);
    if (finished(*now)) return now;
    // While the game runs only the own two cards are shown.
    EXPECT_FALSE(board->hands.revealed) << "turn " << turn;
    EXPECT_EQ(board->hands.ownHand.size(), PokerBoardState::kHandSize) << "turn " << turn;
    QString move;
    const QStringList& legal = now->legalMoves;
    if (!legal.isEmpty() && (legal.last().startsWith(QStringLiteral("bet:")) ||
                             legal.last().startsWith(QStringLiteral("raise:")))) {
      move = legal.last();
    } else if (legal.contains(QStringLiteral("call"))) {
      move = QStringLiteral("call");
    } else {
      move = QStringLiteral("check");
    }
    runTask(client.games->submitMove(session, move, QStringLiteral("move")), 30s);
  }
  ADD_FAILURE() << "no end after 200 turns";
  return std::nullopt;
}

// Client B: answers the invitation, then plays the named game to its end.
TEST(MultiplayerBoardsSecondClient, Run) {
  const QString baseUrl = qEnvironmentVariable(kBaseVariable);
  const QString token = qEnvironmentVariable(kTokenVariable);
  const QString game = qEnvironmentVariable(kGameVariable);
  if (baseUrl.isEmpty() || token.isEmpty())
    GTEST_SKIP() << "started by MultiplayerTwoProcessBoards";
  Client b(baseUrl, token, kB);
  ASSERT_TRUE(waitUntil(
      [&] {
        runTask(b.games->loadInvitations(), 30s);
        return !b.games->invitations().isEmpty();
      },
      kLongestWaitMs));
  const qint64 id = b.games->invitations()[0].nSessionId;
  EXPECT_EQ(b.games->invitations()[0].sGameType, game);
  runTask(b.games->respondToInvitation(id, true), 30s);
  int count = 0;
  std::optional<GameSession> over;
  if (game == QStringLiteral("battleship")) {
    over = playBattleship(b, id);
  } else if (game == QStringLiteral("mlyn")) {
    over = playMill(b, id, &count);
  } else if (game == QStringLiteral("chess")) {
    over = playChess(b, id);
  } else if (game == QStringLiteral("poker")) {
    over = playPoker(b, id, &count);
  } else {
    over = playUno(b, id, &count);
  }
  ASSERT_TRUE(over);
  EXPECT_EQ(over->sStatus, QStringLiteral("finished"));
  // Printed for the first process, which checks that both read the same end.
  std::printf("winner %lld\n", static_cast<long long>(over->nWinnerId.value_or(-1)));
}

class MultiplayerTwoProcessBoards : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    ApiConfig::setCurrentBaseUrl(server.url().toString());
    for (const auto& [id, name] : {std::pair{kA, "vedouci"}, std::pair{kB, "tabornik"}}) {
      devserver::DevUser user;
      user.id = id;
      user.username = QString::fromLatin1(name);
      server.store().addUser(user, QStringLiteral("heslo"), 1);
    }
    a = std::make_unique<Client>(server.url().toString(),
                                 server.store().openSession(kA).accessToken, kA);
  }
  void TearDown() override {
    a.reset();
    ApiConfig::resetForTests();
  }
  std::unique_ptr<testing_support::SecondClient> startB(const QString& game) {
    return std::make_unique<testing_support::SecondClient>(
        QStringLiteral("MultiplayerBoardsSecondClient.Run"),
        QList<std::pair<QString, QString>>{
            {QString::fromLatin1(kBaseVariable), server.url().toString()},
            {QString::fromLatin1(kTokenVariable), server.store().openSession(kB).accessToken},
            {QString::fromLatin1(kGameVariable), game}});
  }
  devserver::DevServer server;
  std::unique_ptr<Client> a;
};

TEST_F(MultiplayerTwoProcessBoards, BattleshipIsSetUpAndPlayedToTheLastShip) {
  const qint64 id = runTask(a->games->createSession(Json::object(), QStringLiteral("battleship"),
                                                    QStringLiteral("random"), {kB}))
                        .nId;
  const auto b = startB(QStringLiteral("battleship"));
  ASSERT_TRUE(b->started());
  const std::optional<GameSession> over = playBattleship(*a, id);
  QByteArray output;
  EXPECT_TRUE(b->awaitPassed(&output, 120000)) << output.toStdString();
  ASSERT_TRUE(over);
  // The same fleets fired at in the same order: A, who fires first, sinks the last ship first.
  EXPECT_EQ(over->nWinnerId, kA);
  EXPECT_EQ(over->sResult, QStringLiteral("player1_wins"));
  EXPECT_TRUE(output.contains(QByteArray("winner ") + QByteArray::number(kA)));
  const BattleshipStates states =
      BattleshipStates::read(over->sMyBoardState, over->sOpponentBoardState);
  EXPECT_EQ(BattleshipGrid::attack(states.opponent).sunk.size(), 20);
}

TEST_F(MultiplayerTwoProcessBoards, MillIsPlayedToItsEndWithMovesBuiltByTaps) {
  const qint64 id = runTask(a->games->createSession(Json::object(), QStringLiteral("mlyn"),
                                                    QStringLiteral("random"), {kB}))
                        .nId;
  const auto b = startB(QStringLiteral("mlyn"));
  ASSERT_TRUE(b->started());
  int captures = 0;
  const std::optional<GameSession> over = playMill(*a, id, &captures);
  QByteArray output;
  EXPECT_TRUE(b->awaitPassed(&output, 180000)) << output.toStdString();
  ASSERT_TRUE(over);
  EXPECT_GT(captures, 0);
  ASSERT_TRUE(over->sResult);
  const QHash<QString, qint64> winners = {{QStringLiteral("white_wins"), kA},
                                          {QStringLiteral("black_wins"), kB}};
  if (winners.contains(*over->sResult)) {
    EXPECT_EQ(over->nWinnerId, winners.value(*over->sResult));
  } else {
    EXPECT_EQ(*over->sResult, QStringLiteral("draw"));
  }
  EXPECT_TRUE(
      output.contains(QByteArray("winner ") + QByteArray::number(over->nWinnerId.value_or(-1))))
      << output.toStdString();
}

TEST_F(MultiplayerTwoProcessBoards, UnoIsPlayedByTwoUsersAndTheBotToItsEnd) {
  const GameSession created = runTask(a->games->createSession(Json::object(), QStringLiteral("uno"),
                                                              QStringLiteral("random"), {kB, 0}));
  ASSERT_EQ(created.participants.size(), 3);
  const auto b = startB(QStringLiteral("uno"));
  ASSERT_TRUE(b->started());
  ASSERT_TRUE(a->waitFor(
      created.nId, [](const GameSession& s) { return s.sStatus == QStringLiteral("active"); }));
  int plays = 0;
  const std::optional<GameSession> over = playUno(*a, created.nId, &plays);
  QByteArray output;
  EXPECT_TRUE(b->awaitPassed(&output, 180000)) << output.toStdString();
  ASSERT_TRUE(over);
  EXPECT_GT(plays, 0);
  ASSERT_TRUE(over->nWinnerId);
  EXPECT_TRUE(QList<qint64>({kA, kB, 0}).contains(*over->nWinnerId));
  EXPECT_TRUE(output.contains(QByteArray("winner ") + QByteArray::number(*over->nWinnerId)))
      << output.toStdString();
  // The winner's hand is empty, as each reader of the end sees it.
  const std::optional<UnoBoardState> end =
      UnoBoardState::parse(over->sBoardState, a->roleIn(*over));
  ASSERT_TRUE(end);
  for (const GameParticipant& p : over->participants) {
    if (p.nPersonId != *over->nWinnerId) continue;
    if (p.nPersonId == kA) {
      EXPECT_TRUE(end->hands.ownHand.isEmpty());
    } else {
      EXPECT_EQ(end->hands.countOf(p.sRole), 0);
    }
  }
}

TEST_F(MultiplayerTwoProcessBoards, ChessIsPlayedToMateWithMovesBuiltByTaps) {
  const qint64 id = runTask(a->games->createSession(Json::object(), QStringLiteral("chess"),
                                                    QStringLiteral("random"), {kB}))
                        .nId;
  const auto b = startB(QStringLiteral("chess"));
  ASSERT_TRUE(b->started());
  const std::optional<GameSession> over = playChess(*a, id);
  QByteArray output;
  EXPECT_TRUE(b->awaitPassed(&output, 120000)) << output.toStdString();
  ASSERT_TRUE(over);
  EXPECT_EQ(over->sStatus, QStringLiteral("finished"));
  EXPECT_EQ(over->sResult, QStringLiteral("black_wins"));
  const qint64 black = a->roleIn(*over) == QStringLiteral("black") ? kA : kB;
  EXPECT_EQ(over->nWinnerId, black);
  EXPECT_TRUE(output.contains(QByteArray("winner ") + QByteArray::number(black)))
      << output.toStdString();
}

TEST_F(MultiplayerTwoProcessBoards, PokerIsPlayedUntilOnePlayerHoldsEveryChip) {
  const qint64 id = runTask(a->games->createSession(Json::object(), QStringLiteral("poker"),
                                                    QStringLiteral("random"), {kB}))
                        .nId;
  const auto b = startB(QStringLiteral("poker"));
  ASSERT_TRUE(b->started());
  int hands = 0;
  const std::optional<GameSession> over = playPoker(*a, id, &hands);
  QByteArray output;
  EXPECT_TRUE(b->awaitPassed(&output, 180000)) << output.toStdString();
  ASSERT_TRUE(over);
  EXPECT_GE(hands, 1);
  ASSERT_TRUE(over->nWinnerId);
  EXPECT_TRUE(QList<qint64>({kA, kB}).contains(*over->nWinnerId));
  EXPECT_TRUE(output.contains(QByteArray("winner ") + QByteArray::number(*over->nWinnerId)))
      << output.toStdString();
  // The winner holds every chip, as A reads the end.
  const std::optional<PokerBoardState> end =
      PokerBoardState::parse(over->sBoardState, a->roleIn(*over));
  ASSERT_TRUE(end);
  for (const GameParticipant& p : over->participants) {
    const std::optional<int> stack = end->stackOf(p.sRole);
    ASSERT_TRUE(stack) << p.sRole.toStdString();
    if (p.nPersonId == *over->nWinnerId) {
      EXPECT_GT(*stack, 0);
    } else {
      EXPECT_EQ(*stack, 0);
    }
  }
}

}  // namespace multiplayer_two_process_boards_test
