// Gomoku between two processes: this test runs the whole application as Jana (A); Eva (B) is this
// binary started again (support/second_client.h), playing through her own games holder. A taps
// her moves on the game screen's board, sees each of Eva's replies after a refresh, and ends with
// five in a row and the game-over dialog, whose button leaves the game.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "app/app_context.h"
#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "navigation/game_navigation_controller.h"
#include "navigation/router.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/auth/auth_provider.h"
#include "providers/game_provider.h"
#include "screens/multiplayer/multiplayer_game_screen.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "support/app_harness.h"
#include "support/run_task.h"
#include "support/second_client.h"
#include "support/served_app.h"
#include "support/wait_until.h"
#include "widgets/common/dialogs.h"
#include "widgets/multiplayer/boards/grid_boards.h"
#include "widgets/multiplayer/game_board_area.h"

using namespace std::chrono_literals;

namespace multiplayer_game_flow_test {

using testing_support::AppHarness;
using testing_support::runTask;
using testing_support::waitUntil;

const char* kFlowBase = "ORVIK_TEST_GAME_FLOW_BASE_URL";
const char* kFlowToken = "ORVIK_TEST_GAME_FLOW_TOKEN";
constexpr qint64 kEva = 8;

// Eva: accepts the invitation, then places her stones along row 9 whenever it is her turn.
TEST(MultiplayerGameFlowSecondClient, Run) {
  const QString baseUrl = qEnvironmentVariable(kFlowBase);
  const QString token = qEnvironmentVariable(kFlowToken);
  if (baseUrl.isEmpty() || token.isEmpty()) GTEST_SKIP() << "started by MultiplayerGameFlow";
  FakeSecureStore store;
  store.values().insert(QStringLiteral("access_token"), token);
  AuthService auth(&store);
  ApiService api(&auth, nullptr, baseUrl);
  GameProvider games(&api, nullptr);
  ASSERT_TRUE(waitUntil(
      [&] {
        runTask(games.loadInvitations(), 30s);
        return !games.invitations().isEmpty();
      },
      30000));
  const qint64 id = games.invitations()[0].nSessionId;
  runTask(games.respondToInvitation(id, true), 30s);
  int col = 0;
  GameSession now;
  ASSERT_TRUE(waitUntil(
      [&] {
        now = runTask(games.refreshSession(id), 30s);
        if (now.sStatus == QStringLiteral("finished")) return true;
        if (now.bIsMyTurn) {
          runTask(games.submitMove(id, QStringLiteral("%1,9").arg(col++), QStringLiteral("move")),
                  30s);
        }
        return false;
      },
      60000));
  EXPECT_EQ(now.nWinnerId, testing_support::kServedUserId);
}

// A game notification tapped while the application has no games holder yet waits in the one
// pending slot (a later game replaces it); when the sign-in lifecycle asks for it, that game opens
// and the slot is empty.
TEST(MultiplayerGameFlow, AGameWaitingInThePendingSlotOpensOnceTheHolderIsThere) {
  devserver::DevServer server;
  AppHarness app;
  ASSERT_NO_FATAL_FAILURE(testing_support::startSignedIn(server, app));
  GameProvider* games = app.context->gameProvider();
  const GameSession first = runTask(games->createSession(
      Json::object(), QStringLiteral("piskvorky"), QStringLiteral("random"), {0}));
  const GameSession second = runTask(games->createSession(
      Json::object(), QStringLiteral("piskvorky"), QStringLiteral("random"), {0}));

  setGameNavigationProvider(nullptr);
  runTask(navigateToGame(first.nId));
  runTask(navigateToGame(second.nId));
  EXPECT_EQ(pendingGameSessionId(), second.nId);
  EXPECT_FALSE(app.window->findChild<MultiplayerGameScreen*>());

  setGameNavigationProvider(games);
  navigateToPendingGameAfterFrameIfAny();
  EXPECT_FALSE(pendingGameSessionId());
  auto* screen = app.waitForPage<MultiplayerGameScreen>();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->session().nId, second.nId);
}

TEST(MultiplayerGameFlow, JanaTapsHerMovesEvaAnswersFromHerOwnProcessAndTheDialogEndsIt) {
  devserver::DevServer server;
  AppHarness app;
  testing_support::serveAppFrom(server, app);
  devserver::DevUser eva;
  eva.id = kEva;
  eva.username = QStringLiteral("eva");
  server.store().addUser(eva, QStringLiteral("eva-heslo"), 1);
  app.start();
  ASSERT_TRUE(runTask(
      app.context->authProvider()->login(QStringLiteral("jana"), QStringLiteral("jana-heslo"))));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));

  GameProvider* games = app.context->gameProvider();
  const GameSession created = runTask(games->createSession(
      Json::object(), QStringLiteral("piskvorky"), QStringLiteral("random"), {kEva}));
  testing_support::SecondClient b(
      QStringLiteral("MultiplayerGameFlowSecondClient.Run"),
      {{QString::fromLatin1(kFlowBase), server.url().toString()},
       {QString::fromLatin1(kFlowToken), server.store().openSession(kEva).accessToken}});
  ASSERT_TRUE(b.started());
  GameSession active;
  ASSERT_TRUE(waitUntil(
      [&] {
        active = runTask(games->refreshSession(created.nId));
        return active.sStatus == QStringLiteral("active");
      },
      30000));

  const QString location = QStringLiteral("/home/games/multiplayer/%1").arg(created.nId);
  app.window->router()->push(location, std::any(active));
  auto* screen = app.waitForPage<MultiplayerGameScreen>();
  ASSERT_TRUE(screen);
  QPointer<MultiplayerGameScreen> guard(screen);
  auto* refresh = screen->findChild<QToolButton*>(QStringLiteral("multiplayerRefresh"));
  ASSERT_TRUE(refresh);
  for (int col = 7; col <= 11; ++col) {
    // Eva's reply shows once the page has refreshed (the button, as Jana would press it).
    ASSERT_TRUE(waitUntil(
        [&] {
          if (guard->canAct()) return true;
          if (!guard->isSubmitting()) refresh->click();
          return false;
        },
        30000))
        << "col " << col;
    auto* board = dynamic_cast<PiskvorkyBoard*>(screen->boardArea()->board());
    ASSERT_TRUE(board);
    if (col > 7) {
      EXPECT_FALSE(board->grid().at(9, col - 8).isEmpty());
    }  // Eva's last stone
    board->tapCell(7, col);
    board->tapCell(7, col);
    ASSERT_TRUE(waitUntil([&] { return !guard->canAct() && !guard->isSubmitting(); }));
  }
  DialogOverlay* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    return (dialog = screen->window()->findChild<DialogOverlay*>(
                QStringLiteral("multiplayerGameOverDialog"))) != nullptr;
  }));
  EXPECT_EQ(screen->statusBanner()->text().left(15), QStringLiteral("Hra skončila — "));
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Zpět na seznam")) button->click();
  }
  EXPECT_TRUE(waitUntil([&] { return !guard; }));
  EXPECT_NE(app.location(), location);

  QByteArray output;
  EXPECT_TRUE(b.awaitPassed(&output)) << output.toStdString();
  app.stop();
  ApiConfig::resetForTests();
}

}  // namespace multiplayer_game_flow_test
