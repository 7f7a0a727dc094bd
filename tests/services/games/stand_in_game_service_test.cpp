// The stand-in server's multiplayer games through the real server client: an invitation answered,
// turns alternating to five in a row, the refusals out of turn and of illegal moves, the bot's
// immediate reply, and sessions that only their players see.

#include <gtest/gtest.h>

#include <QHash>
#include <memory>

#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "models/multiplayer/multiplayer_records.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/game_provider.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/run_task.h"
#include "support/stand_in_player.h"
#include "support/wait_until.h"
#include "utils/spawn.h"

namespace stand_in_game_service_test {

using testing_support::runTask;

using Player = testing_support::StandInPlayer;

// Three signed-in users share one server and one device service. Persons 7 and 8 play, while 9 is
// the outsider whose calls must find nothing. The helpers go through a player's own client,
// because the server's answers differ by who asks.
class StandInGameServiceTest : public ::testing::Test {
 protected:
  // The device service is initialised before the players are built on it, and the server must be
  // listening before its URL is read.
  void SetUp() override {
    ASSERT_TRUE(server.start());
    ApiConfig::setCurrentBaseUrl(server.url().toString());
    runTask(device.init());
    a = std::make_unique<Player>(server, device, 7, "vedouci");
    b = std::make_unique<Player>(server, device, 8, "tabornik");
    c = std::make_unique<Player>(server, device, 9, "host");
  }
  void TearDown() override {
    a.reset();
    b.reset();
    c.reset();
    ApiConfig::resetForTests();
  }

  // Fetches the session afresh on each call, as p sees it: bIsMyTurn and legalMoves belong to the
  // asking player, so the same session reads differently for a and b.
  GameSession session(Player& p, qint64 id) {
    return GameSession::fromJson(runTask(p.api->fetchGameSession(id)));
  }
  // The refusal's status and text, or 0 when the move was taken.
  std::pair<int, QString> refusalOf(Player& p, qint64 id, const char* move) {
    try {
      runTask(p.api->submitGameMove(id, QString::fromLatin1(move), QStringLiteral("move")));
      return {0, {}};
    } catch (const http::RequestFailure& failure) {
      // The text carries the status as well as the server's reason, as in "HTTP 409 — Nejsi na
      // tahu", so comparing it checks both.
      return {failure.statusCode().value_or(0), failure.describeForUser()};
    }
  }

