// Two processes on one data folder: client A (jana) scans QR codes offline and pins a waypoint,
// then signs out while a sync run waits for the stand-in's answers; client B (petr), this binary
// started again on A's folder, signs in and syncs everything. The sign-out asked about A's items,
// and none of them reaches the stand-in under petr.

#include <gtest/gtest.h>

#include "app/app_context.h"
#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "models/explorer/explorer_records.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/explorer/world_explorer_provider.h"
#include "providers/qr_games_provider.h"
#include "providers/server_change.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"
#include "services/diary/pending_changes_service.h"
#include "support/app_harness.h"
#include "support/box_support.h"
#include "support/private_home.h"
#include "support/second_client.h"
#include "support/served_app.h"
#include "support/test_home.h"
#include "utils/spawn.h"

using testing_support::AppHarness;
using testing_support::runTask;
using testing_support::waitUntil;

// Named: the application tests share unity batches, and their file-local names would meet.
namespace account_two_process_test {

const char* kServerVariable = "ORVIK_TWO_PROCESS_SERVER";
const char* kFolderVariable = "ORVIK_TWO_PROCESS_FOLDER";
constexpr qint64 kPetrId = 8;

bool signIn(AppHarness& app, const char* name, const char* password) {
  AuthProvider* auth = app.context->authProvider();
  if (!runTask(auth->login(QString::fromLatin1(name), QString::fromUtf8(password)),
               std::chrono::seconds(60)))
    return false;
  if (!app.waitForLocation(QStringLiteral("/home"))) return false;
  SyncProvider* sync = app.registry->read<SyncProvider>();
  return waitUntil([sync] { return sync->status() != SyncStatus::syncing; }, 30000);
}

TEST(AccountTwoProcessTest, TheNextUserOnTheSameDataFolderSendsNothingOfThePrevious) {
  devserver::DevServer x;
  AppHarness a;
  testing_support::serveAppFrom(x, a);
  devserver::DevUser petr;
  petr.id = kPetrId;
  petr.username = QStringLiteral("petr");
  petr.groupId = 3;
  petr.groupName = QStringLiteral("Vedoucí");
  petr.email = QStringLiteral("petr@orvik.test");
  x.store().addUser(petr, QStringLiteral("petr-heslo"), 100);

  a.start();
  ASSERT_TRUE(signIn(a, "jana", "jana-heslo"));
  // Offline: two scans queued, one waypoint pinned.
  auto* games = a.registry->read<QrGamesProvider>();
  for (const char* code : {"JANA-1", "JANA-2"}) {
    runTask(games->enqueueScan(
        *createPendingQrScan(QString::fromLatin1(code), 1, std::nullopt, std::nullopt)));
  }
  auto* explorer = a.registry->read<WorldExplorerProvider>();
  auto waypoint = std::make_shared<ExplorerWaypoint>();
  waypoint->id = QStringLiteral("1700000000000");
  waypoint->lat = 49.3;
  waypoint->lng = 17.99;
  waypoint->name = QStringLiteral("Janin tábor");
  waypoint->icon = QStringLiteral("pin");
  waypoint->createdAt = QDateTime::currentDateTime();
  runTask(explorer->addWaypoint(waypoint));

  // A sync run under way, its requests held at the stand-in, when jana signs out.
  x.holdAnswers(QStringLiteral("/api/v2"));
  SyncProvider* sync = a.registry->read<SyncProvider>();
  spawn(sync->sync(true), QStringLiteral("test.sync"), ErrorKind::caught);
  ASSERT_TRUE(waitUntil([sync] { return sync->status() == SyncStatus::syncing; }));
  std::optional<int> asked;
  AccountExit leaving;
  leaving.data = a.registry->read<DataProvider>();
  leaving.ask = [&asked](int count) -> QCoro::Task<AccountExitAnswer> {
    asked = count;
    co_return AccountExitAnswer::clear;
  };
  QPointer<AuthProvider> auth(a.context->authProvider());
  leaving.signOut = [auth]() -> QCoro::Task<void> { co_await auth->logout(); };
  QCoro::Task<AccountExitResult> signingOut = leaveAccount(std::move(leaving));
  ASSERT_TRUE(waitUntil([&asked] { return asked.has_value(); }));
  x.releaseHeld();
  runTask(std::move(signingOut), std::chrono::seconds(30));
  ASSERT_TRUE(waitUntil([sync] { return sync->status() != SyncStatus::syncing; }, 30000));
  EXPECT_EQ(asked, 3);
  a.stop();
  testing_support::closeAllBoxes();
  x.clearRequests();

  // petr, in a process of his own, on the same folder.
  testing_support::SecondClient b(
      QStringLiteral("AccountTwoProcessTest.SecondClientSignsInOnTheFolder"),
      {{QString::fromLatin1(kServerVariable), x.url().toString()},
       {QString::fromLatin1(kFolderVariable), testing_support::testHome()}});
  ASSERT_TRUE(b.started());
  QByteArray output;
  EXPECT_TRUE(b.awaitPassed(&output, 120000)) << output.toStdString();
  // petr did sign in and send: his QR send and sync run reached the stand-in.
  EXPECT_GT(x.countRequests(QStringLiteral("POST"), QStringLiteral("/auth/login")), 0);
  EXPECT_GT(x.requests().size(), 5);
  for (const auto& request : x.requests()) {
    if (request.method != QLatin1String("POST")) continue;
    const QString body = QString::fromUtf8(request.body);
    EXPECT_FALSE(body.contains(QStringLiteral("JANA-"))) << request.path.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("Janin tábor"))) << request.path.toStdString();
  }
}

// Client B: started only by the test above.
TEST(AccountTwoProcessTest, SecondClientSignsInOnTheFolder) {
  const QString server = qEnvironmentVariable(kServerVariable);
  const QString folder = qEnvironmentVariable(kFolderVariable);
  if (server.isEmpty() || folder.isEmpty()) GTEST_SKIP() << "started by the two-process test";
  testing_support::enterPrivateHome(folder);
  AppHarness b;
  ApiConfig::setFixedHosts(
      {server, QStringLiteral("ws://127.0.0.1:1"), {QStringLiteral("127.0.0.1")}});
  b.preferences->values()[QStringLiteral("server_url")] = server;
  b.start();
  ASSERT_TRUE(signIn(b, "petr", "petr-heslo"));
  // Everything that sends: the whole sync run, the QR game's own send and the explorer's.
  runTask(b.registry->read<SyncProvider>()->sync(true), std::chrono::seconds(60));
  runTask(b.registry->read<QrGamesProvider>()->syncPending(1), std::chrono::seconds(30));
  runTask(b.registry->read<WorldExplorerProvider>()->syncAll(), std::chrono::seconds(30));
  b.stop();
  ApiConfig::resetForTests();
}

}  // namespace account_two_process_test
