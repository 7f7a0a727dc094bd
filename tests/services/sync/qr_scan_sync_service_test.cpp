// The queued QR scans against the stand-in server: one batch per game in queue order, a scan
// queued during a send left for the next, failures logged with their status and body and nothing
// deleted, a scan refused alone taken out of the count, another owner's scans left alone, and the
// chain game's clock check before a scan is queued.

#include <gtest/gtest.h>

#include "models/diary/pending_changes.h"
#include "models/qorm_for_qt.h"
#include "platform/secure_store/fake_secure_store.h"
#include "platform/secure_store/secure_store.h"
#include "providers/qr_games_provider.h"
#include "services/diagnostics/file_log.h"
#include "services/diary/pending_changes_service.h"
#include "services/storage/database_service.h"
#include "services/sync/qr_scan_sync_service.h"
#include "support/box_support.h"
#include "support/served_client.h"
#include "support/wait_until.h"
#include "utils/clock.h"

namespace {

using testing_support::runTask;
using testing_support::waitUntil;

DataOwners qrTestOwners(const QString& user) {
  return DataOwners{DataOwner{QStringLiteral("o"), user}, DataOwner{QStringLiteral("o"), user}};
}

class QrScanSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SecureStore::install(&secure);
    runTask(database.init());
    runTask(QrLog::clear());
    holder.useScanSyncService(shared);
    service.setOwnersReader([]() -> QCoro::Task<DataOwners> { co_return qrTestOwners("7"); });
    holder.scanSyncService().setOwnersReader(
        []() -> QCoro::Task<DataOwners> { co_return qrTestOwners("7"); });
  }
  void TearDown() override {
    testing_support::closeAllBoxes();
    SecureStore::install(nullptr);
  }

  void queue(qint64 game, const QString& code, const QString& owner = QStringLiteral("7")) {
    PendingQrScan scan = *createPendingQrScan(code, game, std::nullopt, std::nullopt);
    scan.ownerOrigin = QStringLiteral("o");
    scan.ownerUserId = owner;
    runTask(holder.enqueueScan(scan));
  }
  QList<Json> syncBodies() {
    QList<Json> bodies;
    for (const auto& request : client.server.requests()) {
      if (request.path == u"/api/v2/qr/sync") bodies << request.json().value_or(Json());
    }
    return bodies;
  }
  QStringList logLines() {
    runTask(QrLog::instance().pendingWrites());
    QStringList lines;
    for (const FileLogEntry& entry : runTask(QrLog::read())) {
      lines << entry.event + QStringLiteral(" ") + entry.detail;
    }
    return lines;
  }

  FakeSecureStore secure;
  FakeSecureStore tokens;
  testing_support::ServedClient client{tokens};
  DatabaseService database;
  // The application's one sender: the holder's sends and the sync run's share it.
  std::shared_ptr<QrScanSyncService> shared = std::make_shared<QrScanSyncService>(client.api.get());
  QrScanSyncService& service = *shared;
  QrGamesProvider holder{client.api.get(), &database};
};

TEST_F(QrScanSyncTest, EachGameGoesInOneBatchInQueueOrder) {
  queue(5, QStringLiteral("A"));
  queue(9, QStringLiteral("B"));
  queue(5, QStringLiteral("C"));
  queue(5, QStringLiteral("D"));
  queue(5, QStringLiteral("X"), QStringLiteral("8"));  // another player's: stays
  EXPECT_EQ(runTask(service.syncAllPending()), 4);
  const QList<Json> bodies = syncBodies();
  ASSERT_EQ(bodies.size(), 2);
  EXPECT_EQ(bodies[0]["nGameId"], 5);
  ASSERT_EQ(bodies[0]["scans"].size(), 3u);
  EXPECT_EQ(bodies[0]["scans"][0]["sCode"], "A");
  EXPECT_EQ(bodies[0]["scans"][2]["sCode"], "D");
  EXPECT_FALSE(bodies[0]["scans"][0].contains("fLat"));
  EXPECT_EQ(bodies[1]["nGameId"], 9);
  EXPECT_EQ(openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox)->length(), 1);
  EXPECT_TRUE(logLines().contains(QStringLiteral("sync-ok gameId=5 count=3")));
}

TEST_F(QrScanSyncTest, AScanQueuedDuringASendWaitsForTheNext) {
  queue(5, QStringLiteral("A"));
  client.server.holdAnswers(QStringLiteral("/api/v2/qr/sync"));
  auto sending = holder.syncPending(5);
  ASSERT_TRUE(waitUntil([&] { return client.server.heldCount() == 1; }));
  queue(5, QStringLiteral("B"));
  // The second send joins the first, then takes what is left.
  auto second = service.syncGame(5);
  client.server.releaseHeld();
  EXPECT_EQ(runTask(std::move(sending)), 1);
  // Both were queued when the second send was asked for.
  EXPECT_EQ(runTask(std::move(second)), 2);
  EXPECT_EQ(holder.pendingCountForGame(5), 0);
  const QList<Json> bodies = syncBodies();
  ASSERT_EQ(bodies.size(), 2);
  EXPECT_EQ(bodies[0]["scans"].size(), 1u);
  EXPECT_EQ(bodies[1]["scans"][0]["sCode"], "B");
}

