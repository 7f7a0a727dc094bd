// The QR games holder against the stand-in server and the real caches: the games list and a game
// offline with and without a cached copy, the four requests of a load open at once, a failure of
// the standings that must not overwrite the cached progress, the standings an accepted scan
// refreshes, the queued scans counted and sent per owner, and the send held during a user switch.
// (The caches emptied at every way out of an account: tests/app/account_lifecycle_members_test.)

#include "providers/qr_games_provider.h"

#include <gtest/gtest.h>

#include "models/diary/pending_changes.h"
#include "models/qorm_for_qt.h"
#include "platform/secure_store/fake_secure_store.h"
#include "platform/secure_store/secure_store.h"
#include "services/diagnostics/file_log.h"
#include "services/diary/pending_changes_service.h"
#include "services/storage/database_service.h"
#include "services/sync/qr_scan_sync_service.h"
#include "support/box_support.h"
#include "support/served_client.h"
#include "support/wait_until.h"

namespace {

using testing_support::runTask;
using testing_support::waitUntil;

class QrGamesProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SecureStore::install(&secure);
    runTask(database.init());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto& qr = client.server.store().qr();
    game = qr.addGame({.name = "Les", .mode = "free", .started = now.addSecs(-600)});
    qr.addCheckpoint({.gameId = game, .code = "A", .order = 1, .points = 3});
    qr.addCheckpoint({.gameId = game, .code = "B", .order = 2, .points = 4});
    other = qr.addGame({.name = "Řeka", .mode = "chain", .started = now.addSecs(-600)});
    qr.addCheckpoint({.gameId = other, .code = "R", .order = 1, .points = 1});
  }
  void TearDown() override {
    testing_support::closeAllBoxes();
    SecureStore::install(nullptr);
  }

  FakeSecureStore secure;
  FakeSecureStore tokens;
  testing_support::ServedClient client{tokens};
  DatabaseService database;
  QrGamesProvider holder{client.api.get(), &database};
  qint64 game = 0;
  qint64 other = 0;
};

TEST_F(QrGamesProviderTest, TheGamesListFallsBackToItsCacheOrSaysThereIsNone) {
  const quint16 port = client.server.port();
  client.server.stop();
  runTask(holder.fetchGames());
  EXPECT_TRUE(holder.isOfflineNoCache());
  EXPECT_FALSE(holder.isFromCache());
  EXPECT_TRUE(holder.games().isEmpty());
  EXPECT_FALSE(holder.error());

  ASSERT_TRUE(client.server.start(port));
  runTask(holder.fetchGames());
  ASSERT_EQ(holder.games().size(), 2);
  EXPECT_FALSE(holder.isOfflineNoCache());
  EXPECT_TRUE(holder.lastSync());

  client.server.stop();
  runTask(holder.fetchGames());
  EXPECT_EQ(holder.games().size(), 2);
  EXPECT_TRUE(holder.isFromCache());
  EXPECT_FALSE(holder.isOfflineNoCache());
  EXPECT_FALSE(holder.error());
}

TEST_F(QrGamesProviderTest, AGameLoadsWithItsFourRequestsOpenAtOnceAndFallsBackToItsCache) {
  client.server.holdAnswers(QStringLiteral("/api/v2/qr/"));
  auto load = holder.loadGame(game);
  EXPECT_TRUE(holder.isGameLoading());
  EXPECT_TRUE(waitUntil([&] { return client.server.heldCount() == 4; }));
  client.server.releaseHeld();
  runTask(std::move(load));
  ASSERT_TRUE(holder.currentGame());
  EXPECT_EQ(holder.currentGame()->nId, game);
  EXPECT_EQ(holder.checkpoints().size(), 2);
  EXPECT_EQ(holder.progress().size(), 2);
  EXPECT_FALSE(holder.isGameLoading());

  // A time-out of the standings alone fails the load: the cached progress stays as it was.
  runTask(client.api->postQrScan(QStringLiteral("A")));
  client.server.scriptNext(devserver::Method::Get,
                           QStringLiteral("/api/v2/qr/game/%1/scoreboard").arg(game),
                           devserver::ScriptedAnswer{.status = 503}, 3);
  runTask(holder.loadGame(game));
  EXPECT_TRUE(holder.isFromCache());
  EXPECT_EQ(holder.scoreboard(), QrScoreboardResponse::empty());
  EXPECT_FALSE(holder.isCheckpointDone(holder.checkpoints()[0].nId));
  EXPECT_FALSE(database.getQrProgress(game)[0].bScanned);

  // Never opened before: the error, and the previous game's lists kept.
  client.server.stop();
  runTask(holder.loadGame(other));
  ASSERT_TRUE(holder.error());
  EXPECT_EQ(holder.checkpoints().size(), 2);
  EXPECT_EQ(holder.currentGame()->nId, game);
}

