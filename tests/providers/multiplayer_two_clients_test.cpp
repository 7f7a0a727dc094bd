// Two clients play gomoku through the stand-in server, each with its own state holder: this test
// is client A; client B is this binary started again (support/second_client.h) with the server's
// address and its own user's token. A invites B, B accepts, the turns alternate until A has five
// in a row, and both read the finished game with A as the winner. A move out of turn is refused
// and changes nothing; against the bot every answer carries the bot's reply.

#include <gtest/gtest.h>

#include <memory>

#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "providers/game_provider.h"
#include "support/games_client.h"
#include "support/run_task.h"
#include "support/second_client.h"
#include "support/wait_until.h"

using namespace std::chrono_literals;
using testing_support::runTask;
using testing_support::waitUntil;

namespace multiplayer_two_clients_test {

const char* kBaseVariable = "ORVIK_TEST_GAMES_BASE_URL";
const char* kTokenVariable = "ORVIK_TEST_GAMES_TOKEN";
constexpr qint64 kA = 7;
constexpr qint64 kB = 8;

using Client = testing_support::GamesClient;
using testing_support::myTurnOrOver;

// Client B: answers the invitation, then plays row 9 from column 0 until the game is over.
TEST(MultiplayerSecondClient, Run) {
  const QString baseUrl = qEnvironmentVariable(kBaseVariable);
  const QString token = qEnvironmentVariable(kTokenVariable);
  if (baseUrl.isEmpty() || token.isEmpty()) GTEST_SKIP() << "started by MultiplayerTwoClients";
  Client b(baseUrl, token);
  ASSERT_TRUE(waitUntil(
      [&] {
        runTask(b.games->loadInvitations(), 30s);
        return !b.games->invitations().isEmpty();
      },
      30000));
  const qint64 id = b.games->invitations()[0].nSessionId;
  EXPECT_EQ(b.games->invitations()[0].nCreatorId, kA);
  runTask(b.games->respondToInvitation(id, true), 30s);
  EXPECT_TRUE(b.games->invitations().isEmpty());
  for (int col = 0; col < 15; ++col) {
    const std::optional<GameSession> s = b.waitFor(id, myTurnOrOver);
    ASSERT_TRUE(s);
    if (s->sStatus == QStringLiteral("finished")) break;
    runTask(b.games->submitMove(id, QStringLiteral("9,%1").arg(col), QStringLiteral("move")), 30s);
  }
  const std::optional<GameSession> over =
      b.waitFor(id, [](const GameSession& s) { return s.sStatus == QStringLiteral("finished"); });
  ASSERT_TRUE(over);
  EXPECT_EQ(over->nWinnerId, kA);
  EXPECT_EQ(over->sResult, QStringLiteral("player1_wins"));
}

class MultiplayerTwoClients : public ::testing::Test {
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
                                 server.store().openSession(kA).accessToken);
  }
  void TearDown() override {
    a.reset();
    ApiConfig::resetForTests();
  }
  devserver::DevServer server;
  std::unique_ptr<Client> a;
};

TEST_F(MultiplayerTwoClients, AnInvitationAcceptedAndPlayedToFiveInARow) {
  const GameSession created = runTask(a->games->createSession(
      Json::object(), QStringLiteral("piskvorky"), QStringLiteral("random"), {kB}));
  const qint64 id = created.nId;
  testing_support::SecondClient b(
      QStringLiteral("MultiplayerSecondClient.Run"),
      {{QString::fromLatin1(kBaseVariable), server.url().toString()},
       {QString::fromLatin1(kTokenVariable), server.store().openSession(kB).accessToken}});
  ASSERT_TRUE(b.started());

  for (int col = 7; col <= 11; ++col) {
    const std::optional<GameSession> s = a->waitFor(id, myTurnOrOver);
    ASSERT_TRUE(s && s->bIsMyTurn) << "col " << col;
    if (col == 7) {
      // Out of turn: refused, and neither the server's board nor the held one changes. The
      // second player tries it here, from this process, while the turn is surely not theirs:
      // tried by the first player after their own move, it raced the second process, whose
      // answer sometimes came first and made the move a rightful one.
      Client early(server.url().toString(), server.store().openSession(kB).accessToken, kB);
      const QString board = *runTask(early.games->refreshSession(id)).sBoardState;
      EXPECT_ANY_THROW(
          runTask(early.games->submitMove(id, QStringLiteral("0,0"), QStringLiteral("move"))));
      ASSERT_FALSE(early.games->sessions().isEmpty());
      EXPECT_EQ(early.games->sessions().value(0).sBoardState, board);
      EXPECT_EQ(runTask(early.games->refreshSession(id)).sBoardState, board);
    }
    runTask(a->games->submitMove(id, QStringLiteral("7,%1").arg(col), QStringLiteral("move")), 30s);
  }
  QByteArray output;
  EXPECT_TRUE(b.awaitPassed(&output)) << output.toStdString();
  const GameSession over = runTask(a->games->refreshSession(id));
  EXPECT_EQ(over.sStatus, QStringLiteral("finished"));
  EXPECT_EQ(over.nWinnerId, kA);
  EXPECT_EQ(a->games->sessions().value(0).sStatus, QStringLiteral("finished"));
}

