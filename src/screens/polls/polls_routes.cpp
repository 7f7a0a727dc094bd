#include "screens/polls/polls_routes.h"

#include "app/app_provider_registry.h"
#include "screens/placeholder_screen.h"
#include "screens/polls/polls_screen.h"

QList<AppRoute> pollsRoutes() {
  return {
      AppRoute{QStringLiteral("polls"),
               [](const RouteState&) -> QWidget* {
                 if (!AppProviderRegistry::instance()) {
                   return new PlaceholderScreen(QStringLiteral("PollsScreen"));
                 }
                 return new PollsScreen(PollsScreen::Services::fromRegistry());
               },
               {}},
  };
}

QList<RenderEntry> pollsRenderEntries() {
  using namespace render_steps;
  return {
      clickingEntry(QStringLiteral("polls-new"), QStringLiteral("/home/polls"),
                    QStringLiteral("Nová anketa")),
  };
}
