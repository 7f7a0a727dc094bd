// The multiplayer state holder against a scripted server and the real boxes: cache-first loads,
// participants kept, the poll's timer and lifecycle registration, the chat counters, creation,
// answers that arrive late or out of order, pushes during a refresh, an unreadable session in a
// list, and clearing at sign-out.

#include <gtest/gtest.h>

#include "platform/secure_store/fake_secure_store.h"
#include "providers/game_provider.h"
#include "services/api/endpoint_fixture.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/wait_until.h"
#include "utils/spawn.h"

using namespace endpoint_test;
using testing_support::runTask;
using testing_support::waitUntil;

namespace game_provider_test {

const QString kSessions = QStringLiteral("/api/v2/game/sessions");
const QString kInvitations = QStringLiteral("/api/v2/game/invitations");

// A null for the participants leaves the field out altogether, as in a list that does not mention
// them; an empty array is sent as such. By default there is one participant, person 7.
Json sessionJson(qint64 id, const char* board = "b", bool myTurn = false,
                 Json participants = Json::array({{{"nPersonId", 7}, {"sRole", "X"}}})) {
  Json s{{"nId", id},
         {"sGameType", "piskvorky"},
         {"sStatus", "active"},
         {"sBoardState", board},
         {"bIsMyTurn", myTurn}};
  if (!participants.is_null()) s["participants"] = std::move(participants);
  return s;
}
Json listOf(std::initializer_list<Json> sessions) { return Json{{"data", Json(sessions)}}; }

// Each test runs the provider against the scripted server of the base class and a real database
// whose secure store is a fake. What a load did can thus be checked in three places: the held
// sessions, the boxes and the requests the server recorded.
class GameProviderTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    // In place before the database starts and removed after the boxes are closed, so the boxes
    // live wholly within the fake store.
    SecureStore::install(&secure);
    runTask(database.init());
    // Empties both boxes, so a test does not begin with what an earlier one stored.
    QList<Json> none;
    runTask(database.saveGameSessions(none));
    runTask(database.saveGameInvitations(none));
    games = std::make_unique<GameProvider>(api.get(), &database);
    // Connected once the boxes are ready; the count covers the whole test, so a check of it must
    // allow for earlier loads.
    QObject::connect(games.get(), &ChangeNotifier::changed, [this] { ++notifications; });
  }
  void TearDown() override {
    // The provider uses the database, so it goes before the boxes are closed.
    games.reset();
    testing_support::closeAllBoxes();
    SecureStore::install(nullptr);
    EndpointTest::TearDown();
  }
  QList<qint64> ids() const {
    QList<qint64> out;
    for (const GameSession& s : games->sessions()) out << s.nId;
    return out;
  }
  // Null when the session is not held. The tests look a session up again after each change of the
  // list instead of keeping the pointer.
  const GameSession* heldSession(qint64 id) const {
    for (const GameSession& s : games->sessions())
      if (s.nId == id) return &s;
    return nullptr;
  }
  // No value means that the box has no such session, which differs from a stored session with an
  // empty board.
  std::optional<QString> boxedBoard(qint64 id) const {
    const std::optional<Json> stored = database.getGameSession(id);
    if (!stored) return std::nullopt;
    return GameSession::fromJson(*stored).sBoardState;
  }

  FakeSecureStore secure;
  DatabaseService database;
  std::unique_ptr<GameProvider> games;
  int notifications = 0;
};

