#include "screens/diary/diary_routes.h"

#include "app/app_provider_registry.h"
#include "screens/diary/events_list_screen.h"
#include "screens/diary/pending_changes_screen.h"
#include "screens/placeholder_screen.h"

QList<AppRoute> diaryRoutes() {
  return {
      AppRoute{QStringLiteral("events"),
               [](const RouteState&) -> QWidget* {
                 if (!AppProviderRegistry::instance()) {
                   return new PlaceholderScreen(QStringLiteral("EventsListScreen"));
                 }
                 return new EventsListScreen(EventsListScreen::Services::fromRegistry());
               }},
      AppRoute{QStringLiteral("pending"),
               [](const RouteState&) -> QWidget* {
                 if (!AppProviderRegistry::instance()) {
                   return new PlaceholderScreen(QStringLiteral("PendingChangesScreen"));
                 }
                 return new PendingChangesScreen(PendingChangesScreen::Services::fromRegistry());
               }},
  };
}
