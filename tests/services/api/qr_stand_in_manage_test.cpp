// The stand-in server's organiser side of QR games through the real server client: a game goes
// from preparing through start to end, a pool sticker becomes used when a checkpoint takes it,
// team members are kept per game, stickers come in numbered batches, an unknown id is 404 and a
// user who manages nothing is refused with 403.

#include <gtest/gtest.h>

#include "models/qr_game_models.h"
#include "platform/http/http_types.h"
#include "platform/secure_store/fake_secure_store.h"
#include "support/served_client.h"

namespace {

using testing_support::runTask;

// The organiser calls go through api(), while qr() reaches into the server's own store, to set up
// games and stickers without the endpoints or to see what a call really left behind. Each test
// starts with a fresh fixture, so ids and batch numbers found in one test mean nothing in another.
// Within a test the calls build on each other, and created ids are carried from step to step.
class QrStandInManageTest : public ::testing::Test {
 protected:
  FakeSecureStore store;
  // Built from the store above, which must therefore be declared first and is destroyed last.
  testing_support::ServedClient client{store};
  ApiService& api() { return *client.api; }
  devserver::QrStore& qr() { return client.server.store().qr(); }
};

TEST_F(QrStandInManageTest, AGameIsCreatedStartedEndedAndDeleted) {
  const std::optional<QrGame> made = runTask(api().createQrGame(
      QStringLiteral("Noční hra"), QStringLiteral("chain"), QStringLiteral("Za tmy")));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->sName, QStringLiteral("Noční hra"));
  EXPECT_EQ(made->sDescription, QStringLiteral("Za tmy"));
  // A new game has no start time, which is what marks it as still in preparation.
  EXPECT_FALSE(made->dtStarted);

  const std::optional<QrGame> renamed =
      runTask(api().updateQrGame(made->nId, QStringLiteral("Denní hra"), QStringLiteral("team")));
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->sMode, QStringLiteral("team"));

  // Starting sets the start time and leaves the end time empty.
  const std::optional<QrGame> started = runTask(api().startQrGame(made->nId));
  ASSERT_TRUE(started);
  EXPECT_TRUE(started->dtStarted);
  EXPECT_FALSE(started->dtEnded);
  runTask(api().endQrGame(made->nId));
  // The game is fetched anew, so the end time seen here is the one the server kept and not just
  // the reply to the ending call.
  const std::optional<QrGame> ended = runTask(api().fetchQrGameDetail(made->nId));
  ASSERT_TRUE(ended);
  EXPECT_TRUE(ended->dtEnded);

  EXPECT_TRUE(runTask(api().deleteQrGame(made->nId)));
  // Asks the store directly, where a deleted game is a null pointer.
  EXPECT_EQ(qr().game(made->nId), nullptr);
  // A second delete throws; it does not return false.
  EXPECT_THROW(runTask(api().deleteQrGame(made->nId)), http::RequestFailure);
}