TEST_F(GameProviderTest, CacheFirstThenTheServersListWithTwoNotifications) {
  // The box has 1 and 2 and the server will list 2 and 3, so one load shows a session removed, one
  // updated and one added.
  runTask(database.saveGameSessions({sessionJson(1, "cached"), sessionJson(2, "cached")}));
  bool release = false;
  ScriptedReply slowList =
      reply(200, listOf({sessionJson(2, "fresh", false, nullptr), sessionJson(3)}));
  // Holds the answer back until the test releases it, which leaves time to look at the state
  // between the box and the server.
  slowList.readyWhen = [&release] { return release; };
  server.on("GET", kSessions, slowList);
  bool done = false;
  // The captures live in this lambda object, not in the coroutine, so the lambda is a named local
  // and the test waits for done before leaving its scope.
  auto load = [&]() -> QCoro::Task<void> {
    co_await games->loadSessions();
    done = true;
  };
  // Returns when the load has to wait for the server. The box has been read by then, so the checks
  // that follow need no turn of the event loop.
  spawn(load(), QStringLiteral("test"), ErrorKind::caught);
  // The box's sessions show at once; nothing is loading.
  EXPECT_EQ(ids(), (QList<qint64>{1, 2}));
  EXPECT_FALSE(games->isLoading());
  EXPECT_EQ(notifications, 1);
  release = true;
  ASSERT_TRUE(waitUntil([&] { return done; }));
  // One notification for the box and one for the server's list; the load adds no third for its
  // end.
  EXPECT_EQ(notifications, 2);
  EXPECT_EQ(ids(), (QList<qint64>{2, 3}));
  EXPECT_EQ(heldSession(2)->sBoardState, QStringLiteral("fresh"));
  // Listed without participants: those it had are kept.
  ASSERT_EQ(heldSession(2)->participants.size(), 1);
  EXPECT_EQ(heldSession(2)->participants[0].nPersonId, 7);
  // A session the server no longer lists leaves the box as well as the memory.
  EXPECT_FALSE(database.getGameSession(1));
  EXPECT_EQ(boxedBoard(2), QStringLiteral("fresh"));
  EXPECT_EQ(games->error(), std::nullopt);
}

TEST_F(GameProviderTest, ParticipantsComeFromMemoryThenTheBox) {
  // Puts session 4 in memory together with participant 9.
  server.on("GET", kSessions,
            reply(200, listOf({sessionJson(4, "a", false, Json::array({{{"nPersonId", 9}}}))})));
  runTask(games->loadSessions(true));
  // Written straight to the box, behind the provider's back, so the participant of session 5
  // cannot come from memory.
  runTask(
      database.saveGameSession(sessionJson(5, "boxed", false, Json::array({{{"nPersonId", 11}}}))));
  // Sessions 4 and 5 now come without the field, while 6 has an empty array and is known nowhere
  // else, so it ends with no participants.
  server.on(
      "GET", kSessions,
      reply(200, listOf({sessionJson(4, "a", false, nullptr), sessionJson(5, "s", false, nullptr),
                         sessionJson(6, "s", false, Json::array())})));
  runTask(games->loadSessions(true));
  // value(0) gives a default participant when the list is empty, so a lost one shows as a wrong
  // number and not as a crash.
  EXPECT_EQ(heldSession(4)->participants.value(0).nPersonId, 9);   // from memory
  EXPECT_EQ(heldSession(5)->participants.value(0).nPersonId, 11);  // from the box
  EXPECT_TRUE(heldSession(6)->participants.isEmpty());
}

TEST_F(GameProviderTest, ForcedAndOfflineLoads) {
  bool release = false;
  ScriptedReply slow = reply(200, listOf({}));
  slow.readyWhen = [&release] { return release; };
  server.on("GET", kSessions, slow);
  bool done = false;
  auto load = [&]() -> QCoro::Task<void> {
    co_await games->loadSessions(true);
    done = true;
  };
  spawn(load(), QStringLiteral("test"), ErrorKind::caught);
  // A forced load with nothing in memory shows that it is loading, unlike the load from the box in
  // the test before, which had sessions to show at once.
  EXPECT_TRUE(games->isLoading());
  release = true;
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_FALSE(games->isLoading());

  // Offline: an unforced load shows the box without an error; a forced one with nothing in memory
  // shows the error even though the box holds sessions.
  runTask(database.saveGameSessions({sessionJson(8)}));
  // Takes the place of the earlier script for this path, so from here on the connection is
  // dropped.
  server.on("GET", kSessions, ScriptedReply::dropped());
  runTask(games->loadSessions());
  EXPECT_EQ(ids(), QList<qint64>{8});
  EXPECT_EQ(games->error(), std::nullopt);
  // A second provider over the same box but with an empty memory, as the first one already holds
  // session 8.
  GameProvider fresh(api.get(), &database);
  runTask(fresh.loadSessions(true));
  EXPECT_TRUE(fresh.sessions().isEmpty());
  EXPECT_TRUE(fresh.error().has_value());
  // The first provider still has its session, so a failed forced load keeps it and reports no
  // error.
  runTask(games->loadSessions(true));
  EXPECT_EQ(ids(), QList<qint64>{8});
  EXPECT_EQ(games->error(), std::nullopt);
}

