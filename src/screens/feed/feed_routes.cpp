/*
 * Maps the "feed" route to the noticeboard screen, built anew from the registry's services.
 */
#include "screens/feed/feed_routes.h"

#include "registry/app_provider_registry.h"
#include "screens/feed/social_feed_screen.h"
#include "screens/placeholder_screen.h"

QList<AppRoute> feedRoutes() {
  return {
      AppRoute{QStringLiteral("feed"),
               [](const RouteState&) -> QWidget* {
                 // Services::fromRegistry() throws without a registry, so a placeholder page
                 // stands in then.
                 if (!AppProviderRegistry::instance()) {
                   return new PlaceholderScreen(QStringLiteral("SocialFeedScreen"));
                 }
                 return new SocialFeedScreen(SocialFeedScreen::Services::fromRegistry());
               },
               {}},
  };
}