TEST_F(MultiplayerTwoClients, AgainstTheBotEveryAnswerCarriesItsReply) {
  const GameSession created =
      runTask(a->games->createSession(Json{{"size", 7}, {"win_count", 4}},
                                      QStringLiteral("piskvorky"), QStringLiteral("random"), {0}));
  for (int moves = 0; moves < 49; ++moves) {
    const GameSession now = runTask(a->games->refreshSession(created.nId));
    if (now.sStatus != QStringLiteral("active")) break;
    ASSERT_FALSE(now.legalMoves.isEmpty());
    const MoveResult result =
        runTask(a->games->submitMove(created.nId, now.legalMoves[0], QStringLiteral("move")));
    if (result.bIsGameOver) break;
    ASSERT_TRUE(result.botMove);
    if (result.botMove->bIsGameOver) break;
  }
  EXPECT_NE(runTask(a->games->refreshSession(created.nId)).sStatus, QStringLiteral("active"));
}

bool myGuessOrOver(const GameSession& s) {
  return (s.bIsMyTurn && s.sStatus == QStringLiteral("active")) ||
         s.sStatus == QStringLiteral("finished");
}

// Client B of the code-breaking game: accepts, sets the code 1,1,2,2 and guesses wrong until the
// game is over.
TEST(MultiplayerSecondLogikClient, Run) {
  const QString baseUrl = qEnvironmentVariable(kBaseVariable);
  const QString token = qEnvironmentVariable(kTokenVariable);
  if (baseUrl.isEmpty() || token.isEmpty()) GTEST_SKIP() << "started by MultiplayerTwoClients";
  Client b(baseUrl, token);
  ASSERT_TRUE(waitUntil(
      [&] {
        runTask(b.games->loadInvitations(), 30s);
        return !b.games->invitations().isEmpty();
      },
      30000));
  const qint64 id = b.games->invitations()[0].nSessionId;
  runTask(b.games->respondToInvitation(id, true), 30s);
  runTask(b.games->submitSetup(id, Json{{"secret", {1, 1, 2, 2}}}), 30s);
  for (int guess = 0; guess < 10; ++guess) {
    const std::optional<GameSession> s = b.waitFor(id, myGuessOrOver);
    ASSERT_TRUE(s);
    if (s->sStatus == QStringLiteral("finished")) break;
    runTask(b.games->submitMove(id, QStringLiteral("5,5,5,%1").arg(guess % 6 + 1),
                                QStringLiteral("move")),
            30s);
  }
  const std::optional<GameSession> over =
      b.waitFor(id, [](const GameSession& s) { return s.sStatus == QStringLiteral("finished"); });
  ASSERT_TRUE(over);
  EXPECT_EQ(over->nWinnerId, kA);
}

// The opponent's code as this player's copy of the game holds it: in the shared board and on the
// opponent's board; none while nobody holds it.
std::optional<Json> heldOpponentCode(const GameSession& s) {
  const Json board =
      Json::parse(s.sBoardState.value_or(QStringLiteral("{}")).toStdString(), nullptr, false);
  if (board.is_object() && board.contains("secrets") && !board["secrets"][1].is_null())
    return board["secrets"][1];
  const Json theirs = Json::parse(
      s.sOpponentBoardState.value_or(QStringLiteral("{}")).toStdString(), nullptr, false);
  if (theirs.is_object() && theirs.contains("secret") && !theirs["secret"].is_null())
    return theirs["secret"];
  return std::nullopt;
}

// A and B set their codes, then guess in turns: A's first guess 1,2,1,3 against 1,1,2,2 scores one
// black and two white, B's code is nowhere in A's answers until A has cracked it in the second
// round, and then A has won.
TEST_F(MultiplayerTwoClients, CodeBreakingPlayedToItsEnd) {
  const GameSession created = runTask(a->games->createSession(
      Json::object(), QStringLiteral("logik"), QStringLiteral("random"), {kB}));
  const qint64 id = created.nId;
  testing_support::SecondClient b(
      QStringLiteral("MultiplayerSecondLogikClient.Run"),
      {{QString::fromLatin1(kBaseVariable), server.url().toString()},
       {QString::fromLatin1(kTokenVariable), server.store().openSession(kB).accessToken}});
  ASSERT_TRUE(b.started());
  ASSERT_TRUE(a->waitFor(id, [](const GameSession& s) {
    return s.sStatus == QStringLiteral("setup") || s.sStatus == QStringLiteral("active");
  }));
  runTask(a->games->submitSetup(id, Json{{"secret", {3, 3, 4, 4}}}), 30s);

  std::optional<GameSession> s = a->waitFor(id, myGuessOrOver);
  ASSERT_TRUE(s && s->bIsMyTurn);
  EXPECT_FALSE(heldOpponentCode(*s));
  runTask(a->games->submitMove(id, QStringLiteral("1,2,1,3"), QStringLiteral("move")), 30s);
  s = a->waitFor(id, myGuessOrOver);
  ASSERT_TRUE(s && s->bIsMyTurn);
  const Json mine =
      Json::parse(s->sOpponentBoardState.value_or(QString()).toStdString(), nullptr, false);
  ASSERT_TRUE(mine.is_object() && mine.contains("guesses"))
      << s->sOpponentBoardState->toStdString();
  EXPECT_EQ(mine["guesses"][0]["black"], 1);
  EXPECT_EQ(mine["guesses"][0]["white"], 2);
  EXPECT_FALSE(heldOpponentCode(*s)) << "the code stays with its owner";

  runTask(a->games->submitMove(id, QStringLiteral("1,1,2,2"), QStringLiteral("move")), 30s);
  const std::optional<GameSession> over =
      a->waitFor(id, [](const GameSession& s) { return s.sStatus == QStringLiteral("finished"); });
  ASSERT_TRUE(over);
  EXPECT_EQ(over->nWinnerId, kA);
  EXPECT_EQ(heldOpponentCode(*over), (Json{1, 1, 2, 2})) << "shown once the game is over";
  QByteArray output;
  EXPECT_TRUE(b.awaitPassed(&output)) << output.toStdString();
}

}  // namespace multiplayer_two_clients_test
