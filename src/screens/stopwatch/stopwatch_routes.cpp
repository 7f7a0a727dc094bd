/*
 * Maps the stopwatch's three nested routes to their screens. Each builder checks for the provider
 * registry when it is called and returns a placeholder named after the screen if there is none.
 * Otherwise the screen is made with services taken from the registry.
 */
#include "screens/stopwatch/stopwatch_routes.h"

#include <QPushButton>

#include "providers/diary/data_provider.h"
#include "providers/stopwatch/stopwatch_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/placeholder_screen.h"
#include "screens/stopwatch/stopwatch_list_screen.h"
#include "screens/stopwatch/stopwatch_results_screen.h"
#include "screens/stopwatch/stopwatch_timing_screen.h"
#include "services/stopwatch/stopwatch_service.h"
#include "services/storage/database_service.h"
#include "utils/spawn.h"

QList<AppRoute> stopwatchRoutes() {
  // A function and not a stored flag, so a registry created after the route list still counts.
  const auto registered = [] { return AppProviderRegistry::instance() != nullptr; };
  // Built from the innermost route outwards, since each parent takes its children in its own
  // initializer.
  AppRoute results{QStringLiteral("results"), [registered](const RouteState&) -> QWidget* {
                     if (!registered())
                       return new PlaceholderScreen(QStringLiteral("StopwatchResultsScreen"));
                     return StopwatchResultsScreen::fromRegistry();
                   }};
  AppRoute timing{QStringLiteral(":eventId"),
                  [registered](const RouteState& state) -> QWidget* {
                    const QString id = state.param(QStringLiteral("eventId"));
                    // This check must come before Services::fromRegistry, which throws without a
                    // registry.
                    if (!registered()) {
                      return new PlaceholderScreen(QStringLiteral("StopwatchTimingScreen"),
                                                   {{QStringLiteral("eventId"), id}});
                    }
                    return new StopwatchTimingScreen(
                        id, StopwatchTimingScreen::Services::fromRegistry());
                  },
                  {results}};
  return {
      AppRoute{QStringLiteral("stopwatch"),
               [registered](const RouteState&) -> QWidget* {
                 if (!registered())
                   return new PlaceholderScreen(QStringLiteral("StopwatchListScreen"));
                 return new StopwatchListScreen(StopwatchListScreen::Services::fromRegistry());
               },
               {timing}},
  };
}