  // Members are destroyed in reverse order, so the server and the device service, from which the
  // players are built, outlive them.
  devserver::DevServer server;
  DeviceInfoService device;
  std::unique_ptr<Player> a, b, c;
};

TEST_F(StandInGameServiceTest, AnInvitedPlayerAcceptsAndTurnsAlternateToFiveInARow) {
  // The empty config leaves the board to the server's defaults, which the checks below pin down:
  // 225 squares, and a win with the fifth mark.
  const GameSession created = GameSession::fromJson(runTask(a->api->createGameSession(
      QStringLiteral("piskvorky"), Json::object(), QStringLiteral("random"), {8}, {})));
  EXPECT_EQ(created.sStatus, QStringLiteral("waiting"));
  const qint64 id = created.nId;

  const QList<Json> invitations = runTask(b->api->fetchGameInvitations());
  ASSERT_EQ(invitations.size(), 1);
  const GameInvitation invitation = GameInvitation::fromJson(invitations[0]);
  EXPECT_EQ(invitation.nSessionId, id);
  EXPECT_EQ(invitation.nCreatorId, 7);
  EXPECT_EQ(invitation.sCreatorName, QStringLiteral("vedouci"));
  // The creator is not invited to their own game; the invitation is listed for b alone.
  EXPECT_TRUE(runTask(a->api->fetchGameInvitations()).isEmpty());
  EXPECT_EQ(refusalOf(*a, id, "7,7").first, 409);  // not running before the answer

  runTask(b->api->respondToGameInvitation(id, true));
  EXPECT_TRUE(runTask(b->api->fetchGameInvitations()).isEmpty());
  GameSession mine = session(*a, id);
  EXPECT_EQ(mine.sStatus, QStringLiteral("active"));
  EXPECT_TRUE(mine.bIsMyTurn);
  // 15 × 15 = 225: on the empty board every square is open to the player whose turn it is. The
  // waiting player gets an empty list instead.
  EXPECT_EQ(mine.legalMoves.size(), 225);
  EXPECT_EQ(mine.participants.value(1).sRole, QStringLiteral("o"));
  EXPECT_FALSE(session(*b, id).bIsMyTurn);
  EXPECT_TRUE(session(*b, id).legalMoves.isEmpty());

  // Out of turn, and an occupied or malformed square: refused, nothing changes.
  EXPECT_EQ(refusalOf(*b, id, "0,0"),
            std::make_pair(409, QStringLiteral("HTTP 409 — Nejsi na tahu")));
  ASSERT_EQ(refusalOf(*a, id, "7,7").first, 0);
  // The whole board text is kept, so that the comparison after the refusals would notice a change
  // anywhere in it, not just on the square tried.
  const QString before = *session(*a, id).sBoardState;
  EXPECT_EQ(refusalOf(*b, id, "7,7"),
            std::make_pair(422, QStringLiteral("HTTP 422 — Neplatný tah (Pole je obsazené)")));
  // A malformed move gets the same status as an occupied square, 422, while a move that comes at
  // the wrong time gets 409.
  EXPECT_EQ(refusalOf(*b, id, "x").first, 422);
  EXPECT_EQ(session(*a, id).sBoardState, before);
  EXPECT_EQ(session(*b, id).sLastMove, QStringLiteral("7,7"));

  // A fills row 7, B row 9; A's fifth mark wins.
  for (int col = 8; col <= 11; ++col) {
    // B moves first in each round, since A opened with 7,7. After the round for column 11 B has
    // only four marks, 9,8 to 9,11, while A has five, 7,7 to 7,11, so the game must end there and
    // not a round earlier.
    ASSERT_EQ(refusalOf(*b, id, QStringLiteral("9,%1").arg(col).toLatin1().constData()).first, 0);
    const Json answer = runTask(
        a->api->submitGameMove(id, QStringLiteral("7,%1").arg(col), QStringLiteral("move")));
    const MoveResult result = MoveResult::fromJson(answer);
    EXPECT_EQ(result.bIsGameOver, col == 11);
    // Between two users no reply is made for anyone, so the answer holds the player's own move
    // only.
    EXPECT_FALSE(result.botMove);
  }
  for (Player* p : {a.get(), b.get()}) {
    const GameSession over = session(*p, id);
    EXPECT_EQ(over.sStatus, QStringLiteral("finished"));
    EXPECT_EQ(over.nWinnerId, 7);
    // The result does not turn with the viewer: the loser b also reads player1_wins, and nWinnerId
    // is the person's id, not a seat.
    EXPECT_EQ(over.sResult, QStringLiteral("player1_wins"));
    EXPECT_FALSE(over.bIsMyTurn);
  }
  EXPECT_EQ(refusalOf(*b, id, "0,0").first, 409);

  // Someone who does not play it sees nothing of it.
  EXPECT_TRUE(runTask(c->api->fetchGameSessions()).isEmpty());
  EXPECT_ANY_THROW(runTask(c->api->fetchGameSession(id)));
  // The game is over, yet c gets 404 where b got 409: being no player of it is decided ahead of
  // the game's state.
  EXPECT_EQ(refusalOf(*c, id, "0,0").first, 404);
}

// The player takes the first free square in reading order until the game ends. After each move the
// answer's botMove is compared with a fresh fetch, so the reply sent at once and the stored
// session must agree.
TEST_F(StandInGameServiceTest, TheBotRepliesAtOnceWithALegalMove) {
  const Json config{{"size", 9}, {"win_count", 4}};
  // Opponent 0 is the bot. It has no invitation to answer, so the session is active from the
  // start.
  const qint64 id =
      GameSession::fromJson(runTask(a->api->createGameSession(QStringLiteral("piskvorky"), config,
                                                              QStringLiteral("random"), {0}, {})))
          .nId;
  EXPECT_EQ(session(*a, id).sStatus, QStringLiteral("active"));
  int moves = 0;
  for (int r = 0; r < 9 && session(*a, id).sStatus == QStringLiteral("active"); ++r) {
    for (int col = 0; col < 9; ++col) {
      const GameSession now = session(*a, id);
      // This break leaves only the inner loop; the outer condition then sees the same status and
      // ends the sweep.
      if (now.sStatus != QStringLiteral("active")) break;
      const QString move = QStringLiteral("%1,%2").arg(r).arg(col);
      // Squares already taken, by the bot or by the player, are passed over, so the sweep submits
      // legal moves only.
      if (!now.legalMoves.contains(move)) continue;
      const MoveResult result =
          MoveResult::fromJson(runTask(a->api->submitGameMove(id, move, QStringLiteral("move"))));
      ++moves;
      // A move that ends the game may have no reply, so this check must come before the assertion
      // that there is one.
      if (result.bIsGameOver) break;
      ASSERT_TRUE(result.botMove) << move.toStdString();
      EXPECT_FALSE(result.botMove->sMove.isEmpty());
      EXPECT_FALSE(result.botMove->sMove == move);
      EXPECT_EQ(session(*a, id).sLastMove, result.botMove->sMove);
      // The legal moves sent with the reply are those the player has after it, so a client can go
      // on without fetching the session again.
      EXPECT_EQ(session(*a, id).legalMoves, result.botMove->legalMoves);
      if (result.botMove->bIsGameOver) break;
    }
  }
  EXPECT_GT(moves, 0);
  EXPECT_NE(session(*a, id).sStatus, QStringLiteral("active"));
  // The board text names its size, which shows that the config given at creation reached the game.
  EXPECT_EQ(session(*a, id).sBoardState->contains(QStringLiteral("\"size\":9")), true);
}

TEST_F(StandInGameServiceTest, DeclineAbandonAndRefusedCreations) {
  const qint64 declined = GameSession::fromJson(runTask(a->api->createGameSession(
                                                    QStringLiteral("piskvorky"), Json::object(),
                                                    QStringLiteral("random"), {8}, {})))
                              .nId;
  runTask(b->api->respondToGameInvitation(declined, false));
  EXPECT_EQ(session(*a, declined).sStatus, QStringLiteral("abandoned"));
  // A declined session drops out of the list of the one who declined, while the creator can still
  // fetch it as abandoned.
  EXPECT_TRUE(runTask(b->api->fetchGameSessions()).isEmpty());

  const qint64 left = GameSession::fromJson(runTask(a->api->createGameSession(
                                                QStringLiteral("piskvorky"), Json::object(),
                                                QStringLiteral("random"), {0}, {})))
                          .nId;
  runTask(a->api->abandonGameSession(left));
  EXPECT_EQ(session(*a, left).sStatus, QStringLiteral("abandoned"));
  EXPECT_EQ(refusalOf(*a, left, "0,0").first, 409);
  EXPECT_ANY_THROW(runTask(a->api->submitGameSetup(left, Json::object())));

  // Three lists that must not make a game: nobody at all, the creator alone, and an id that this
  // fixture has not set up.
  for (const QList<qint64>& opponents : {QList<qint64>{}, QList<qint64>{7}, QList<qint64>{99}}) {
    EXPECT_ANY_THROW(runTask(a->api->createGameSession(QStringLiteral("piskvorky"), Json::object(),
                                                       QStringLiteral("random"), opponents, {})));
  }
}

TEST_F(StandInGameServiceTest, TheFederationListsItsServersAndFindsPlayersByName) {
  const QList<Json> servers = runTask(a->api->fetchFederationServers());
  ASSERT_EQ(servers.size(), 2);
  EXPECT_EQ(servers[0].value("sDisplayName", ""), "Tábor Jih");
  const qint64 south = servers[0].value("nId", qint64(0));
  struct Row {
    const char* search;
    QList<qint64> ids;
  };
  // An empty search returns all three players, a part of a name is enough, and case does not
  // matter. The ids are compared in order.
  for (const Row& row :
       {Row{"", {41, 42, 43}}, Row{"teri", {41}}, Row{"VESEL", {42}}, Row{"nikdo", {}}}) {
    SCOPED_TRACE(row.search);
    QList<qint64> ids;
    for (const Json& p :
         runTask(a->api->searchFederationPlayers(south, QString::fromUtf8(row.search))))
      ids << p.value("nPersonId", qint64(0));
    EXPECT_EQ(ids, row.ids);
  }
  const QList<Json> known = runTask(a->api->fetchKnownFederationPlayers());
  ASSERT_EQ(known.size(), 2);
  EXPECT_EQ(known[1].value("sServerName", ""), "Tábor Sever");
  try {
    runTask(a->api->searchFederationPlayers(99, QStringLiteral("x")));
    ADD_FAILURE() << "an unknown server is found";
  } catch (const http::RequestFailure& failure) {
    EXPECT_EQ(failure.statusCode(), 404);
  }
}

// A player of another server takes the seat under their own name, flagged as remote, and the
// stand-in's bot plays for them: the game starts at once and every move gets its reply. A remote
// opponent without a server or a player is refused.
TEST_F(StandInGameServiceTest, TheBotPlaysTheSeatOfAnotherServersPlayer) {
  // The two ids are taken as Json rather than numbers, so that the refused rows below can pass a
  // null or a text in their place.
  const auto remote = [](Json serverId, Json personId, const char* nickname) {
    return Json{{"type", "remote"},
                {"serverId", std::move(serverId)},
                {"remotePersonId", std::move(personId)},
                {"sName", "Ondřej"},
                {"sSurname", "Veselý"},
                {"sNickname", nickname}};
  };
  struct Row {
    const char* nickname;
    const char* shown;
  };
  // The nickname is shown when there is one; with an empty nickname the seat shows the first name
  // and surname instead.
  for (const Row& row : {Row{"Ondra", "Ondra"}, Row{"", "Ondřej Veselý"}}) {
    SCOPED_TRACE(row.nickname);
    const GameSession created = GameSession::fromJson(runTask(
        a->api->createGameSession(QStringLiteral("piskvorky"), Json::object(),
                                  QStringLiteral("random"), {}, {remote(1, 42, row.nickname)})));
    EXPECT_EQ(created.sStatus, QStringLiteral("active"));
    ASSERT_EQ(created.participants.size(), 2);
    const GameParticipant& seat = created.participants[1];
    EXPECT_TRUE(seat.bIsRemote);
    EXPECT_EQ(seat.nRemotePersonId, 42);
    EXPECT_EQ(seat.resolvedName(), QString::fromUtf8(row.shown));
    EXPECT_FALSE(created.participants[0].bIsRemote);
    for (const char* move : {"7,7", "0,0"}) {
      const GameSession now = session(*a, created.nId);
      // The bot may already hold the wanted square, for instance 0,0 in the second round; the
      // first legal move then stands in, so the test does not depend on how the bot plays.
      const QString mine = now.legalMoves.contains(QString::fromLatin1(move))
                               ? QString::fromLatin1(move)
                               : now.legalMoves.value(0);
      const MoveResult result = MoveResult::fromJson(
          runTask(a->api->submitGameMove(created.nId, mine, QStringLiteral("move"))));
      ASSERT_TRUE(result.botMove) << "the remote seat answers";
      EXPECT_TRUE(session(*a, created.nId).bIsMyTurn);
    }
  }
  const int before = static_cast<int>(runTask(a->api->fetchGameSessions()).size());
  // No server id, a null player id and a text as server id: each must give 422, and the session
  // count afterwards shows that no half-made game was left.
  for (const Json& refused : {remote(0, 42, ""), remote(1, Json(), ""), remote("x", 42, "")}) {
    SCOPED_TRACE(refused.dump());
    try {
      runTask(a->api->createGameSession(QStringLiteral("piskvorky"), Json::object(),
                                        QStringLiteral("random"), {}, {refused}));
      ADD_FAILURE() << "created";
    } catch (const http::RequestFailure& failure) {
      EXPECT_EQ(failure.statusCode(), 422);
    }
  }
  EXPECT_EQ(runTask(a->api->fetchGameSessions()).size(), before);
}

// The state holder against the stand-in, its answers held back: a poll that left before the
// player's move answers after it with the position before the move, which must not come back.
TEST_F(StandInGameServiceTest, APollAnsweringAfterAMoveNeverPutsBackTheOlderPosition) {
  // The database is opened with a's store installed as the process-wide one. It is taken out again
  // at the end, before TearDown destroys a and the store with it.
  SecureStore::install(&a->store);
  DatabaseService database;
  runTask(database.init());
  {
    // The inner block ends the provider's life before the boxes are closed below it.
    GameProvider games(a->api.get(), &database);
    const GameSession created = runTask(games.createSession(
        Json{{"size", 9}}, QStringLiteral("piskvorky"), QStringLiteral("random"), {0}, {}));
    runTask(games.loadSessions(true));

    // From here the list's answers wait in the server while the move's answer still gets through,
    // which gives the order the test needs: poll sent, move answered, poll answered.
    server.holdAnswers(QStringLiteral("/api/v2/game/sessions"));
    bool polled = false;
    // The lambda has a name because a coroutine reads its captures through the closure object,
    // which must therefore live until the poll has finished.
    auto poll = [&]() -> QCoro::Task<void> {
      co_await games.loadSessions(true);
      polled = true;
    };
    spawn(poll(), QStringLiteral("test"), ErrorKind::caught);
    // Waiting for the held answer makes sure that the poll reached the server before the move is
    // submitted.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    const MoveResult moved =
        runTask(games.submitMove(created.nId, QStringLiteral("4,4"), QStringLiteral("move")));
    ASSERT_TRUE(moved.botMove);
    server.releaseHeld();
    ASSERT_TRUE(testing_support::waitUntil([&] { return polled; }));

    // The holder keeps the position after the bot's reply to the move (the screen shows it after
    // its pause), never the one the late poll carried.
    ASSERT_EQ(games.sessions().size(), 1);
    ASSERT_TRUE(moved.botMove->sBoardStateAfter);
    EXPECT_EQ(games.sessions().front().sBoardState, moved.botMove->sBoardStateAfter);
    // Without this the check above could pass with a board that never changed.
    EXPECT_NE(games.sessions().front().sBoardState, created.sBoardState);
    // The saved copy must resist the late poll too, not just the list in memory.
    const std::optional<Json> boxed = database.getGameSession(created.nId);
    ASSERT_TRUE(boxed);
    EXPECT_EQ(GameSession::fromJson(*boxed).sBoardState, moved.botMove->sBoardStateAfter);
  }
  testing_support::closeAllBoxes();
  SecureStore::install(nullptr);
}

}  // namespace stand_in_game_service_test

