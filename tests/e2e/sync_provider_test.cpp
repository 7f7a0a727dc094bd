// The sync state holder over the real run: one run at a time with one remembered follow-up, the
// status, online flag, last-sync time and progress text, and the reload of the data provider.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "e2e/sync_test_env.h"
#include "models/diary/event.h"
#include "providers/diary/data_provider.h"
#include "providers/sync_provider.h"
#include "support/wait_until.h"
#include "utils/spawn.h"

using namespace std::chrono_literals;
using testing_support::runTask;

namespace {

// Drives SyncProvider against the test server and a real database, and judges it by the state it
// exposes and by the requests the server recorded. The provider works with the base fixture's sync
// service and a DataProvider over the same database, so SetUp builds both after the base is ready,
// and TearDown drops the provider before the data it points to and both before the base. A run is
// counted by its pull of the groups, so runs() tells how many really reached the server.
class SyncProviderTest : public sync_test::SyncTestEnv {
 protected:
  void SetUp() override {
    SyncTestEnv::SetUp();
    data = std::make_unique<DataProvider>(&database);
    provider = std::make_unique<SyncProvider>(sync.get(), data.get());
  }
  void TearDown() override {
    provider.reset();
    data.reset();
    SyncTestEnv::TearDown();
  }
  int runs() const {
    return server.countRequests(QStringLiteral("GET"), QStringLiteral("/data/groups"));
  }

  std::unique_ptr<DataProvider> data;
  std::unique_ptr<SyncProvider> provider;
};

TEST_F(SyncProviderTest, RequestsDuringARunMakeOneFollowUpRunAndNeverASecondRunAtOnce) {
  // A QCoro task starts running when it is called, not when it is awaited, so the status already
  // reads syncing on the next line.
  QCoro::Task<void> first = provider->sync(false, 2026);
  EXPECT_EQ(provider->status(), SyncStatus::syncing);
  // Queued while the run is under way: the follow-up sends it.
  queueEvent(QStringLiteral("Mezitím"), {sync_test::kEva});
  // These calls finish at once because they only leave a request behind for the run under way;
  // none of them waits for it.
  for (bool manual : {true, false, true}) {
    QCoro::Task<void> late = provider->sync(manual, 2025);
    EXPECT_TRUE(late.isReady());
  }
  // The first task ends only after the follow-up has run too, so waiting for it covers both: three
  // late requests fold into one, giving 1 + 1 = 2 runs and not 4.
  runTask(std::move(first), 60s);
  EXPECT_EQ(runs(), 2);
  EXPECT_TRUE(database.getPendingEvents().isEmpty());
  // The follow-up ran for the latest year asked for.
  QStringList summaryQueries;
  for (const auto& request : server.requests())
    if (request.path == QLatin1String("/data/summary")) summaryQueries << request.query;
  ASSERT_EQ(summaryQueries.size(), 2);
  EXPECT_TRUE(summaryQueries[0].contains(QLatin1String("2026")));
  EXPECT_TRUE(summaryQueries[1].contains(QLatin1String("2025")));
  EXPECT_EQ(provider->status(), SyncStatus::success);

  runTask(provider->sync());
  EXPECT_EQ(runs(), 3);
}

TEST_F(SyncProviderTest, OutcomeSetsStatusOnlineFlagAndTimesAndReloadsTheData) {
  const qint64 event = serverEvent("Na serveru");
  QSignalSpy notified(provider.get(), &ChangeNotifier::changed);
  runTask(provider->sync(), 60s);
  EXPECT_EQ(provider->status(), SyncStatus::success);
  EXPECT_TRUE(provider->isOnline());
  ASSERT_TRUE(provider->lastSyncTime());
  EXPECT_EQ(provider->currentStep(), QStringLiteral("Načítání událostí…"));
  EXPECT_GE(notified.size(), 7);  // start, five steps, end
  ASSERT_EQ(data->events().size(), 1);
  EXPECT_EQ(data->events()[0]->nId, event);
  const QDateTime lastGood = *provider->lastSyncTime();

  // A server error keeps the server "online"; the last good time stays.
  server.scriptNext(devserver::Method::Get, QStringLiteral("/data/groups"), {500, "{}"});
  runTask(provider->sync(), 60s);
  EXPECT_EQ(provider->status(), SyncStatus::error);
  EXPECT_TRUE(provider->isOnline());
  EXPECT_EQ(provider->lastSyncTime(), lastGood);
  // The step text is not cleared at the end of a run, so after a failure it still names the step
  // that broke.
  EXPECT_EQ(provider->currentStep(), QStringLiteral("Načítání skupin…"));

  // Out of reach: offline; a queued event shows its error after the reload.
  shortTimeouts(500ms);
  server.stop();
  runTask(
      data->addPendingEvent(createPendingEvent(QStringLiteral("Offline"), {sync_test::kEva}, 1)));
  runTask(provider->sync(true), 60s);
  EXPECT_EQ(provider->status(), SyncStatus::error);
  EXPECT_FALSE(provider->isOnline());
  EXPECT_EQ(provider->lastSyncTime(), lastGood);
  ASSERT_EQ(data->pendingEvents().size(), 1);
  EXPECT_EQ(data->pendingEvents()[0]->statusIndex, kPendingStatusError);
}

TEST_F(SyncProviderTest, AListenerThatSyncsWhenARunEndsMakesOneMoreRunNotTwoAtOnce) {
  bool asked = false;
  QObject::connect(provider.get(), &ChangeNotifier::changed, provider.get(), [this, &asked] {
    // Without the flag the success of the second run would ask for a third, and so on without end.
    if (asked || provider->status() != SyncStatus::success) return;
    asked = true;
    spawn(provider->sync(), QStringLiteral("listener"));
  });
  runTask(provider->sync(), 60s);
  // The second pull of the groups arrives while that run is still going, so the count alone would
  // be met too early.
  ASSERT_TRUE(testing_support::waitUntil(
      [this] { return runs() == 2 && provider->status() == SyncStatus::success; }, 60000));
  QTest::qWait(300);
  EXPECT_EQ(runs(), 2);
}

TEST_F(SyncProviderTest, NoRunStartsWhileHeld) {
  bool held = true;
  provider->setHold([&held] { return held; });
  queueEvent(QStringLiteral("Čeká"), {sync_test::kEva});
  // The hold stops a manual sync too, and the held request is not remembered: after the release
  // one call makes one run, not two.
  runTask(provider->sync(true), 60s);
  EXPECT_EQ(runs(), 0);
  EXPECT_EQ(provider->status(), SyncStatus::idle);
  held = false;
  runTask(provider->sync(true), 60s);
  EXPECT_EQ(runs(), 1);
  EXPECT_TRUE(database.getPendingEvents().isEmpty());
}

}  // namespace
