/*
 * Makes the widgets the router shows for the games. The page of a single game is chosen when its
 * route's builder runs, not when the route is made, so every run looks up the score provider and
 * the game again.
 */
#include "screens/games/games_routes.h"

#include "providers/arcade_score_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/arcade_games.h"
#include "screens/games/games_list_screen.h"

QWidget* buildGamesListScreen() { return new GamesListScreen(); }

AppRoute arcadeGameRoute(const QString& segment, std::function<QWidget*()> fallback) {
  return AppRoute{segment,
                  [segment, fallback](const RouteState&) -> QWidget* {
                    AppProviderRegistry* registry = AppProviderRegistry::instance();
                    ArcadeScoreProvider* scores =
                        registry ? registry->read<ArcadeScoreProvider>() : nullptr;
                    // A built-in game with its own page wins over a plugin shown in the common
                    // page, and the fallback comes last.
                    for (const ArcadeGameEntry& game : builtInArcadeGames())
                      if (game.catalogueId == segment && game.ownPage) return game.ownPage(scores);
                    std::unique_ptr<ArcadeGamePlugin> plugin = makeArcadeGamePlugin(segment);
                    if (!plugin) return fallback();
                    return new ArcadeGamePage(std::move(plugin), scores);
                  },
                  {}};
}
