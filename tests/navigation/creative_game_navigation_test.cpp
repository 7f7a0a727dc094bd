// Opening the drawing games from outside a screen, in the whole application against the stand-in:
// a tap before any navigator waits and opens the hub once after sign-in; with a navigator the
// games are reloaded and the hub is pushed once; a window closed during the reload gets nothing,
// nor does the window that replaced it; a tapped drawing-game push opens the hub, and so does the
// in-app notification the referee leaves when another player's drawing makes it the user's turn.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "app/app_context.h"
#include "models/creative_game_records.h"
#include "navigation/creative_game_navigation_controller.h"
#include "navigation/router.h"
#include "providers/auth/auth_provider.h"
#include "screens/notifications/notifications_screen.h"
#include "services/notifications/push_notification_service.h"
#include "support/served_app.h"
#include "support/stand_in_player.h"
#include "support/wait_until.h"
#include "utils/spawn.h"
#include "widgets/notifications/notifications_content.h"

namespace creative_game_navigation_test {

using testing_support::AppHarness;
using testing_support::runTask;
using testing_support::serveAppFrom;
using testing_support::waitUntil;

const QString kSummary = QStringLiteral("/api/v2/creative-games/summary");
const QString kHub = QStringLiteral("/home/drawing");

class CreativeGameNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override { serveAppFrom(server, app); }
  void TearDown() override {
    app.stop();
    ApiConfig::resetForTests();
  }
  void signIn() {
    ASSERT_TRUE(runTask(
        app.context->authProvider()->login(QStringLiteral("jana"), QStringLiteral("jana-heslo"))));
  }
  int summaries() const { return server.countRequests(QStringLiteral("GET"), kSummary); }
  // How many pages of the navigator are the hub's.
  int hubPushes() const {
    int count = 0;
    for (const AppNavigator::Page& page : app.window->navigator()->pages())
      count += page.location == kHub ? 1 : 0;
    return count;
  }

  devserver::DevServer server;
  AppHarness app;
};

TEST_F(CreativeGameNavigationTest, ATapBeforeTheNavigatorOpensTheHubOnceAfterSignIn) {
  runTask(navigateToCreativeGame(41));
  runTask(navigateToCreativeGame(42));
  EXPECT_EQ(pendingCreativeGameId(), 42);
  EXPECT_EQ(summaries(), 0);
  app.start();
  signIn();
  ASSERT_TRUE(app.waitForLocation(kHub)) << app.location().toStdString();
  EXPECT_EQ(pendingCreativeGameId(), std::nullopt);
  EXPECT_GE(summaries(), 1);
  QTest::qWait(200);
  EXPECT_EQ(hubPushes(), 1);
}

TEST_F(CreativeGameNavigationTest, WithANavigatorTheGamesReloadThenTheHubIsPushedOnce) {
  app.start();
  signIn();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  server.holdAnswers(kSummary);
  auto opening = navigateToCreativeGame(3);
  ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
  // Nothing is pushed before the reload has ended.
  EXPECT_EQ(app.location(), u"/home");
  server.releaseHeld();
  runTask(std::move(opening));
  EXPECT_EQ(app.location(), kHub);
  EXPECT_EQ(hubPushes(), 1);
  EXPECT_EQ(pendingCreativeGameId(), std::nullopt);
}

TEST_F(CreativeGameNavigationTest, AWindowClosedDuringTheReloadGetsNothingPushed) {
  app.start();
  signIn();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  server.holdAnswers(kSummary);
  auto opening = navigateToCreativeGame(3);
  ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
  app.window.reset();
  app.window =
      std::make_unique<MyApp>(app.context->authProvider(), app.context->settingsProvider());
  app.window->show();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  server.releaseHeld();
  runTask(std::move(opening));
  EXPECT_EQ(app.location(), u"/home");
  EXPECT_EQ(pendingCreativeGameId(), std::nullopt);
}

TEST_F(CreativeGameNavigationTest, ATappedDrawingGamePushOpensTheHub) {
  app.start();
  signIn();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  app.context->pushNotifications()->emitEvent(CreativeGameTapPushEvent{7});
  EXPECT_TRUE(app.waitForLocation(kHub)) << app.location().toStdString();
}

TEST_F(CreativeGameNavigationTest, ATappedTurnNotificationOpensTheHub) {
  app.start();
  signIn();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  // Eva creates a relay with jana, who joins; Eva's drawing makes it jana's turn.
  testing_support::StandInPlayer eva(server, 8, "eva");
  const CreativeGame game = runTask(eva.api->createCreativeGame(
      CreativeGameMode::relay, QStringLiteral("Štafeta"), {testing_support::kServedUserId},
      _defaultSettingsFor(CreativeGameMode::relay, 3), std::nullopt));
  runTask(app.context->api()->joinCreativeGame(game.id));
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("eva.png"));
  QImage red(8, 8, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(picture, "PNG"));
  runTask(
      eva.api->submitCreativeGameDrawing(game.id, picture, QStringLiteral("eva.png"), 1024, 768));

  pushTo(QStringLiteral("/home/notifications"));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home/notifications")));
  QModelIndex row;
  NotificationsListView* list = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    auto* screen = app.window->findChild<NotificationsScreen*>();
    if (!screen || !screen->isVisible()) return false;
    list = screen->content()->listView();
    for (int r = 0; r < list->model()->rowCount(); ++r) {
      const QModelIndex index = list->model()->index(r, 0);
      const auto note =
          index.data(NotificationListModel::NotificationRole).value<AppNotification>();
      if (note.sType == u"creative_game_turn" && note.nRefId == game.id) row = index;
    }
    return row.isValid();
  }));
  list->scrollTo(row);
  QCoreApplication::processEvents();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
  EXPECT_TRUE(app.waitForLocation(kHub)) << app.location().toStdString();
}

}  // namespace creative_game_navigation_test