TEST_F(QrScanSyncTest, ASendThatJoinsAnotherGamesFlightStillSendsItsOwnGame) {
  // The sync run and the game pages send through the application's one service and its flight.
  QrScanSyncService& run = service;
  QrScanSyncService& page = holder.scanSyncService();
  queue(5, QStringLiteral("A"));
  queue(9, QStringLiteral("B"));
  queue(7, QStringLiteral("C"));
  // An earlier send of game 7 that failed: its reason must not come back.
  const quint16 port = client.server.port();
  client.server.stop();
  EXPECT_EQ(runTask(page.syncGame(7)), 0);
  ASSERT_TRUE(page.lastFailure());
  ASSERT_TRUE(client.server.start(port));

  // Game 5's send is under way and fails late; games 9 and 7 are asked for meanwhile.
  client.server.holdAnswers(QStringLiteral("/api/v2/qr/sync"));
  auto five = holder.syncPending(5);
  ASSERT_TRUE(waitUntil([&] { return client.server.heldCount() == 1; }));
  auto nine = run.syncGame(9);
  auto seven = page.syncGame(7);
  client.server.stopHolding();
  client.server.releaseHeldAs(500, R"({"error":"busy"})");
  EXPECT_EQ(runTask(std::move(five)), 0);
  EXPECT_EQ(runTask(std::move(nine)), 1);
  EXPECT_EQ(runTask(std::move(seven)), 1);
  EXPECT_FALSE(page.lastFailure());
  EXPECT_FALSE(run.lastFailure());
  EXPECT_EQ(holder.pendingCountForGame(9), 0);
  EXPECT_EQ(holder.pendingCountForGame(7), 0);
  EXPECT_EQ(holder.pendingCountForGame(5), 1);
  // One request per game, none twice at once.
  QList<qint64> games;
  for (const Json& body : syncBodies()) games << body["nGameId"].get<qint64>();
  EXPECT_EQ(games, (QList<qint64>{5, 9, 7}));
}

TEST_F(QrScanSyncTest, FailuresAreLoggedAndKeepTheScans) {
  queue(5, QStringLiteral("A"));
  queue(5, QStringLiteral("B"));
  queue(5, QStringLiteral("C"));
  const quint16 port = client.server.port();
  client.server.stop();
  EXPECT_EQ(runTask(service.syncGame(5)), 0);
  EXPECT_EQ(holder.pendingCountForGame(5), 3);
  const QStringList unreachable = logLines().filter(QStringLiteral("sync-error"));
  ASSERT_EQ(unreachable.size(), 1);
  EXPECT_TRUE(
      unreachable[0].startsWith(QStringLiteral("sync-error gameId=5 count=3: HTTP null null (")))
      << unreachable[0].toStdString();

  ASSERT_TRUE(client.server.start(port));
  runTask(QrLog::clear());
  devserver::ScriptedAnswer refused{.status = 422, .body = R"({"error":"bad scans"})"};
  // The batch and then the first scan alone are refused; the other two go alone.
  client.server.scriptNext(devserver::Method::Post, QStringLiteral("/api/v2/qr/sync"), refused, 2);
  EXPECT_EQ(runTask(service.syncGame(5)), 2);
  const QStringList lines = logLines();
  ASSERT_GE(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(
      QStringLiteral("sync-error gameId=5 count=3: HTTP 422 {\"error\":\"bad scans\"} (")))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("sync-error gameId=5 count=1: HTTP 422")));
  // Refused alone: out of the count, never sent again.
  EXPECT_EQ(holder.pendingCountForGame(5), 0);
  EXPECT_EQ(runTask(service.syncGame(5)), 0);
}

TEST_F(QrScanSyncTest, AChainScanIsQueuedOnlyWhileTheClocksAgree) {
  const QDateTime now(QDate(2026, 7, 1), QTime(10, 0), Qt::UTC);
  FixedClock clock(now);
  Clock::install(&clock);
  struct Case {
    const char* what;
    std::optional<int> serverAheadSecs;  // none: no "Date" header
    bool queued;
  };
  const Case cases[] = {{"5 min 1 s", 301, false},
                        {"4 min 59 s", 299, true},
                        {"exactly 5 min", 300, true},
                        {"no answer", std::nullopt, true}};
  int queued = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    devserver::ScriptedAnswer answer{.body = R"({"data":{"games":[]}})", .withDate = false};
    if (c.serverAheadSecs) {
      answer.headers.append({"Date", devserver::httpDate(now.addSecs(*c.serverAheadSecs))});
    }
    client.server.scriptNext(devserver::Method::Get, QStringLiteral("/api/v2/qr/games"), answer);
    const auto refused =
        runTask(holder.handleOfflineScan(QStringLiteral("A"), true, 5, std::nullopt, std::nullopt));
    if (c.queued) ++queued;
    EXPECT_EQ(refused.has_value(), !c.queued);
    if (!c.queued) {
      EXPECT_EQ(*refused, std::chrono::seconds(301));
    }
    EXPECT_EQ(holder.pendingCountForGame(5), queued);
  }
  const int asked =
      client.server.countRequests(QStringLiteral("GET"), QStringLiteral("/api/v2/qr/games"));
  EXPECT_EQ(runTask(holder.handleOfflineScan(QStringLiteral("B"), false, 6, 49.5, 17.25)),
            std::nullopt);
  EXPECT_EQ(client.server.countRequests(QStringLiteral("GET"), QStringLiteral("/api/v2/qr/games")),
            asked);
  const QList<PendingQrScan> scans = holder.pendingScansForGame(6);
  ASSERT_EQ(scans.size(), 1);
  EXPECT_EQ(scans[0].fLat, 49.5);
  EXPECT_EQ(scans[0].dtScannedAt, now);
  EXPECT_EQ(scans[0].ownerUserId, QStringLiteral("7"));
  EXPECT_TRUE(logLines().contains(QStringLiteral("scan-enqueued gameId=6 code=B")));
  Clock::install(nullptr);
}

}  // namespace
