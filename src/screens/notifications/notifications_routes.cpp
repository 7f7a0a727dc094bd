/*
 * Supplies a one-entry route list whose builder creates the notifications screen with services
 * from the registry, or a placeholder when there is no registry.
 */
#include "screens/notifications/notifications_routes.h"

#include "registry/app_provider_registry.h"
#include "screens/notifications/notifications_screen.h"
#include "screens/placeholder_screen.h"

QList<AppRoute> notificationsRoutes() {
  return {
      AppRoute{QStringLiteral("notifications"),
               [](const RouteState&) -> QWidget* {
                 // This check has to come first, because Services::fromRegistry throws without a
                 // registry.
                 if (!AppProviderRegistry::instance()) {
                   return new PlaceholderScreen(QStringLiteral("NotificationsScreen"));
                 }
                 return new NotificationsScreen(NotificationsScreen::Services::fromRegistry());
               }},
  };
}
