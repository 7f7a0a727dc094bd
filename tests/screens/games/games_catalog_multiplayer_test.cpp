// The games catalogue's correspondence games section in the wide layout, in the whole application
// on the stand-in server: the section's panel is made once, loads the sessions and invitations
// once, and then stays idle while the games holder, the scheme and the QR games change around it.

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "devserver/dev_server.h"
#include "providers/auth/auth_provider.h"
#include "screens/games/games_list_screen.h"
#include "support/app_harness.h"
#include "support/run_task.h"
#include "support/served_app.h"
#include "support/wait_until.h"
#include "widgets/common/theme.h"
#include "widgets/multiplayer/multiplayer_right_panel.h"

namespace games_catalog_multiplayer_test {

using testing_support::AppHarness;
using testing_support::runTask;
using testing_support::waitUntil;

const QString kSessions = QStringLiteral("/api/v2/game/sessions");
const QString kInvitations = QStringLiteral("/api/v2/game/invitations");

TEST(GamesCatalogMultiplayer, ThePanelIsMadeOnceLoadsOnceAndStaysIdle) {
  devserver::DevServer server;
  AppHarness app;
  testing_support::serveAppFrom(server, app);
  app.start();
  ASSERT_TRUE(runTask(
      app.context->authProvider()->login(QStringLiteral("jana"), QStringLiteral("jana-heslo"))));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  app.window->resize(1300, 800);
  app.window->router()->push(QStringLiteral("/home/games"));
  auto* screen = app.waitForPage<GamesListScreen>();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(waitUntil([&] { return screen->isWideLayout(); }));
  // What the sign-in and the catalogue's first show asked is not the section's.
  QTest::qWait(200);
  server.clearRequests();

  auto* section = screen->findChild<QPushButton*>(
      QStringLiteral("gamesSection_%1").arg(int(GameSection::multiplayer)));
  ASSERT_TRUE(section);
  section->click();
  QPointer<MultiplayerRightPanel> panel;
  ASSERT_TRUE(waitUntil([&] {
    panel = screen->findChild<MultiplayerRightPanel*>();
    return panel && server.countRequests(QStringLiteral("GET"), kSessions) >= 1 &&
           server.countRequests(QStringLiteral("GET"), kInvitations) >= 1;
  })) << "panel "
      << bool(panel) << " visible " << (panel && panel->isVisible()) << " sessions "
      << server.countRequests(QStringLiteral("GET"), kSessions) << " invitations "
      << server.countRequests(QStringLiteral("GET"), kInvitations);
  // Each load notifies the games holder; a page that rebuilt on it would make a new panel that
  // loads again, without end. A second second of quiet shows it does not.
  EXPECT_FALSE(waitUntil(
      [&] {
        return server.countRequests(QStringLiteral("GET"), kSessions) > 1 ||
               server.countRequests(QStringLiteral("GET"), kInvitations) > 1;
      },
      1000));
  EXPECT_EQ(server.countRequests(QStringLiteral("GET"), kSessions), 1);
  EXPECT_EQ(server.countRequests(QStringLiteral("GET"), kInvitations), 1);
  EXPECT_TRUE(panel) << "the panel was replaced";

  // A scheme switch rebuilds the page around the same panel, which asks nothing again.
  Theme::instance().setMode(Theme::instance().isDark() ? ThemeMode::light : ThemeMode::dark);
  QTest::qWait(300);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(panel) << "a rebuild replaced the panel";
  EXPECT_EQ(screen->findChildren<MultiplayerRightPanel*>().size(), 1);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(server.countRequests(QStringLiteral("GET"), kSessions), 1);
  EXPECT_EQ(server.countRequests(QStringLiteral("GET"), kInvitations), 1);
}

}  // namespace games_catalog_multiplayer_test