TEST_F(GameProviderTest, AnUnreadableSessionIsSkippedAndTheListStillUpdates) {
  Json bad = sessionJson(2);
  // A text where a list belongs makes this one session unreadable while the answer as a whole
  // stays valid.
  bad["participants"] = "nobody";
  server.on("GET", kSessions, reply(200, listOf({sessionJson(1), bad, sessionJson(3)})));
  runTask(games->loadSessions(true));
  EXPECT_EQ(ids(), (QList<qint64>{1, 3}));
  // The unreadable session comes first this time, so reading must go on after it, and the sessions
  // of the earlier list still have to go.
  server.on("GET", kSessions, reply(200, listOf({bad, sessionJson(4)})));
  runTask(games->loadSessions(true));
  EXPECT_EQ(ids(), QList<qint64>{4});
}

TEST_F(GameProviderTest, PollingTimerRegistrationAndChatCounters) {
  games->startPolling();
  // Starting twice leaves one registration, so the single stop that matters below takes everything
  // away.
  games->startPolling();
  EXPECT_TRUE(games->isPollTimerActive());
  EXPECT_EQ(games->lifecycleRegistrations(), 1);
  EXPECT_EQ(GameProvider::kPollIntervalMs, 30000);
  games->stopPolling();
  games->stopPolling();
  EXPECT_FALSE(games->isPollTimerActive());
  EXPECT_EQ(games->lifecycleRegistrations(), 0);
  // While polling, this pair would pause the timer and start it again; with polling off it must
  // not bring the timer back.
  games->didChangeAppLifecycleState(Qt::ApplicationSuspended);
  games->didChangeAppLifecycleState(Qt::ApplicationActive);
  EXPECT_FALSE(games->isPollTimerActive());  // ignored while polling is off

  int calls = 0;
  const int handle = games->addChatPushListener(7, [&calls] { ++calls; });
  // A listener is called once for each increment, whatever its size: adding 3 and then 2 makes the
  // count 5 and the calls 2.
  games->incrementChatUnreadBy(7, 3);
  EXPECT_EQ(games->chatUnread(), (QHash<qint64, int>{{7, 3}}));
  games->incrementChatUnreadBy(7, 2);
  EXPECT_EQ(games->chatUnread(), (QHash<qint64, int>{{7, 5}}));
  EXPECT_EQ(calls, 2);
  // Counts for session 8 without calling the listener, which was added for session 7.
  games->incrementChatUnread(8);
  EXPECT_EQ(games->chatUnreadFor(8), 1);
  EXPECT_EQ(calls, 2);
  // Both the session and the handle must match. These two removals each get one of them wrong, so
  // the next increment still reaches the listener.
  games->removeChatPushListener(9, handle);
  games->removeChatPushListener(7, handle + 1);
  games->incrementChatUnread(7);
  EXPECT_EQ(calls, 3);
  games->removeChatPushListener(7, handle);
  games->incrementChatUnread(7);
  EXPECT_EQ(calls, 3);
  games->clearChatUnread(7);
  EXPECT_EQ(games->chatUnreadFor(7), 0);
}

TEST_F(GameProviderTest, CreateSendsTheBodyAndKeepsTheSession) {
  server.on("POST", kSessions, reply(201, Json{{"data", sessionJson(12)}}));
  // The last argument lists the opponents by person; the 0 goes out as a local opponent with that
  // number.
  const GameSession created = runTask(games->createSession(
      Json{{"size", 15}}, QStringLiteral("piskvorky"), QStringLiteral("random"), {0}));
  EXPECT_EQ(created.nId, 12);
  // Compares the raw bytes, so the order of the fields matters here as well as their values.
  EXPECT_EQ(server.requests().last().body,
            QByteArray(R"({"sGameType":"piskvorky","opponents":[{"type":"local","personId":0}],)"
                       R"("sConfigJson":{"size":15},"sBotDifficulty":"random"})"));
  EXPECT_EQ(ids(), QList<qint64>{12});
  EXPECT_TRUE(database.getGameSession(12));

  // An empty list is not kept: the second call asks the server again and gets one entry, and the
  // third is answered from memory. That makes two requests for three calls.
  server.on("GET", "/api/v2/federation/servers", reply(200, Json{{"data", Json::array()}}));
  EXPECT_TRUE(runTask(games->loadFederationServers()).isEmpty());
  server.on("GET", "/api/v2/federation/servers",
            reply(200, Json{{"data", Json::array({{{"nId", 2}, {"sDisplayName", "Sever"}}})}}));
  EXPECT_EQ(runTask(games->loadFederationServers()).size(), 1);
  EXPECT_EQ(runTask(games->loadFederationServers()).size(), 1);
  EXPECT_EQ(server.requestsTo("GET", "/api/v2/federation/servers").size(), 2);
}

