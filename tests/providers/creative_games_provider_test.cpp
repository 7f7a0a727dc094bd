// The drawing games' holder against the stand-in server and its referee: unforced loads not
// overlapping, a failure that leaves no games setting `error` and one that leaves games not, a
// created game shown once and first, an action's failure leaving `error` and the list alone, the
// latest of overlapping loads deciding and loading until it ends, and the referee's turn order as
// two players see it.

#include "providers/creative_games_provider.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/secure_store/fake_secure_store.h"
#include "services/api/api_service.h"
#include "support/served_client.h"
#include "support/stand_in_player.h"
#include "support/wait_until.h"

namespace creative_games_provider_test_detail {

using devserver::Method;
using devserver::ScriptedAnswer;
using testing_support::runTask;
using testing_support::waitUntil;

const QString kGames = QStringLiteral("/api/v2/creative-games");
const QString kSummary = QStringLiteral("/api/v2/creative-games/summary");

class CreativeGamesProviderTest : public ::testing::Test {
 protected:
  void failNext(Method method, const QString& path, int status = 500) {
    client.server.scriptNext(method, path, ScriptedAnswer{.status = status, .body = "{}"});
  }
  std::optional<CreativeGame> create(CreativeGameMode mode, QList<qint64> invited,
                                     const QString& title = QStringLiteral("Hra")) {
    CreativeGamesProvider::CreateRequest request;
    request.mode = mode;
    request.participantPersonIds = std::move(invited);
    request.title = title;
    request.maxTurns = 4;
    return runTask(holder.createDrawingGame(request));
  }

