// Routes reached with what their page needs missing (a link naming only an id, a game that is not
// there) open the list the page belongs to, with the whole application running.

#include <gtest/gtest.h>

#include "app/app_context.h"
#include "devserver/dev_server.h"
#include "navigation/router.h"
#include "providers/auth/auth_provider.h"
#include "screens/multiplayer/multiplayer_sessions_screen.h"
#include "screens/qr/qr_games_screen.h"
#include "support/app_harness.h"
#include "support/run_task.h"
#include "support/served_app.h"
#include "support/wait_until.h"

namespace route_fallback_flow_test {

using testing_support::AppHarness;
using testing_support::runTask;

TEST(RouteFallbackFlow, AGameRouteWithoutItsGameOpensItsList) {
  devserver::DevServer server;
  AppHarness app;
  ASSERT_NO_FATAL_FAILURE(testing_support::startSignedIn(server, app));
  struct Row {
    const char* location;
    std::function<bool(QWidget*)> isList;
  };
  const Row rows[] = {
      {"/home/games/multiplayer/4",
       [](QWidget* page) { return qobject_cast<MultiplayerSessionsScreen*>(page) != nullptr; }},
      {"/home/games/qr/999/scan",
       [](QWidget* page) { return qobject_cast<QrGamesScreen*>(page) != nullptr; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.location);
    app.window->router()->push(QString::fromLatin1(row.location));
    QWidget* page = nullptr;
    EXPECT_TRUE(testing_support::waitUntil([&] { return row.isList(page = app.topPage()); }))
        << (page ? page->metaObject()->className() : "none");
    app.window->router()->pop();
  }
}

}  // namespace route_fallback_flow_test
