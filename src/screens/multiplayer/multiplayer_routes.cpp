/*
 * Builds the nested routes that turn a path, its query and its navigation payload into a page
 * widget. The sessions route is the parent, and the setup and game routes hang below it as
 * children with relative paths. The page builders look for the provider registry first and return
 * a PlaceholderScreen when there is none, so the routes can be resolved without the application's
 * providers. With a registry, the providers are read when a page is built, not when the route
 * table is made.
 */
#include "screens/multiplayer/multiplayer_routes.h"

#include "navigation/app_navigator.h"
#include "providers/game_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/multiplayer/game_setup_route_screen.h"
#include "screens/multiplayer/multiplayer_game_screen.h"
#include "screens/multiplayer/multiplayer_sessions_screen.h"
#include "screens/multiplayer/waiting_for_opponent_screen.h"
#include "screens/placeholder_screen.h"
#include "utils/spawn.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/multiplayer/boards/chess_board.h"
#include "widgets/multiplayer/boards/logik_board.h"
#include "widgets/multiplayer/boards/shedding_boards.h"
#include "widgets/multiplayer/multiplayer_create_game_dialog.h"
#include "widgets/multiplayer/multiplayer_session_list.h"

AppRoute multiplayerGameRoute() {
  return AppRoute{QStringLiteral(":id"), [](const RouteState& state) -> QWidget* {
                    // A null session is a normal case here, so the branches below test the pointer
                    // before the final return dereferences it.
                    const auto* session = state.extraAs<GameSession>();
                    // The comparison is exact and case-sensitive: "?highlight=true" gives true,
                    // while "?highlight=1" or "?highlight=TRUE" gives false.
                    const bool highlight =
                        state.queryParam(QStringLiteral("highlight")) == QStringLiteral("true");
                    if (!AppProviderRegistry::instance()) {
                      // Without the application (route tests) the page names what it would show.
                      if (!session)
                        return new PlaceholderScreen(QStringLiteral("MultiplayerSessionsScreen"));
                      return new PlaceholderScreen(
                          QStringLiteral("MultiplayerGameScreen"),
                          {{QStringLiteral("sessionId"), QString::number(session->nId)},
                           {QStringLiteral("highlight"),
                            highlight ? QStringLiteral("true") : QStringLiteral("false")}});
                    }
                    // Without the session (a link by id alone) the list it belongs to opens.
                    if (!session)
                      return new MultiplayerSessionsScreen(
                          AppProviderRegistry::instance()->read<GameProvider>());
                    return new MultiplayerGameScreen(
                        MultiplayerGameScreen::Services::fromRegistry(), *session, highlight);
                  }};
}

AppRoute multiplayerSetupRoute() {
  return AppRoute{QStringLiteral(":id/setup"), [](const RouteState& state) -> QWidget* {
                    const qint64 id = state.intParam(QStringLiteral("id"));
                    AppProviderRegistry* registry = AppProviderRegistry::instance();
                    if (!registry) {
                      return new PlaceholderScreen(
                          QStringLiteral("GameSetupRouteScreen"),
                          {{QStringLiteral("gameTypeId"), QString::number(id)}});
                    }
                    // The last argument is a factory, not a page: the game screen is built only
                    // when the setup screen calls it with a session, and its services are read
                    // from the registry at that moment. A game opened this way is not highlighted.
                    return new GameSetupRouteScreen(
                        registry->read<GameProvider>(), id, [](const GameSession& session) {
                          return new MultiplayerGameScreen(
                              MultiplayerGameScreen::Services::fromRegistry(), session, false);
                        });
                  }};
}

AppRoute multiplayerSessionsRoute() {
  return AppRoute{QStringLiteral("multiplayer"),
                  [](const RouteState&) -> QWidget* {
                    // The pointer is fetched inside the builder, so a registry created after this
                    // route table is still found.
                    AppProviderRegistry* registry = AppProviderRegistry::instance();
                    if (!registry)
                      return new PlaceholderScreen(QStringLiteral("MultiplayerSessionsScreen"));
                    return new MultiplayerSessionsScreen(registry->read<GameProvider>());
                  },
                  {multiplayerSetupRoute(), multiplayerGameRoute()}};
}
