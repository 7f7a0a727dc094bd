/*
 * Builds the two leaf routes for the explorer's result pages, one for the territory competition
 * and one for the statistics. Each builder makes a new screen with services taken from the
 * registry. While no registry exists it returns a placeholder carrying the screen's name instead,
 * so fromRegistry() is reached only with a registry in place.
 */
#include "screens/explorer/explorer_extra_routes.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <functional>

#include "registry/app_provider_registry.h"
#include "screens/explorer/explorer_competition_screen.h"
#include "screens/explorer/world_explorer_stats_screen.h"
#include "screens/placeholder_screen.h"
#include "widgets/map/map_view.h"

AppRoute explorerCompetitionRoute() {
  return AppRoute{
      QStringLiteral("competition"),
      [](const RouteState&) -> QWidget* {
        if (!AppProviderRegistry::instance()) {
          return new PlaceholderScreen(QStringLiteral("ExplorerCompetitionScreen"));
        }
        return new ExplorerCompetitionScreen(ExplorerCompetitionScreen::Services::fromRegistry());
      },
      {}};
}

AppRoute explorerStatsRoute() {
  return AppRoute{
      QStringLiteral("stats"),
      [](const RouteState&) -> QWidget* {
        if (!AppProviderRegistry::instance()) {
          return new PlaceholderScreen(QStringLiteral("WorldExplorerStatsScreen"));
        }
        return new WorldExplorerStatsScreen(WorldExplorerStatsScreen::Services::fromRegistry());
      },
      {}};
}
