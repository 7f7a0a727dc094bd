/*
 * Assembles the explorer's route tree, with the map on top and its settings, statistics, trails,
 * trail detail and competition pages below. The detail page depends on the object its opener
 * passes along, and falls back to the list of trails when there is none. The builders that need
 * the registry check for it first and return a placeholder without it.
 */
#include "screens/explorer/explorer_routes.h"

#include <QDeadlineTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <memory>

#include "models/explorer/explorer_trail.h"
#include "providers/explorer/explorer_trail_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/explorer/explorer_extra_routes.h"
#include "screens/explorer/explorer_map_routes.h"
#include "screens/explorer/explorer_settings_screen.h"
#include "screens/explorer/explorer_trail_detail_screen.h"
#include "screens/explorer/explorer_trails_screen.h"
#include "screens/placeholder_screen.h"
#include "services/explorer/explorer_trail_service.h"
#include "utils/clock.h"
#include "utils/spawn.h"
#include "widgets/explorer/trail_charts.h"
#include "widgets/explorer/trail_list.h"

AppRoute explorerRoute() {
  // Copied into both routes below, since their builders are called after this function has
  // returned.
  const auto trailsList = []() -> QWidget* {
    if (!AppProviderRegistry::instance())
      return new PlaceholderScreen(QStringLiteral("ExplorerTrailsScreen"));
    return new ExplorerTrailsScreen(ExplorerTrailsScreen::Services::fromRegistry());
  };
  AppRoute trails{QStringLiteral("trails"),
                  [trailsList](const RouteState&) { return trailsList(); }};
  // The detail shows the trail its opener passes; a location alone (a link, a restored stack) names
  // none, and the list of trails is what leads to one.
  AppRoute detail{
      QStringLiteral("trail-detail"), [trailsList](const RouteState& state) -> QWidget* {
        const auto* trail = state.extraAs<ExplorerTrail>();
        // Checked before the trail, so that without a registry a placeholder appears in either
        // case, naming the trail's id or "none".
        if (!AppProviderRegistry::instance()) {
          return new PlaceholderScreen(
              QStringLiteral("ExplorerTrailDetailScreen"),
              {{QStringLiteral("trailId"), trail ? trail->id : QStringLiteral("none")}});
        }
        if (!trail) return trailsList();
        return new ExplorerTrailDetailScreen(*trail,
                                             ExplorerTrailDetailScreen::Services::fromRegistry());
      }};
  // The map's route comes back in a list of one, so first() takes it with its children already
  // attached.
  AppRoute explorer = explorerMapRoutes({explorerSettingsRoute(), explorerStatsRoute(), trails,
                                         detail, explorerCompetitionRoute()})
                          .first();
  return explorer;
}
