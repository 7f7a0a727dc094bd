/*
 * Supplies the single "wish-box" route. Its builder makes a new page on each call: the real screen
 * on the registry's services, or a named placeholder while no registry exists, because
 * fromRegistry throws without one.
 */
#include "screens/wish_box/wish_box_routes.h"

#include <QDeadlineTimer>
#include <memory>

#include "registry/app_provider_registry.h"
#include "screens/placeholder_screen.h"
#include "screens/wish_box/wish_box_screen.h"
#include "services/api/api_service.h"
#include "utils/spawn.h"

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
