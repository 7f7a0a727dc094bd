// The games catalogue's correspondence games section in the wide layout, in the whole application
// on the stand-in server: the section's panel is made once, loads the sessions and invitations
// once, and then stays idle while the games holder, the scheme and the QR games change around it.

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/app_context.h"
#include "devserver/dev_server.h"
#include "providers/auth/auth_provider.h"
#include "providers/game_provider.h"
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
  ASSERT_NO_FATAL_FAILURE(testing_support::startSignedIn(server, app));
  app.window->resize(1300, 800);
  app.window->router()->push(QStringLiteral("/home/games"));
  auto* screen = app.waitForPage<GamesListScreen>();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(waitUntil([&] { return screen->isWideLayout(); }));
  // The games holder may still be loading for the sign-in's first poll, which a panel's load then
  // joins: the section's panel loads at most once more than what was asked before the click.
  GameProvider* games = app.context->gameProvider();
  const auto sessions = [&] { return server.countRequests(QStringLiteral("GET"), kSessions); };
  const auto invitations = [&] {
    return server.countRequests(QStringLiteral("GET"), kInvitations);
  };
  const int sessionsBefore = sessions();
  const int invitationsBefore = invitations();

  auto* section = screen->findChild<QPushButton*>(
      QStringLiteral("gamesSection_%1").arg(int(GameSection::multiplayer)));
  ASSERT_TRUE(section);
  section->click();
  QPointer<MultiplayerRightPanel> panel;
  ASSERT_TRUE(waitUntil([&] {
    panel = screen->findChild<MultiplayerRightPanel*>();
    return panel && panel->isVisible() && sessions() >= 1 && invitations() >= 1 &&
           !games->isLoading();
  })) << "panel "
      << bool(panel) << " sessions " << sessions() << " invitations " << invitations();
  // Each load notifies the games holder; a page that rebuilt on it would make a new panel that
  // loads again, without end. A second of quiet shows it does not.
  EXPECT_FALSE(waitUntil(
      [&] { return sessions() > sessionsBefore + 1 || invitations() > invitationsBefore + 1; },
      1000));
  const int sessionsShown = sessions();
  const int invitationsShown = invitations();
  EXPECT_LE(sessionsShown, sessionsBefore + 1);
  EXPECT_LE(invitationsShown, invitationsBefore + 1);
  EXPECT_TRUE(panel) << "the panel was replaced";

  // A scheme switch rebuilds the page around the same panel, which asks nothing again.
  Theme::instance().setMode(Theme::instance().isDark() ? ThemeMode::light : ThemeMode::dark);
  // A request of the test's own after the switch (its wait lets the rebuild run): a load the
  // rebuild had started came first.
  runTask(games->loadSessions(true));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(panel) << "a rebuild replaced the panel";
  EXPECT_EQ(screen->findChildren<MultiplayerRightPanel*>().size(), 1);
  EXPECT_TRUE(waitUntil([&] { return panel && panel->isVisible(); }));
  EXPECT_EQ(sessions(), sessionsShown + 1);
  EXPECT_EQ(invitations(), invitationsShown);
}

}  // namespace games_catalog_multiplayer_test
