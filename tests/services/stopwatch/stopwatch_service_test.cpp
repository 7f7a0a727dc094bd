// The stopwatch's send queue against the stand-in server: what a pass sends, logs and leaves, the
// one flight every caller shares with its follow-up pass, the session and account a pass belongs
// to, and the clear of a user's changes.

#include <gtest/gtest.h>

#include "config/server_origin.h"
#include "services/auth/account_lifecycle.h"
#include "services/diary/pending_changes_service.h"
#include "stopwatch_env.h"
#include "support/wait_until.h"

namespace {

using auth_test::kCamper;
using auth_test::kLeader;
using stopwatch_test::syncConsole;
using stopwatch_test::timed;
using testing_support::runTask;

class StopwatchQueueTest : public stopwatch_test::StopwatchEnv {};

TEST_F(StopwatchQueueTest, APassSendsEachResultOnceAndLogsIt) {
  // Nothing waits: no request, no line, the shared outcome.
  const StopwatchSyncResult nothing = runTask(service->syncPending());
  EXPECT_FALSE(nothing.hasErrors());
  EXPECT_EQ(posts(), 0);
  EXPECT_TRUE(syncConsole().isEmpty());

  store(timed("100", 20, 61000));
  store(timed("100", 21, 59000));
  const StopwatchSyncResult pass = runTask(service->syncPending());
  EXPECT_FALSE(pass.hasErrors());
  EXPECT_EQ(posted(), (QStringList{"20:61000", "21:59000"}));
  EXPECT_EQ(syncConsole(),
            (QStringList{QStringLiteral("[StopwatchSync] Odesílám 2 čekajících výsledků…"),
                         QStringLiteral("[StopwatchSync] → eventId=100 camper=\"Camper 20\" "
                                        "čas=61000ms"),
                         QStringLiteral("[StopwatchSync] ✓ OK"),
                         QStringLiteral("[StopwatchSync] → eventId=100 camper=\"Camper 21\" "
                                        "čas=59000ms"),
                         QStringLiteral("[StopwatchSync] ✓ OK"),
                         QStringLiteral("[StopwatchSync] Hotovo — synced=2, failed=0")}));
  EXPECT_EQ(service->pendingCount(kLeader.id), 0);
  syncConsole().clear();
  runTask(service->syncPending());
  EXPECT_EQ(posts(), 2);
  EXPECT_TRUE(syncConsole().isEmpty());
}

TEST_F(StopwatchQueueTest, AnUnreachableServerFailsEveryResultAndKeepsThem) {
  for (qint64 camper : {20, 21, 22}) store(timed("100", camper, 1000 * camper));
  server.stop();
  const StopwatchSyncResult pass = runTask(service->syncPending());
  ASSERT_EQ(pass.errors.size(), 3);
  for (const QString& text : pass.errors) EXPECT_FALSE(text.isEmpty());
  EXPECT_EQ(service->pendingCount(kLeader.id), 3);
  EXPECT_EQ(syncConsole().filter(QStringLiteral("✗ Chyba: ")).size(), 3);
  EXPECT_EQ(syncConsole().last(), QStringLiteral("[StopwatchSync] Hotovo — synced=0, failed=3"));
}

TEST_F(StopwatchQueueTest, SavesDuringAPassGoInFollowUpsAndReachTheServerOnce) {
  store(timed("100", 20, 61000));
  server.holdAnswers(QStringLiteral("/api/v2/stopwatch"));
  auto run = service->syncPending();  // the sync run
  ASSERT_TRUE(testing_support::waitUntil([this] { return server.heldCount() == 1; }));
  EXPECT_TRUE(service->isSyncing());
  auto card = service->syncPending();  // the pending-changes card joins it
  // Five finishers of a race saved one after another while the run waits.
  bool saved = false;
  auto race = [](StopwatchService* service, bool* done) -> QCoro::Task<void> {
    for (qint64 camper = 30; camper < 35; ++camper) {
      co_await service->saveResult(timed("200", camper, 1000 * camper));
    }
    *done = true;
  }(service.get(), &saved);
  server.releaseHeld();
  runTask(std::move(race));
  EXPECT_TRUE(saved);
  EXPECT_FALSE(runTask(std::move(run)).hasErrors());
  EXPECT_FALSE(runTask(std::move(card)).hasErrors());
  EXPECT_EQ(posted(),
            (QStringList{"20:61000", "30:30000", "31:31000", "32:32000", "33:33000", "34:34000"}));
  EXPECT_EQ(posts(), 6);
  EXPECT_EQ(service->pendingCount(kLeader.id), 0);
  EXPECT_FALSE(service->isSyncing());
}

TEST_F(StopwatchQueueTest, APassStopsWhenTheSessionChanges) {
  for (qint64 camper : {20, 21, 22}) store(timed("100", camper, 1000 * camper));
  server.holdAnswers(QStringLiteral("/api/v2/stopwatch"));
  auto run = service->syncPending();
  ASSERT_TRUE(testing_support::waitUntil([this] { return server.heldCount() == 1; }));
  AuthService::beginNewSession();  // signed out meanwhile
  server.releaseHeld();
  runTask(std::move(run));
  EXPECT_EQ(posts(), 1);
  EXPECT_EQ(service->pendingCount(kLeader.id), 2);
}

TEST_F(StopwatchQueueTest, OnlyTheSignedInAccountsResultsAreSentAndCounted) {
  store(timed("100", 20, 61000));                // the leader's
  store(timed("100", 21, 62000, std::nullopt));  // an account without a known id
  signIn(kCamper);
  store(timed("100", 22, 63000, kCamper.id));
  EXPECT_EQ(service->pendingCount(kCamper.id), 1);
  runTask(service->syncPending());
  EXPECT_EQ(posted(kCamper.id), QStringList{"22:63000"});
  EXPECT_TRUE(posted(kLeader.id).isEmpty());
  EXPECT_EQ(service->pendingCount(kLeader.id), 1);

  // Discarding the previous user's changes takes every unsent result; sent ones stay as history.
  EXPECT_EQ(account_lifecycle::countAll(), 2);
  account_lifecycle::clearAll();
  EXPECT_EQ(DatabaseService::countUnsyncedStopwatchResults(), 0);
  EXPECT_EQ(service->getResultsForEvent(QStringLiteral("100")).size(), 1);
  signIn(kLeader);
  runTask(service->syncPending());
  EXPECT_TRUE(posted(kLeader.id).isEmpty());
}

// Two servers know a leader under the same id: a time taken for one never goes to the other.
TEST_F(StopwatchQueueTest, AResultTakenForAnotherServerWaitsForThatServer) {
  const QString here = serverOriginKey(api->baseUrl());
  const QString other = QStringLiteral("https://other.example:443");
  auto elsewhere = timed("100", 6, 40000);
  elsewhere->ownerOrigin = other;
  store(elsewhere);
  store(timed("100", 20, 61000));  // written before results carried their server
  runTask(service->saveResult(timed("100", 21, 59000)));
  EXPECT_EQ(posted(), (QStringList{"20:61000", "21:59000"}));
  const auto left = database.getUnsyncedStopwatchResults();
  ASSERT_EQ(left.size(), 1);
  EXPECT_EQ(left[0]->camperId, 6);
  service->setOwners([here] {
    DataOwners owners;
    owners.signedIn = DataOwner{here, QString::number(kLeader.id)};
    owners.stored = *owners.signedIn;
    return owners;
  });
  EXPECT_EQ(service->pendingCount(kLeader.id), 0);

  // A result without its server is the stored owner's: here, another server's.
  preferences->values()[QStringLiteral("last_session_user_id")] = QString::number(kLeader.id);
  preferences->values()[QStringLiteral("last_session_origin")] = other;
  store(timed("100", 22, 58000));
  runTask(service->syncPending());
  EXPECT_EQ(posts(), 2);
}

// Discarding the previous owner's changes after a user switch takes her unsent times alone: the
// next account's, and hers of another server, stay for their owners.
TEST_F(StopwatchQueueTest, DiscardingThePreviousOwnersTimesKeepsEveryoneElses) {
  const QString here = serverOriginKey(api->baseUrl());
  store(timed("100", 20, 61000));  // hers
  auto elsewhere = timed("100", 6, 40000);
  elsewhere->ownerOrigin = QStringLiteral("https://other.example:443");
  store(elsewhere);
  store(timed("100", 22, 63000, kCamper.id));  // the next account's, while the question waited
  const DataOwner leader{here, QString::number(kLeader.id)};
  const DataOwner camper{here, QString::number(kCamper.id)};
  EXPECT_EQ(account_lifecycle::countAll(leader), 1);
  EXPECT_TRUE(account_lifecycle::clearAll(leader).isEmpty());
  EXPECT_EQ(DatabaseService::countUnsyncedStopwatchResults(leader), 0);
  EXPECT_EQ(DatabaseService::countUnsyncedStopwatchResults(camper), 1);
  EXPECT_EQ(DatabaseService::countUnsyncedStopwatchResults(), 2);
}

TEST_F(StopwatchQueueTest, DeletingADisciplineDeletesItsResultsSentOrNot) {
  runTask(service->createEvent(std::make_shared<StopwatchEvent>(
      QStringLiteral("100"), QStringLiteral("Sprint"), QDateTime::currentDateTime(), false)));
  runTask(service->createEvent(
      std::make_shared<StopwatchEvent>(QStringLiteral("200"), QStringLiteral("Skok"),
                                       QDateTime::currentDateTime().addSecs(5), false)));
  EXPECT_EQ(service->getEvents().first()->id, QStringLiteral("200")) << "newest first";
  runTask(service->saveResult(timed("100", 20, 61000)));
  store(timed("100", 21, 59000));
  store(timed("200", 22, 1000));
  EXPECT_EQ(service->getResultsForEvent(QStringLiteral("100")).first()->camperId, 21)
      << "fastest first";
  runTask(service->deleteEvent(QStringLiteral("100")));
  EXPECT_TRUE(service->getResultsForEvent(QStringLiteral("100")).isEmpty());
  EXPECT_EQ(service->getEvents().size(), 1);
  runTask(service->syncPending());
  EXPECT_EQ(posted(), (QStringList{"20:61000", "22:1000"}));
}

}  // namespace