  FakeSecureStore tokens;
  testing_support::ServedClient client{tokens};
  CreativeGamesProvider holder{client.api.get()};
};

TEST_F(CreativeGamesProviderTest, AnUnforcedLoadWhileOneRunsSendsNothing) {
  client.server.holdAnswers(kSummary);
  auto first = holder.load();
  ASSERT_TRUE(waitUntil([&] { return client.server.heldCount() == 1; }));
  EXPECT_TRUE(holder.isLoading());
  runTask(holder.load());
  client.server.releaseHeld();
  runTask(std::move(first));
  EXPECT_EQ(client.server.countRequests(QStringLiteral("GET"), kSummary), 1);
  EXPECT_EQ(client.server.countRequests(QStringLiteral("GET"), kGames), 1);
  EXPECT_FALSE(holder.isLoading());
}

TEST_F(CreativeGamesProviderTest, AFailedLoadSetsTheErrorOnlyWhenNoGamesAreLeft) {
  // The summary fails, the games answer with an empty list: the summary's failure shows.
  failNext(Method::Get, kSummary, 502);
  runTask(holder.load());
  ASSERT_TRUE(holder.error().has_value());
  EXPECT_TRUE(holder.error()->contains(u"502")) << holder.error()->toStdString();
  EXPECT_TRUE(holder.games().isEmpty());

  ASSERT_TRUE(create(CreativeGameMode::relay, {}));
  ASSERT_EQ(holder.games().size(), 1);
  EXPECT_FALSE(holder.error().has_value());
  EXPECT_EQ(holder.summary().activeGames, 1);

  // With games held, a failing list keeps them and sets no error.
  failNext(Method::Get, kGames);
  runTask(holder.load(true));
  EXPECT_FALSE(holder.error().has_value());
  EXPECT_EQ(holder.games().size(), 1);
  EXPECT_FALSE(holder.isLoading());
}

TEST_F(CreativeGamesProviderTest, ACreatedGameShowsOnceAndFirstUntilTheReload) {
  const auto older = create(CreativeGameMode::relay, {}, QStringLiteral("Starší"));
  const auto held = create(CreativeGameMode::strip, {}, QStringLiteral("Pás"));
  ASSERT_TRUE(older && held);
  ASSERT_EQ(holder.games().size(), 2);
  // The server answers the create with a game the list already holds, and the reload is held.
  client.server.scriptNext(
      Method::Post, kGames,
      ScriptedAnswer{.status = 201,
                     .body = QByteArray("{\"data\":{\"game\":{\"id\":") +
                             QByteArray::number(older->id) + ",\"title\":\"Znovu\"}}}"});
  client.server.holdAnswers(kSummary);
  CreativeGamesProvider::CreateRequest request;
  request.title = QStringLiteral("Znovu");
  auto creating = holder.createDrawingGame(request);
  ASSERT_TRUE(waitUntil([&] { return client.server.heldCount() == 1; }));
  ASSERT_EQ(holder.games().size(), 2);
  EXPECT_EQ(holder.games()[0].id, older->id);
  EXPECT_EQ(holder.games()[0].title, u"Znovu");
  EXPECT_EQ(holder.games()[1].id, held->id);
  client.server.releaseHeld();
  EXPECT_TRUE(runTask(std::move(creating)).has_value());
  // The reload brings the server's list back.
  EXPECT_EQ(holder.games()[0].id, held->id);
}

TEST_F(CreativeGamesProviderTest, AFailedActionLeavesTheErrorAndTheListAlone) {
  ASSERT_TRUE(create(CreativeGameMode::challenge, {}));
  struct Case {
    const char* label;
    Method method;
    QString path;
    std::function<bool()> act;  // true when the action answered success
  };
  const qint64 id = holder.games()[0].id;
  const QString turns = QStringLiteral("/api/v2/creative-games/%1/turns").arg(id);
  for (const Case& c : {
           Case{"create", Method::Post, kGames,
                [&] { return create(CreativeGameMode::relay, {}).has_value(); }},
           Case{"join", Method::Post, QStringLiteral("/api/v2/creative-games/%1/join").arg(id),
                [&] { return runTask(holder.joinGame(id)).has_value(); }},
           Case{"finish", Method::Post, QStringLiteral("/api/v2/creative-games/%1/finish").arg(id),
                [&] { return runTask(holder.finishGame(id)); }},
           Case{"guess", Method::Post, turns,
                [&] { return runTask(holder.submitGuessTurn(id, QStringLiteral("pes"))); }},
           Case{"vote", Method::Post, turns,
                [&] { return runTask(holder.submitVoteTurn(id, std::nullopt, 1)); }},
       }) {
    SCOPED_TRACE(c.label);
    failNext(c.method, c.path);
    EXPECT_FALSE(c.act());
    EXPECT_FALSE(holder.error().has_value());
    EXPECT_EQ(holder.games().size(), 1);
  }
  // A drawing whose file cannot be read fails before anything is sent.
  CreativeGamesProvider::DrawingTurn drawing;
  drawing.gameId = id;
  drawing.filePath = QStringLiteral("/nonexistent/drawing.jpg");
  EXPECT_FALSE(runTask(holder.submitDrawingTurn(drawing)));
  EXPECT_FALSE(holder.error().has_value());
}

TEST_F(CreativeGamesProviderTest, TheLatestLoadWinsAndLoadingLastsUntilItEnds) {
  const auto held = create(CreativeGameMode::relay, {}, QStringLiteral("Na serveru"));
  ASSERT_TRUE(held);
  const QByteArray otherList = R"({"data":[{"id":501,"mode":"strip","title":"Novější"}]})";

  // The earlier load ends last: its answer is dropped.
  client.server.holdAnswers(kSummary);
  auto earlier = holder.load(true);
  ASSERT_TRUE(waitUntil([&] { return client.server.heldCount() == 1; }));
  // Scripted answers pass the hold, so the later load ends first.
  client.server.scriptNext(Method::Get, kSummary,
                           ScriptedAnswer{.body = R"({"data":{"activeGames":9}})"});
  client.server.scriptNext(Method::Get, kGames, ScriptedAnswer{.body = otherList});
  runTask(holder.load(true));
  ASSERT_EQ(holder.games().size(), 1);
  EXPECT_EQ(holder.games()[0].id, 501);
  EXPECT_FALSE(holder.isLoading());
  client.server.releaseHeld();
  runTask(std::move(earlier));
  ASSERT_EQ(holder.games().size(), 1);
  EXPECT_EQ(holder.games()[0].id, 501);
  EXPECT_EQ(holder.summary().activeGames, 9);
  EXPECT_FALSE(holder.isLoading());

  // The earlier load ends first (the later one still needs its list): loading goes on, and ends
  // once, with the later load.
  int loadingEnds = 0;
  QObject::connect(&holder, &ChangeNotifier::changed, [&] { loadingEnds += !holder.isLoading(); });
  client.server.scriptNext(Method::Get, kSummary,
                           ScriptedAnswer{.body = R"({"data":{"activeGames":1}})"});
  client.server.holdAnswers(kGames);  // also the later load's summary
  earlier = holder.load(true);
  ASSERT_TRUE(waitUntil([&] { return client.server.heldCount() == 1; }));
  auto later = holder.load(true);
  ASSERT_TRUE(waitUntil([&] { return client.server.heldCount() == 2; }));
  client.server.releaseHeld();
  runTask(std::move(earlier));
  runTask(std::move(later));
  EXPECT_EQ(loadingEnds, 1);
  EXPECT_FALSE(holder.isLoading());
  ASSERT_EQ(holder.games().size(), 1);
  EXPECT_EQ(holder.games()[0].id, held->id);
}

TEST_F(CreativeGamesProviderTest, AClearDropsWhatALoadStillOnItsWayBrings) {
  ASSERT_TRUE(create(CreativeGameMode::relay, {}));
  client.server.holdAnswers(kSummary);
  auto loading = holder.load(true);
  ASSERT_TRUE(waitUntil([&] { return client.server.heldCount() == 1; }));
  holder.clear();
  client.server.releaseHeld();
  runTask(std::move(loading));
  EXPECT_TRUE(holder.games().isEmpty());
  EXPECT_EQ(holder.summary().activeGames, 0);
  EXPECT_FALSE(holder.isLoading());
}

// A second player on the same stand-in, with a client and a holder of their own.
struct SecondPlayer : testing_support::StandInPlayer {
  SecondPlayer(testing_support::ServedClient& client, qint64 id)
      : StandInPlayer(client.server, client.device, id, "eva"),
        holder(std::make_unique<CreativeGamesProvider>(api.get())) {}
  std::unique_ptr<CreativeGamesProvider> holder;
};

TEST_F(CreativeGamesProviderTest, TheRefereeTakesTurnsInOrderOfTheModesSequence) {
  SecondPlayer other(client, 8);
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("turn.jpg"));
  {
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xFF\xD8\xFF\xE0 not really a jpeg");
  }
  CreativeGamesProvider::DrawingTurn drawing;
  drawing.filePath = picture;
  drawing.fileName = QStringLiteral("turn.jpg");
  drawing.canvasWidth = 1024;
  drawing.canvasHeight = 768;

