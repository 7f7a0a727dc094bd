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
#include "providers/qr_games_provider.h"
#include "registry/app_provider_registry.h"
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

// The side panel shows no number for the correspondence games and the QR games until they are
// listed: "0" before the first answer told of games that exist.
TEST(GamesCatalogMultiplayer, CountsAppearOnlyOnceListed) {
  devserver::DevServer server;
  AppHarness app;
  ASSERT_NO_FATAL_FAILURE(testing_support::startSignedIn(server, app));
  app.window->resize(1300, 800);
  app.window->router()->push(QStringLiteral("/home/games"));
  auto* screen = app.waitForPage<GamesListScreen>();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(waitUntil([&] { return screen->isWideLayout(); }));
  GameProvider* games = app.context->gameProvider();
  auto* qr = app.registry->read<QrGamesProvider>();
  const auto row = [&](std::optional<GameSection> section) {
    const QString name = section ? QStringLiteral("gamesSection_%1").arg(int(*section))
                                 : QStringLiteral("gamesSection_all");
    QPushButton* button = screen->findChild<QPushButton*>(name);
    return button ? button->text() : QStringLiteral("<none>");
  };
  const auto hasNumber = [](const QString& text) { return text.back().isDigit(); };

  // Forgotten lists, as after a sign-out: the rows are checked before anything loads again (the
  // clearing notifies at once).
  qr->clear();
  QCoro::Task<void> clearing = games->clear();
  EXPECT_FALSE(hasNumber(row(GameSection::multiplayer)))
      << row(GameSection::multiplayer).toStdString();
  EXPECT_FALSE(hasNumber(row(GameSection::qrTrail))) << row(GameSection::qrTrail).toStdString();
  EXPECT_FALSE(hasNumber(row(std::nullopt))) << row(std::nullopt).toStdString();
  EXPECT_TRUE(hasNumber(row(GameSection::logicGames)));
  runTask(std::move(clearing));

  runTask(games->loadSessions(true));
  runTask(qr->fetchGames());
  ASSERT_TRUE(waitUntil([&] {
    return hasNumber(row(GameSection::multiplayer)) && hasNumber(row(GameSection::qrTrail)) &&
           hasNumber(row(std::nullopt));
  })) << row(GameSection::multiplayer).toStdString()
      << " / " << row(GameSection::qrTrail).toStdString();
  EXPECT_TRUE(row(GameSection::multiplayer)
                  .endsWith(QStringLiteral("  ") + QString::number(games->sessions().size())));
}

}  // namespace games_catalog_multiplayer_test
