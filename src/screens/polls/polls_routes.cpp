/*
 * Builds the polls page for the router, or a placeholder page while no provider registry exists.
 */
#include "screens/polls/polls_routes.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDeadlineTimer>
#include <QScrollBar>
#include <QToolButton>
#include <memory>
#include <optional>

#include "registry/app_provider_registry.h"
#include "screens/placeholder_screen.h"
#include "screens/polls/polls_screen.h"
#include "services/api/api_service.h"
#include "utils/spawn.h"
#include "widgets/common/pull_to_refresh.h"

QList<AppRoute> pollsRoutes() {
  return {
      AppRoute{QStringLiteral("polls"),
               [](const RouteState&) -> QWidget* {
                 // PollsScreen::Services::fromRegistry() throws std::logic_error without a
                 // registry, so this check has to come before the screen is built.
                 if (!AppProviderRegistry::instance()) {
                   return new PlaceholderScreen(QStringLiteral("PollsScreen"));
                 }
                 return new PollsScreen(PollsScreen::Services::fromRegistry());
               },
               {}},
  };
}