  const auto game = create(CreativeGameMode::telephone, {8});
  ASSERT_TRUE(game);
  drawing.gameId = game->id;
  const auto mine = [&] { return holder.games().value(0); };
  EXPECT_TRUE(mine().isMyTurn);
  EXPECT_EQ(mine().currentActionType, CreativeTurnActionType::draw);
  EXPECT_TRUE(mine().canFinish);

  // The invited player sees the invitation first; a guess before joining is refused.
  runTask(other.holder->load());
  ASSERT_EQ(other.holder->games().size(), 1);
  EXPECT_TRUE(other.holder->games()[0].canJoin);
  EXPECT_FALSE(other.holder->games()[0].isMyTurn);
  EXPECT_TRUE(runTask(holder.submitDrawingTurn(drawing)));
  EXPECT_FALSE(mine().isMyTurn);
  // A second drawing out of turn: 409.
  EXPECT_FALSE(runTask(holder.submitDrawingTurn(drawing)));
  EXPECT_FALSE(runTask(other.holder->submitGuessTurn(game->id, QStringLiteral("pes"))));
  ASSERT_TRUE(runTask(other.holder->joinGame(game->id)));
  const CreativeGame theirs = other.holder->games().value(0);
  EXPECT_FALSE(theirs.canJoin);
  EXPECT_TRUE(theirs.isMyTurn);
  EXPECT_EQ(theirs.currentActionType, CreativeTurnActionType::guess);
  EXPECT_EQ(other.holder->summary().myTurnGames, 1);

  // The guess builds on the drawing, kept by its link (token required).
  const CreativeGameTurnsResponse turns = runTask(other.holder->fetchTurnsResponse(game->id));
  ASSERT_EQ(turns.turns.size(), 1);
  ASSERT_TRUE(turns.baseTurn);
  EXPECT_EQ(turns.baseTurn->payloadType, u"drawing_v1");
  const QString link = QString::fromStdString(turns.baseTurn->payload.value("imageUrl", ""));
  EXPECT_TRUE(link.startsWith(u"/media/creative/")) << link.toStdString();
  EXPECT_FALSE(turns.baseTurn->payload.contains("imageBase64"));
  const QString downloaded = runTask(other.holder->downloadBaseImage(link));
  QFile file(downloaded);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().startsWith("\xFF\xD8"));

  // A drawing where a guess is due is refused; the guess is taken.
  drawing.gameId = game->id;
  EXPECT_FALSE(runTask(other.holder->submitDrawingTurn(drawing)));
  EXPECT_TRUE(runTask(other.holder->submitGuessTurn(game->id, QStringLiteral("pes"))));
  runTask(holder.load(true));
  EXPECT_TRUE(mine().isMyTurn);
  EXPECT_EQ(mine().currentActionType, CreativeTurnActionType::draw);
  const CreativeGameTurnsResponse after = runTask(holder.fetchTurnsResponse(game->id));
  ASSERT_TRUE(after.baseTurn);
  EXPECT_EQ(after.baseTurn->actionType, CreativeTurnActionType::guess);
  EXPECT_EQ(after.baseTurn->payload.value("text", ""), "pes");

  // Only the creator ends the game.
  EXPECT_FALSE(runTask(other.holder->finishGame(game->id)));
  EXPECT_TRUE(runTask(holder.finishGame(game->id)));
  EXPECT_EQ(mine().status, u"finished");
  EXPECT_FALSE(mine().canFinish);
}

}  // namespace creative_games_provider_test_detail