TEST_F(GameProviderTest, AnOlderPollNeverPutsBackThePositionBeforeAMove) {
  server.on("GET", kSessions, reply(200, listOf({sessionJson(1, "before", true)})));
  runTask(games->loadSessions(true));
  bool release = false;
  // The poll's answer is a picture from before the move, with the old board and the turn still the
  // user's.
  ScriptedReply poll = reply(200, listOf({sessionJson(1, "before", true)}));
  poll.readyWhen = [&release] { return release; };
  server.on("GET", kSessions, poll);
  bool done = false;
  auto load = [&]() -> QCoro::Task<void> {
    co_await games->loadSessions();
    done = true;
  };
  spawn(load(), QStringLiteral("test"), ErrorKind::caught);
  // The first request was the forced load. Waiting for the second makes sure that the poll set out
  // before the move.
  ASSERT_TRUE(waitUntil([&] { return server.requestsTo("GET", kSessions).size() == 2; }));
  server.on("POST", "/api/v2/game/session/1/move",
            reply(200, Json{{"data", {{"sBoardStateAfter", "after"}, {"nextTurnPersonId", 8}}}}));
  runTask(games->submitMove(1, QStringLiteral("7,7"), QStringLiteral("move")));
  // The poll is answered after the move has been applied, so its list is older than what is held
  // and must change neither the memory nor the box.
  release = true;
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(heldSession(1)->sBoardState, QStringLiteral("after"));
  EXPECT_FALSE(heldSession(1)->bIsMyTurn);
  EXPECT_EQ(boxedBoard(1), QStringLiteral("after"));
}

TEST_F(GameProviderTest, ListsAnsweringInReverseAndAnAbandonedSession) {
  bool releaseFirst = false;
  int served = 0;
  // A function in place of a fixed answer, so the two requests to the same path can be told apart
  // by their number: the first is held back, the second answered at once.
  server.on("GET", kSessions, [&](const RecordedRequest&) {
    ++served;
    if (served == 1) {
      ScriptedReply first = reply(200, listOf({sessionJson(1, "old"), sessionJson(2)}));
      first.readyWhen = [&releaseFirst] { return releaseFirst; };
      return first;
    }
    return reply(200, listOf({sessionJson(1, "new"), sessionJson(2)}));
  });
  bool firstDone = false;
  auto first = [&]() -> QCoro::Task<void> {
    co_await games->loadSessions(true);
    firstDone = true;
  };
  spawn(first(), QStringLiteral("test"), ErrorKind::caught);
  ASSERT_TRUE(waitUntil([&] { return served == 1; }));
  // Starts after the first load but finishes before it, so its board is the newer one.
  runTask(games->loadSessions(true));
  EXPECT_EQ(heldSession(1)->sBoardState, QStringLiteral("new"));
  server.on("DELETE", "/api/v2/game/sessions/2", reply(200, Json::object()));
  runTask(games->abandonSession(2));
  EXPECT_EQ(ids(), QList<qint64>{1});
  // The list released here still has the old board of session 1 and the abandoned session 2.
  releaseFirst = true;
  ASSERT_TRUE(waitUntil([&] { return firstDone; }));
  // The older list changes nothing: no old board, no abandoned session back.
  EXPECT_EQ(heldSession(1)->sBoardState, QStringLiteral("new"));
  EXPECT_EQ(ids(), QList<qint64>{1});
  EXPECT_EQ(boxedBoard(1), QStringLiteral("new"));
  EXPECT_FALSE(database.getGameSession(2));
}

