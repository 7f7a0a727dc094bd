// The background task handler: what one background run does with and without a signed-in user,
// offline, and that a task started while one runs joins it instead of sending the queues again.

#include <gtest/gtest.h>

#include "config/api_config.h"
#include "e2e/sync_test_env.h"
#include "services/storage/settings_service.h"
#include "services/sync/background_sync_service.h"

using namespace std::chrono_literals;
using testing_support::runTask;

namespace {

const QString kStarted = QStringLiteral("Background sync started (task: periodic)");

class BackgroundSyncTest : public sync_test::SyncTestEnv {
 protected:
  // The sink holds a bare pointer, so a list must outlive the task that writes to it. Declare the
  // list before the task variable.
  static BackgroundSyncService::LogSink into(QStringList* lines) {
    return [lines](const QString& line) { *lines << line; };
  }

  // The result is the handler's own answer, which is true for a skipped or failed run as well; the
  // log lines tell the outcomes apart.
  bool handle(QStringList* lines, const char* task = "periodic") {
    return runTask(BackgroundSyncService::handleTask(QString::fromLatin1(task), into(lines)), 120s);
  }

  int posts() const {
    return server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/event"));
  }
  int groupPulls() const {
    return server.countRequests(QStringLiteral("GET"), QStringLiteral("/data/groups"));
  }
};

TEST_F(BackgroundSyncTest, ASignedInUserGetsOneFullRunWithoutAYear) {
  const qint64 onServer = serverEvent("Ze serveru");
  queueEvent(QStringLiteral("Na pozadí"), {sync_test::kEva});

  QStringList lines;
  EXPECT_TRUE(handle(&lines));

  EXPECT_EQ(lines,
            (QStringList{kStarted, QStringLiteral("Background sync completed successfully")}));
  EXPECT_TRUE(database.getPendingEvents().isEmpty());
  EXPECT_EQ(posts(), 1);
  QList<qint64> local;
  for (const auto& event : database.getEvents()) local << event->nId;
  // One is the event that was already on the server, the other the queued one, now stored as a
  // sent event.
  EXPECT_EQ(local.size(), 2);
  EXPECT_TRUE(local.contains(onServer));
  for (const auto& request : server.requests()) {
    if (request.path == QLatin1String("/data/summary")) {
      EXPECT_TRUE(request.query.isEmpty());
    }
  }
}

TEST_F(BackgroundSyncTest, WithoutASignedInUserNothingIsSentAndTheTaskIsDone) {
  runTask(auth->clearTokens());
  queueEvent(QStringLiteral("Čeká"), {sync_test::kEva});

  QStringList lines;
  EXPECT_TRUE(handle(&lines));

  EXPECT_EQ(lines,
            (QStringList{kStarted, QStringLiteral("Background sync skipped - not authenticated")}));
  EXPECT_TRUE(requestLines().isEmpty());
  ASSERT_EQ(database.getPendingEvents().size(), 1);
  // Still pending and not in error: the skip comes before the queue is touched, so the item is not
  // marked as a failed attempt.
  EXPECT_EQ(database.getPendingEvents()[0]->statusIndex, kPendingStatusPending);
}

TEST_F(BackgroundSyncTest, AnOfflineRunIsLoggedWithItsReasonAndTheTaskIsStillDone) {
  queueEvent(QStringLiteral("Bez sítě"), {sync_test::kEva});
  // The user stays signed in, so the run gets past the sign-in check and fails on the connection.
  server.stop();

  QStringList lines;
  EXPECT_TRUE(handle(&lines));

  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].startsWith(QLatin1String("Background sync finished with error: ")))
      << lines[1].toStdString();
  EXPECT_TRUE(lines[1].endsWith(QLatin1String(" (offline)"))) << lines[1].toStdString();
  ASSERT_EQ(database.getPendingEvents().size(), 1);
  EXPECT_EQ(database.getPendingEvents()[0]->statusIndex, kPendingStatusError);
}

TEST_F(BackgroundSyncTest, ATaskStartedDuringARunJoinsItAndNothingIsSentTwice) {
  for (const char* note : {"Jedna", "Dvě", "Tři"}) {
    queueEvent(QString::fromUtf8(note), {sync_test::kEva});
  }
  QStringList first, second;
  // Neither task is awaited yet, so the second call arrives while the first run is still under
  // way.
  QCoro::Task<bool> running =
      BackgroundSyncService::handleTask(QStringLiteral("periodic"), into(&first));
  QCoro::Task<bool> joining =
      BackgroundSyncService::handleTask(QStringLiteral("content"), into(&second));
  EXPECT_TRUE(runTask(std::move(running), 120s));
  EXPECT_TRUE(runTask(std::move(joining), 120s));

  EXPECT_EQ(posts(), 3);
  EXPECT_EQ(groupPulls(), 1);
  EXPECT_EQ(first.last(), QStringLiteral("Background sync completed successfully"));
  // The joining task logs its start but no outcome; the completion line appears only in the first
  // task's list.
  EXPECT_EQ(second, QStringList{QStringLiteral("Background sync started (task: content)")});

  // Once the run is over, the next task runs again.
  QStringList third;
  EXPECT_TRUE(handle(&third));
  // The second pull proves a new run, while the POST count stays at 3 because the queue is already
  // empty.
  EXPECT_EQ(groupPulls(), 2);
  EXPECT_EQ(posts(), 3);
}

TEST_F(BackgroundSyncTest, TheRunGoesToTheServerTheUserChose) {
  // As in a fresh process: only the built-in default is known until the stored choice is read.
  ApiConfig::resetForTests();
  runTask(SettingsService().setServerUrl(server.url().toString()));
  queueEvent(QStringLiteral("Na pozadí"), {sync_test::kEva});
  QStringList lines;
  EXPECT_TRUE(handle(&lines));
  EXPECT_EQ(lines.value(1), QStringLiteral("Background sync completed successfully"));
  EXPECT_EQ(posts(), 1);
}

TEST_F(BackgroundSyncTest, ABackgroundRunBesideTheApplicationsOwnRunSendsNothingTwice) {
  for (const char* note : {"Jedna", "Dvě", "Tři"}) {
    queueEvent(QString::fromUtf8(note), {sync_test::kEva});
  }
  // This run starts through the fixture's own sync object and not through the handler, so joining
  // has to work across both entry points.
  QCoro::Task<SyncResult> foreground = sync->syncAll();
  QStringList lines;
  QCoro::Task<bool> background =
      BackgroundSyncService::handleTask(QStringLiteral("periodic"), into(&lines));
  EXPECT_EQ(runTask(std::move(foreground), 120s).status, SyncStatus::success);
  EXPECT_TRUE(runTask(std::move(background), 120s));
  EXPECT_EQ(posts(), 3);
  EXPECT_EQ(groupPulls(), 1);
}

}  // namespace