TEST_F(QrGamesProviderTest, AnAcceptedScanRefreshesTheStandingsOfTheGameThatScanned) {
  runTask(holder.loadGame(other));
  int notified = 0;
  QObject::connect(&holder, &QrGamesProvider::changed, [&notified] { ++notified; });
  const std::optional<QrScanResult> answer = runTask(holder.scan(QStringLiteral("R"), other));
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->bAccepted);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(holder.scoreboard().mode, QStringLiteral("chain"));
  EXPECT_EQ(holder.scoreboard().scoreboard.size(), 1);

  // A game opened since: the scan of the game left behind paints nothing on this game's page.
  runTask(holder.loadGame(game));
  notified = 0;
  const QrScoreboardResponse shown = holder.scoreboard();
  client.server.scriptNext(devserver::Method::Post, QStringLiteral("/api/v2/qr/scan"),
                           devserver::ScriptedAnswer{.body = R"({"data": {"bAccepted": true}})"});
  EXPECT_TRUE(runTask(holder.scan(QStringLiteral("R"), other))->bAccepted);
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(holder.scoreboard(), shown);

  // From a deep link: no game, nothing refreshed.
  const int before = client.server.countRequests(
      QStringLiteral("GET"), QStringLiteral("/api/v2/qr/game/%1/scoreboard").arg(game));
  EXPECT_TRUE(runTask(holder.scan(QStringLiteral("A"), std::nullopt))->bAccepted);
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(client.server.countRequests(QStringLiteral("GET"),
                                        QStringLiteral("/api/v2/qr/game/%1/scoreboard").arg(game)),
            before);
  client.server.stop();
  EXPECT_EQ(runTask(holder.scan(QStringLiteral("B"), game)), std::nullopt);
}

// The window closes or the account leaves while a scan waits for its answer: the holder is gone
// when the answer lands, and its line still goes to the account that scanned, not to whoever is
// signed in by then.
TEST_F(QrGamesProviderTest, AScanAnsweredAfterItsHolderWentLogsForTheAccountThatScanned) {
  const DataOwner scanning{QStringLiteral("https://camp.example"), QStringLiteral("7")};
  const DataOwner next{QStringLiteral("https://camp.example"), QStringLiteral("8")};
  DataOwners now{.signedIn = scanning, .stored = scanning};
  auto gone = std::make_unique<QrGamesProvider>(client.api.get(), &database);
  gone->setOwners([&now] { return now; });
  client.server.holdAnswers(QStringLiteral("/api/v2/qr/scan"));
  auto scan = gone->scan(QStringLiteral("A"), game);
  ASSERT_TRUE(waitUntil([&] { return client.server.heldCount() == 1; }));
  gone.reset();
  now.signedIn = next;
  client.server.releaseHeld();
  const std::optional<QrScanResult> answer = runTask(std::move(scan));
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->bAccepted);
  // The line is written by the log's worker: read once it is on disk.
  runTask(QrLog::instance().pendingWrites());
  const QList<FileLogEntry> lines = runTask(QrLog::read());
  const auto line = std::find_if(lines.crbegin(), lines.crend(), [](const FileLogEntry& e) {
    return e.event == QStringLiteral("scan-online-ok");
  });
  ASSERT_NE(line, lines.crend());
  EXPECT_EQ(line->owner, std::optional<DataOwner>(scanning));
}