TEST_F(GameProviderTest, PushesDuringARefreshJoinOneFollowUp) {
  bool release = false;
  // Asked again for each request. The follow-up sets out after the release and so is answered
  // without delay, while the first one hangs until then.
  server.on("GET", QStringLiteral("/api/v2/game/sessions/5"), [&](const RecordedRequest&) {
    ScriptedReply answer = reply(200, Json{{"data", sessionJson(5)}});
    answer.readyWhen = [&release] { return release; };
    return answer;
  });
  server.on("GET", kInvitations, reply(200, Json{{"data", Json::array({{{"nSessionId", 5}}})}}));
  bool done = false;
  auto push = [&]() -> QCoro::Task<void> {
    co_await games->onGamePush(5);
    done = true;
  };
  spawn(push(), QStringLiteral("test"), ErrorKind::caught);
  ASSERT_TRUE(
      waitUntil([&] { return server.requestsTo("GET", "/api/v2/game/sessions/5").size() == 1; }));
  // Each of these returns although the refresh is still held back; a push that waited for it would
  // block the test here. Together the three leave a single follow-up, so four pushes make two
  // requests for the session.
  for (int i = 0; i < 3; ++i) runTask(games->onGamePush(5));
  release = true;
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(server.requestsTo("GET", "/api/v2/game/sessions/5").size(), 2);
  // The follow-up does not ask for the invitations a second time.
  EXPECT_EQ(server.requestsTo("GET", kInvitations).size(), 1);
  EXPECT_EQ(games->invitations().size(), 1);
}

TEST_F(GameProviderTest, ClearingForgetsTheUserAndDropsAnswersOnTheirWay) {
  server.on("GET", kSessions, reply(200, listOf({sessionJson(1)})));
  server.on("GET", kInvitations, reply(200, Json{{"data", Json::array({{{"nSessionId", 1}}})}}));
  runTask(games->loadSessions(true));
  runTask(games->loadInvitations());
  games->incrementChatUnread(1);
  bool release = false;
  ScriptedReply late = reply(200, listOf({sessionJson(9)}));
  late.readyWhen = [&release] { return release; };
  // Lists a session that was never held, so a trace of it later could come from nowhere but the
  // late answer.
  server.on("GET", kSessions, late);
  bool done = false;
  auto load = [&]() -> QCoro::Task<void> {
    co_await games->loadSessions(true);
    done = true;
  };
  spawn(load(), QStringLiteral("test"), ErrorKind::caught);
  // The request has to be on its way before the clear, or there would be no late answer to drop.
  ASSERT_TRUE(waitUntil([&] { return server.requestsTo("GET", kSessions).size() == 2; }));
  runTask(games->clear());
  EXPECT_TRUE(games->sessions().isEmpty());
  EXPECT_TRUE(games->invitations().isEmpty());
  EXPECT_TRUE(games->chatUnread().isEmpty());
  EXPECT_TRUE(database.getGameSessions().isEmpty());
  EXPECT_TRUE(database.getGameInvitations().isEmpty());
  // The answer reaches a provider that has been cleared. The box is checked again too, because
  // writing the list there would bring it back with the next load.
  release = true;
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_TRUE(games->sessions().isEmpty());
  EXPECT_TRUE(database.getGameSessions().isEmpty());
}

// The federation's answers are the user's too: one that comes back after clear() fails instead of
// reaching the next user's dialog.
// The servers list is asked once and kept: every later call answers it from memory, whole.
TEST_F(GameProviderTest, TheFederationServersAreKeptForEveryLaterCall) {
  const Json servers{{"data", Json::array({{{"nId", 1}, {"sDisplayName", "Tábor Sever"}},
                                           {{"nId", 2}, {"sDisplayName", "Tábor Jih"}}})}};
  server.on("GET", "/api/v2/federation/servers", reply(200, servers));
  for (int call = 1; call <= 3; ++call) {
    SCOPED_TRACE(call);
    const QList<FederationServer> found = runTask(games->loadFederationServers());
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[1].sDisplayName, QStringLiteral("Tábor Jih"));
  }
  // The three calls share one request, as a list with entries in it is kept.
  EXPECT_EQ(server.requestsTo("GET", "/api/v2/federation/servers").size(), 1);
}