namespace stand_in_demo_games_test {

using testing_support::runTask;

TEST(StandInDemoGames, TheLeaderHasGamesPartWayAndAnInvitation) {
  devserver::DevServer server;
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(server.loadDemoData());
  ApiConfig::setCurrentBaseUrl(server.url().toString());
  DeviceInfoService device;
  runTask(device.init());
  FakeSecureStore store;
  // Puts a token for person 2 straight into the store, so the client is signed in without a login
  // call.
  store.values().insert(QStringLiteral("access_token"), server.store().openSession(2).accessToken);
  AuthService auth(&store);
  ApiService api(&auth, &device, server.url().toString());
  QList<GameSession> sessions;
  QHash<qint64, GameSession> byId;
  for (const Json& object : runTask(api.fetchGameSessions())) {
    const GameSession s = GameSession::fromJson(object);
    // Before 40 the gomoku games; from 40 on the pictures' games of their own (below).
    if (s.nId < 40 && s.sGameType == QStringLiteral("piskvorky")) sessions << s;
    byId.insert(s.nId, s);
  }
  // Two gomoku games part-way on the leader's turn, and the one the camper invited the leader to.
  ASSERT_EQ(sessions.size(), 3);
  int active = 0;
  for (const GameSession& s : sessions) {
    // The game that is not active must be the one still waiting for an answer; it is left out of
    // the count, so active ends at 2 of 3.
    if (s.sStatus != QStringLiteral("active")) {
      EXPECT_EQ(s.sGameType, QStringLiteral("piskvorky"));
      EXPECT_EQ(s.sStatus, QStringLiteral("waiting"));
      continue;
    }
    ++active;
    EXPECT_TRUE(s.bIsMyTurn);
    EXPECT_TRUE(s.sLastMove.has_value());
  }
  EXPECT_EQ(active, 2);
  // Reversi against the bot on the leader's turn, and a gomoku game the leader has won.
  EXPECT_EQ(byId.value(40).sGameType, QStringLiteral("reversi"));
  EXPECT_TRUE(byId.value(40).bIsMyTurn);
  EXPECT_FALSE(byId.value(40).legalMoves.isEmpty());
  EXPECT_EQ(byId.value(41).sStatus, QStringLiteral("finished"));
  EXPECT_EQ(byId.value(41).sResult, QStringLiteral("player1_wins"));
  // One game of every other type part-way, on the leader's turn.
  // And a logik game against the bot still waiting for the leader's code.
  QSet<QString> types;
  int settingUp = 0;
  for (const GameSession& s : byId) {
    // The type is noted before the skips below, so gomoku, reversi and the logik game in setup
    // also count towards the set of types.
    types.insert(s.sGameType);
    if (s.sGameType == QStringLiteral("piskvorky") || s.sGameType == QStringLiteral("reversi"))
      continue;
    // Only the logik game in setup is excused from being active; one such game must exist, and
    // another logik game has to be part-way like the rest.
    if (s.sGameType == QStringLiteral("logik") && s.sStatus == QStringLiteral("setup")) {
      ++settingUp;
      continue;
    }
    EXPECT_EQ(s.sStatus, QStringLiteral("active")) << s.sGameType.toStdString();
    EXPECT_TRUE(s.bIsMyTurn) << s.sGameType.toStdString();
  }
  EXPECT_EQ(settingUp, 1);
  // Sets are compared, so several games of one type count once, while a type added to the demo
  // data or dropped from it fails here.
  EXPECT_EQ(types, QSet<QString>({"chess", "piskvorky", "battleship", "reversi", "dama",
                                  "dama_czech", "mlyn", "vlci_ovce", "logik", "clovece_nezlob_se",
                                  "prsi", "uno", "poker"}));
  const QList<Json> invitations = runTask(api.fetchGameInvitations());
  ASSERT_EQ(invitations.size(), 1);
  EXPECT_EQ(GameInvitation::fromJson(invitations[0]).nCreatorId, 3);
  // This test has no fixture, so it puts the process-wide base URL back itself.
  ApiConfig::resetForTests();
}

}  // namespace stand_in_demo_games_test