TEST_F(QrStandInManageTest, APoolStickerBecomesUsedWhenACheckpointTakesIt) {
  const qint64 game = qr().addGame({.name = "Les", .mode = "free"});
  // Without a batch number a new batch is opened, and its number is returned for the fetches
  // below.
  const qint64 batch = qr().generateStickers(2, std::nullopt);
  // The flag asks for unused stickers only; with false, as further down, used ones are listed too.
  const QList<QrSticker> unused = runTask(api().fetchQrStickers(batch, true));
  ASSERT_EQ(unused.size(), 2);

  // No code is given, only the sticker's id, so the checkpoint must take over the sticker's code.
  // The order is left out as well and becomes 1, the first in this game.
  const std::optional<QrCheckpoint> fromPool = runTask(api().createQrCheckpoint(
      game, 5, std::nullopt, std::nullopt, QStringLiteral("Dub"), std::nullopt, unused[0].nId));
  ASSERT_TRUE(fromPool);
  EXPECT_EQ(fromPool->sCode, unused[0].sCode);
  EXPECT_EQ(fromPool->nOrder, 1);
  const QList<QrSticker> left = runTask(api().fetchQrStickers(batch, true));
  ASSERT_EQ(left.size(), 1);
  EXPECT_EQ(left[0].nId, unused[1].nId);
  const QList<QrSticker> all = runTask(api().fetchQrStickers(batch, false));
  ASSERT_EQ(all.size(), 2);
  // A used sticker stays in its batch and is only marked.
  EXPECT_TRUE(all[0].bUsed);

  // The other way to make a checkpoint: a code of its own, no sticker, and an explicit order of 7,
  // which is kept although 2 would be next.
  const std::optional<QrCheckpoint> own = runTask(
      api().createQrCheckpoint(game, 3, QStringLiteral("VLASTNI"), std::nullopt, std::nullopt, 7));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->nOrder, 7);
  // The code is the checkpoint's for good: a second checkpoint cannot have it.
  EXPECT_THROW(runTask(api().createQrCheckpoint(game, 3, QStringLiteral("VLASTNI"))),
               http::RequestFailure);
  // So can a used sticker not be taken again.
  EXPECT_THROW(runTask(api().createQrCheckpoint(game, 3, std::nullopt, std::nullopt, std::nullopt,
                                                std::nullopt, unused[0].nId)),
               http::RequestFailure);

  const std::optional<QrCheckpoint> changed =
      runTask(api().updateQrCheckpoint(own->nId, 9, QStringLiteral("U cesty")));
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->nPoints, 9);
  EXPECT_EQ(changed->sHint, QStringLiteral("U cesty"));
  // An update changes points and hint but leaves the code alone.
  EXPECT_EQ(changed->sCode, QStringLiteral("VLASTNI"));
  EXPECT_TRUE(runTask(api().deleteQrCheckpoint(own->nId)));
  // Two checkpoints were made and two attempts refused; with one deleted, the one from the pool
  // remains.
  EXPECT_EQ(runTask(api().fetchQrCheckpoints(game)).size(), 1);
}

TEST_F(QrStandInManageTest, TeamMembersAreKeptPerGame) {
  const qint64 first = qr().addGame({.name = "A", .mode = "team"});
  const qint64 second = qr().addGame({.name = "B", .mode = "team"});
  EXPECT_TRUE(
      runTask(api().createQrTeam(first, QStringLiteral("Lišky"), QStringLiteral("#E53935"))));
  EXPECT_TRUE(
      runTask(api().createQrTeam(first, QStringLiteral("Sovy"), QStringLiteral("#1E88E5"))));
  EXPECT_TRUE(
      runTask(api().createQrTeam(second, QStringLiteral("Vlci"), QStringLiteral("#43A047"))));
  QList<QrTeam> teams = runTask(api().fetchQrTeams(first));
  ASSERT_EQ(teams.size(), 2);
  // The ids are taken by position, so this relies on teams being listed in the order they were
  // created.
  const qint64 foxes = teams[0].nId;
  const qint64 owls = teams[1].nId;
  const qint64 wolves = runTask(api().fetchQrTeams(second))[0].nId;

  // Person 11 joins a team in each of the two games, which sets up the move below: a membership is
  // replaced within one game only.
  EXPECT_TRUE(runTask(api().assignQrTeamMember(foxes, first, 11)));
  EXPECT_TRUE(runTask(api().assignQrTeamMember(wolves, second, 11)));
  // Moving to the other team of the same game leaves the first one; the other game keeps it.
  EXPECT_TRUE(runTask(api().assignQrTeamMember(owls, first, 11)));
  // A team answers only for its own game.
  EXPECT_THROW(runTask(api().assignQrTeamMember(owls, second, 12)), http::RequestFailure);

  teams = runTask(api().fetchQrTeams(first));
  ASSERT_EQ(teams.size(), 2);
  // The move emptied the first team without a separate call to remove the member.
  EXPECT_TRUE(teams[0].members.isEmpty());
  EXPECT_EQ(teams[1].members, (QList<QrTeamMember>{{11}}));
  // The refused assignment of person 12 left no trace here either.
  EXPECT_EQ(runTask(api().fetchQrTeams(second))[0].members, (QList<QrTeamMember>{{11}}));

  // A team can be deleted while it still has a member.
  EXPECT_TRUE(runTask(api().deleteQrTeam(owls)));
  EXPECT_EQ(runTask(api().fetchQrTeams(first)).size(), 1);
}

