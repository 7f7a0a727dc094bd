#include "screens/wish_box/wish_box_routes.h"

#include "app/app_provider_registry.h"
#include "screens/placeholder_screen.h"
#include "screens/wish_box/wish_box_screen.h"

QList<AppRoute> wishBoxRoutes() {
  return {
      AppRoute{QStringLiteral("wish-box"),
               [](const RouteState&) -> QWidget* {
                 if (!AppProviderRegistry::instance()) {
                   return new PlaceholderScreen(QStringLiteral("WishBoxScreen"));
                 }
                 return new WishBoxScreen(WishBoxScreen::Services::fromRegistry());
               },
               {}},
  };
}