TEST_F(GameProviderTest, FederationAnswersForTheClearedUserFail) {
  // Pairs a path with the call that asks it, so both searches go through the same steps.
  struct Case {
    const char* path;
    std::function<QCoro::Task<QList<Json>>(GameProvider&)> call;
  };
  const Json players{{"data", Json::array({{{"nPersonId", 41}, {"sName", "Tereza"}}})}};
  const Case cases[] = {
      {"/api/v2/federation/servers/1/players",
       [](GameProvider& g) { return g.searchFederationPlayers(1, QStringLiteral("Te")); }},
      {"/api/v2/federation/known-players",
       [](GameProvider& g) { return g.loadKnownFederationPlayers(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    server.on("GET", c.path, reply(200, players));
    // An ordinary answer first, which shows that the script is right and that the failure below
    // comes from the clear. In the second case it also shows that a cleared provider can be used
    // again.
    EXPECT_EQ(runTask(c.call(*games)).size(), 1) << "answered while the user stays";
    bool release = false;
    ScriptedReply late = reply(200, players);
    late.readyWhen = [&release] { return release; };
    server.on("GET", c.path, late);
    std::optional<QString> outcome;
    // Turns either result into text: the number found or the message of the exception. An answer
    // that wrongly came through would then be named in the failed comparison.
    auto ask = [&]() -> QCoro::Task<void> {
      try {
        const QList<Json> found = co_await c.call(*games);
        outcome = QStringLiteral("%1 found").arg(found.size());
      } catch (const std::exception& error) {
        outcome = QString::fromUtf8(error.what());
      }
    };
    spawn(ask(), QStringLiteral("test"), ErrorKind::caught);
    // The second request to this path; the first was the ordinary answer above.
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo("GET", c.path).size() == 2; }));
    runTask(games->clear());
    release = true;
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->toStdString(), "the games were cleared meanwhile");
  }
}

// Another window in front stops nothing; hidden, the poll stops; shown again after that, it polls
// once at once and takes up its interval; a second resume without a pause polls no more.
TEST_F(GameProviderTest, WhilePollingOnlyAPauseStopsItAndTheResumeAfterItPollsOnce) {
  server.on("GET", kSessions, reply(200, listOf({})));
  server.on("GET", kInvitations, reply(200, Json{{"data", Json::array()}}));
  games->startPolling();
  games->didChangeAppLifecycleState(Qt::ApplicationInactive);
  EXPECT_TRUE(games->isPollTimerActive());
  games->didChangeAppLifecycleState(Qt::ApplicationHidden);
  EXPECT_FALSE(games->isPollTimerActive());
  // The later counts are measured from here, so requests made before the pause do not disturb
  // them.
  const int before = server.count("GET", kSessions);
  games->didChangeAppLifecycleState(Qt::ApplicationActive);
  EXPECT_TRUE(games->isPollTimerActive());
  // Waits for the load to finish as well as for the requests, so that the test's own load below
  // does not overlap with it.
  ASSERT_TRUE(waitUntil([&] {
    return server.count("GET", kSessions) == before + 1 && server.count("GET", kInvitations) >= 1 &&
           !games->isLoading();
  }));
  games->didChangeAppLifecycleState(Qt::ApplicationActive);
  // A load of the test's own after it: a poll the resume had started would have come first.
  runTask(games->loadSessions(true));
  // One request from the first resume and one from the load above; a poll from the second resume
  // would make three.
  EXPECT_EQ(server.count("GET", kSessions), before + 2);
  games->stopPolling();
}

// Invitations the server cannot give come from the box, as last fetched; without any there the
// list is empty.
// One invitation whose inviter's name is as long as a document is left out; the others stay.
TEST_F(GameProviderTest, AnUnreadableInvitationIsSkippedAndTheOthersStay) {
  const Json good{{"nSessionId", 41}, {"sGameType", "chess"}, {"nCreatorId", 8}};
  // The fields are all of the right type, so the length of the name is what rules this invitation
  // out.
  const Json longName{{"nSessionId", 42},
                      {"sGameType", "chess"},
                      {"nCreatorId", 9},
                      {"sCreatorName", std::string(100000, 'x')}};
  // The unreadable one comes first, so the reader has to go on past it.
  server.on("GET", kInvitations, reply(200, Json{{"data", Json::array({longName, good})}}));
  runTask(games->loadInvitations());
  ASSERT_EQ(games->invitations().size(), 1);
  EXPECT_EQ(games->invitations()[0].nSessionId, 41);
}