TEST_F(QrStandInManageTest, StickersComeInNumberedBatches) {
  EXPECT_TRUE(runTask(api().generateQrStickers(3)));
  EXPECT_TRUE(runTask(api().generateQrStickers(2)));
  // The second argument names an existing batch, so this sticker joins batch 1 and opens no third
  // one: 3 + 1 = 4.
  EXPECT_TRUE(runTask(api().generateQrStickers(1, 1)));
  EXPECT_EQ(runTask(api().fetchQrStickers(1, false)).size(), 4);
  const QList<QrSticker> second = runTask(api().fetchQrStickers(2, false));
  ASSERT_EQ(second.size(), 2);
  EXPECT_EQ(second[0].nBatch, 2);
  // Without a batch number all batches are searched: 4 + 2 = 6, none of them used yet.
  EXPECT_EQ(runTask(api().fetchQrStickers(std::nullopt, true)).size(), 6);
  // An empty batch is refused and not treated as a request with nothing to do.
  EXPECT_THROW(runTask(api().generateQrStickers(0)), http::RequestFailure);
}

TEST_F(QrStandInManageTest, UnknownIdsAre404AndOnlyManagersMayChange) {
  struct Case {
    const char* what;
    std::function<QCoro::Task<void>(ApiService&)> call;
  };
  // Reduces a call to one number: the failure's status, -1 for a failure without one, and 200 for
  // a call that did not throw, whatever its real status was. Other exceptions are not caught and
  // fail the test.
  const auto statusOf = [](const std::function<QCoro::Task<void>(ApiService&)>& call,
                           ApiService& api) {
    try {
      runTask(call(api));
    } catch (const http::RequestFailure& failure) {
      return failure.statusCode().value_or(-1);
    }
    return 200;
  };
  // No game or checkpoint exists in this test, so 999 is unknown to each call. The account may
  // still manage games here, which is why the answer is 404 and not 403.
  const Case unknown[] = {
      {"update",
       [](ApiService& a) -> QCoro::Task<void> {
         co_await a.updateQrGame(999, QStringLiteral("x"), QStringLiteral("free"));
       }},
      {"start", [](ApiService& a) -> QCoro::Task<void> { co_await a.startQrGame(999); }},
      {"end", [](ApiService& a) -> QCoro::Task<void> { co_await a.endQrGame(999); }},
      {"checkpoint",
       [](ApiService& a) -> QCoro::Task<void> {
         co_await a.createQrCheckpoint(999, 1, QStringLiteral("X"));
       }},
      {"checkpoint update",
       [](ApiService& a) -> QCoro::Task<void> { co_await a.updateQrCheckpoint(999, 1); }},
      {"team",
       [](ApiService& a) -> QCoro::Task<void> {
         co_await a.createQrTeam(999, QStringLiteral("x"), QStringLiteral("#E53935"));
       }},
  };
  for (const Case& c : unknown) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(statusOf(c.call, api()), 404);
  }

  // Changes the account the client is already signed in with, so no new sign-in is needed. The
  // record is a copy and takes effect with putUser; this comes after the 404 rows, which ran with
  // the account as it was.
  devserver::DevUser camper = *client.server.store().user(testing_support::ServedClient::kLeaderId);
  camper.groupId = 1;
  client.server.store().putUser(camper);
  const Case refused[] = {
      {"create",
       [](ApiService& a) -> QCoro::Task<void> {
         co_await a.createQrGame(QStringLiteral("x"), QStringLiteral("free"));
       }},
      {"stickers", [](ApiService& a) -> QCoro::Task<void> { co_await a.generateQrStickers(1); }},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(statusOf(c.call, api()), 403);
  }
  // The status alone would not show a call that was refused after storing something, so the store
  // is checked to be empty. This covers the 404 calls above as well.
  EXPECT_TRUE(qr().games().isEmpty());
  EXPECT_TRUE(qr().stickers().isEmpty());
}

}  // namespace