TEST_F(QrGamesProviderTest, ThePageCountsAndSendsOnlyTheSignedInOwnersScans) {
  const DataOwner jana{QStringLiteral("https://camp.test"), QStringLiteral("7")};
  const DataOwner petr{QStringLiteral("https://camp.test"), QStringLiteral("8")};
  const DataOwner janaElsewhere{QStringLiteral("https://other.test"), QStringLiteral("7")};
  // Jana was the device's owner; who is signed in now changes below.
  auto owners = std::make_shared<DataOwners>(DataOwners{jana, jana});
  holder.setOwners([owners] { return *owners; });
  holder.scanSyncService().setOwnersReader(
      [owners]() -> QCoro::Task<DataOwners> { co_return *owners; });
  const auto queueAs = [&](const std::optional<DataOwner>& owner, const char* code) {
    PendingQrScan scan =
        *createPendingQrScan(QString::fromLatin1(code), game, std::nullopt, std::nullopt);
    if (!owner) {
      // Stored as it was before scans carried their owner (enqueueScan would stamp it).
      openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox)
          ->add(std::make_shared<PendingQrScan>(scan));
      return;
    }
    scan.ownerOrigin = owner->origin;
    scan.ownerUserId = owner->userId;
    runTask(holder.enqueueScan(scan));
  };
  queueAs(jana, "A");
  queueAs(petr, "B");
  queueAs(janaElsewhere, "A");
  queueAs(std::nullopt, "B");  // queued before scans carried their owner: the stored owner's
  queueAs(jana, "B");
  const auto codes = [&] {
    QStringList list;
    for (const PendingQrScan& scan : holder.pendingScansForGame(game)) list << scan.sCode;
    return list;
  };
  struct Row {
    const char* who;
    std::optional<DataOwner> signedIn;
    DataOwner stored;
    QStringList codes;
  };
  const Row rows[] = {
      {"jana", jana, jana, {"A", "B", "B"}},
      {"petr, his switch unanswered", petr, jana, {"B"}},
      {"petr, the switch answered", petr, petr, {"B", "B"}},
      {"jana on the other server", janaElsewhere, jana, {"A"}},
      {"nobody", std::nullopt, jana, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.who);
    *owners = DataOwners{row.signedIn, row.stored};
    EXPECT_EQ(codes(), row.codes);
    EXPECT_EQ(holder.pendingCountForGame(game), row.codes.size());
  }

  // While petr's switch is unanswered the page's send only waits: nothing goes, nothing is lost.
  *owners = DataOwners{petr, jana};
  bool held = true;
  holder.setHold([&held] { return held; });
  const auto sent = [&] {
    return client.server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/qr/sync"));
  };
  EXPECT_EQ(runTask(holder.syncPending(game)), 0);
  EXPECT_EQ(sent(), 0);
  EXPECT_EQ(openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox)->length(), 5);
  // Answered (keeping jana's for her): petr's one scan goes, jana's stay hers.
  held = false;
  EXPECT_EQ(runTask(holder.syncPending(game)), 1);
  EXPECT_EQ(sent(), 1);
  *owners = DataOwners{jana, jana};
  EXPECT_EQ(codes(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("B")}));
  holder.setHold({});
}

TEST_F(QrGamesProviderTest, TheOrganisersEditsUpdateTheListOfAllGames) {
  runTask(holder.fetchAllGames());
  ASSERT_EQ(holder.allGames().size(), 2);
  const auto answer = [](int status, const char* body) {
    return devserver::ScriptedAnswer{.status = status, .body = body};
  };
  client.server.scriptNext(devserver::Method::Post, QStringLiteral("/api/v2/qr/game"),
                           answer(201, R"({"data":{"game":{"nId":77,"sName":"Nová"}}})"));
  EXPECT_EQ(runTask(holder.createGame(QStringLiteral("Nová"), QStringLiteral("free")))->nId, 77);
  ASSERT_EQ(holder.allGames().size(), 3);
  // Unknown to the list: unchanged, still told.
  int notified = 0;
  QObject::connect(&holder, &QrGamesProvider::changed, [&notified] { ++notified; });
  client.server.scriptNext(devserver::Method::Put, QStringLiteral("/api/v2/qr/game/555"),
                           answer(200, R"({"data":{"game":{"nId":555,"sName":"Jiná"}}})"));
  EXPECT_TRUE(runTask(holder.updateGame(555, QStringLiteral("Jiná"), QStringLiteral("free"))));
  EXPECT_EQ(holder.allGames().size(), 3);
  EXPECT_EQ(notified, 1);
  client.server.scriptNext(devserver::Method::Delete, QStringLiteral("/api/v2/qr/game/77"),
                           answer(200, "{}"));
  EXPECT_TRUE(runTask(holder.deleteGame(77)));
  EXPECT_EQ(holder.allGames().size(), 2);
  // Ended, but the re-read fails: none, and the list as it was.
  client.server.scriptNext(devserver::Method::Post,
                           QStringLiteral("/api/v2/qr/game/%1/end").arg(game),
                           answer(200, R"({"data":{"mode":"free","scoreboard":[]}})"));
  client.server.scriptNext(devserver::Method::Get, QStringLiteral("/api/v2/qr/game/%1").arg(game),
                           answer(500, "{}"), 3);
  EXPECT_EQ(runTask(holder.endGame(game)), std::nullopt);
  EXPECT_EQ(holder.allGames().size(), 2);
  client.server.stop();
  runTask(holder.fetchAllGames());
  EXPECT_EQ(holder.allGames().size(), 2);
  EXPECT_FALSE(holder.isLoadingAll());
}

}  // namespace