TEST_F(GameProviderTest, InvitationsFallBackToTheBoxWhenTheServerFails) {
  const Json invitation{{"nSessionId", 41}, {"sGameType", "chess"}, {"nCreatorId", 8}};
  server.on("GET", kInvitations, reply(200, Json{{"data", Json::array({invitation})}}));
  runTask(games->loadInvitations());
  ASSERT_EQ(games->invitations().size(), 1);
  // The server now answers with an error, while the box still has the invitation from the first
  // load.
  server.on("GET", kInvitations, reply(500, Json{{"error", "Chyba"}}));
  const int before = notifications;
  runTask(games->loadInvitations());
  ASSERT_EQ(games->invitations().size(), 1);
  EXPECT_EQ(games->invitations()[0].nSessionId, 41);
  // The list is the same as before, yet falling back to the box still notifies.
  EXPECT_GT(notifications, before);
  QList<Json> none;
  // Empties the box behind the provider's back while the invitation is still in memory. The failed
  // load after it gives an empty list, so the fallback is the box and not what was held.
  runTask(database.saveGameInvitations(none));
  runTask(games->loadInvitations());
  EXPECT_TRUE(games->invitations().isEmpty());
}

// The answer to a move in a session the holder does not hold is handed back, and nothing is added
// to the held list or the box.
TEST_F(GameProviderTest, AMoveForASessionNotHeldChangesNoHeldSession) {
  server.on("GET", kSessions, reply(200, listOf({sessionJson(1)})));
  runTask(games->loadSessions(true));
  ASSERT_EQ(ids(), QList<qint64>{1});
  // The server accepts the move, so the provider gets a full answer for a session it has no place
  // for.
  server.on("POST", QStringLiteral("/api/v2/game/session/77/move"),
            reply(200, Json{{"data", {{"sBoardStateAfter", "after"}, {"bIsGameOver", false}}}}));
  const MoveResult result =
      runTask(games->submitMove(77, QStringLiteral("1,1"), QStringLiteral("move")));
  EXPECT_EQ(result.sBoardStateAfter, QStringLiteral("after"));
  EXPECT_EQ(ids(), QList<qint64>{1});
  EXPECT_FALSE(database.getGameSession(77));
}

// After a move against the bot the held session is the position after the bot's reply, whatever
// becomes of the refresh that follows: a later notification never puts back the board before it.
TEST_F(GameProviderTest, AMoveAgainstTheBotHoldsThePositionAfterItsReply) {
  server.on("GET", kSessions, reply(200, listOf({sessionJson(5, "before", true)})));
  runTask(games->loadSessions(true));
  // The answer has two positions: "mine" after the user's move and, inside botMove, "bots" after
  // the reply. The held session must take its board, last move and legal moves from the inner one.
  server.on("POST", QStringLiteral("/api/v2/game/session/5/move"),
            reply(200, Json{{"data",
                             {{"sBoardStateAfter", "mine"},
                              {"nextTurnPersonId", 7},
                              {"bIsGameOver", false},
                              {"botMove",
                               {{"sMove", "2,2"},
                                {"sBoardStateAfter", "bots"},
                                {"bIsGameOver", false},
                                {"legalMoves", {"0,0", "1,1"}}}}}}}));
  runTask(games->submitMove(5, QStringLiteral("3,3"), QStringLiteral("move")));
  const GameSession* held = heldSession(5);
  // Stops the test here if the session is gone, since the lines below read through the pointer.
  ASSERT_TRUE(held);
  EXPECT_EQ(held->sBoardState, QStringLiteral("bots"));
  EXPECT_EQ(held->sLastMove, QStringLiteral("2,2"));
  EXPECT_EQ(held->legalMoves, (QStringList{QStringLiteral("0,0"), QStringLiteral("1,1")}));
  EXPECT_EQ(held->sStatus, QStringLiteral("active"));
  // The box gets the position after the reply as well, so a later load from it does not show the
  // board before it.
  EXPECT_EQ(boxedBoard(5), QStringLiteral("bots"));
}

}  // namespace game_provider_test
