// Another user signs in while the previous user's changes are queued: until the question is
// answered no sync run starts, and the dashboard asks again each time it is shown.

#include <gtest/gtest.h>

#include <QTest>

#include "app/app_context.h"
#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "models/qr_game_models.h"
#include "navigation/router.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"
#include "services/diary/pending_changes_service.h"
#include "services/storage/database_service.h"
#include "support/app_harness.h"
#include "support/served_app.h"
#include "widgets/common/dialogs.h"

using testing_support::AppHarness;
using testing_support::runTask;
using testing_support::serveAppFrom;
using testing_support::waitUntil;

namespace {

DialogOverlay* openSwitchDialog(AppHarness& app) {
  for (auto* overlay : app.window->findChildren<DialogOverlay*>()) {
    if (!overlay->isFinished() && overlay->objectName() == QLatin1String("userSwitchDialog"))
      return overlay;
  }
  return nullptr;
}

}  // namespace

TEST(UserSwitchFlow, AnUnansweredSwitchHoldsEveryRunAndIsAskedAgainOnTheNextShow) {
  devserver::DevServer server;
  AppHarness app;
  serveAppFrom(server, app);
  // Someone else used this device last and left a change queued.
  app.preferences->values()[QStringLiteral("last_session_user_id")] = QStringLiteral("8");
  app.preferences->values()[QStringLiteral("last_login_username")] = QStringLiteral("petr");
  app.start();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login"))) << app.location().toStdString();
  DataProvider* data = app.registry->read<DataProvider>();
  runTask(data->addPendingEvent(createPendingEvent(QStringLiteral("Petrova"), {20}, 1)));

  ASSERT_TRUE(runTask(
      app.context->authProvider()->login(QStringLiteral("jana"), QStringLiteral("jana-heslo"))));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  ASSERT_TRUE(waitUntil([&app] { return openSwitchDialog(app) != nullptr; }));
  openSwitchDialog(app)->finish(std::nullopt);  // dismissed, as by Escape

  SyncProvider* sync = app.registry->read<SyncProvider>();
  runTask(sync->sync(true), std::chrono::seconds(30));
  QTest::qWait(100);
  EXPECT_EQ(sync->status(), SyncStatus::idle);
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/event")), 0);
  EXPECT_EQ(data->pendingChangesCount(), 1);

  // Back on the dashboard: the question again.
  app.window->router()->push(QStringLiteral("/home/karma"));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home/karma")));
  app.window->router()->pop();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  EXPECT_TRUE(waitUntil([&app] { return openSwitchDialog(app) != nullptr; }));
  app.stop();
  ApiConfig::resetForTests();
}

TEST(UserSwitchFlow, ASwitchWithNothingQueuedStillEmptiesThePreviousPlayersQrCopies) {
  devserver::DevServer server;
  AppHarness app;
  serveAppFrom(server, app);
  app.preferences->values()[QStringLiteral("last_session_user_id")] = QStringLiteral("8");
  app.preferences->values()[QStringLiteral("last_login_username")] = QStringLiteral("petr");
  app.start();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login"))) << app.location().toStdString();
  DatabaseService* database = app.context->database();
  runTask(database->saveQrGames({QrGame{.nId = 5, .sName = QStringLiteral("Les")}}));
  runTask(database->saveQrCheckpoints(5, {QrCheckpoint{.nId = 1, .nGameId = 5}}));
  ASSERT_EQ(database->getQrGames().size(), 1);

  ASSERT_TRUE(runTask(
      app.context->authProvider()->login(QStringLiteral("jana"), QStringLiteral("jana-heslo"))));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  EXPECT_TRUE(database->getQrGames().isEmpty());
  EXPECT_TRUE(database->getQrCheckpoints(5).isEmpty());
  EXPECT_FALSE(database->getQrGamesLastSync());
  app.stop();
  ApiConfig::resetForTests();
}
