/*
 * Supplies the single gallery route. Its builder looks up the registry each time it runs, because
 * Services::fromRegistry throws std::logic_error without one, and in that case it returns a
 * placeholder widget instead of the gallery.
 */
#include "screens/attachments/attachments_routes.h"

#include "registry/app_provider_registry.h"
#include "screens/attachments/attachments_screen.h"
#include "screens/placeholder_screen.h"

QList<AppRoute> attachmentsRoutes() {
  return {AppRoute{QStringLiteral("attachments"),
                   [](const RouteState&) -> QWidget* {
                     // Without a registry (route-table tests) the screen is named by a stand-in.
                     if (!AppProviderRegistry::instance()) {
                       return new PlaceholderScreen(QStringLiteral("AttachmentsScreen"), {});
                     }
                     return new AttachmentsScreen(AttachmentsScreen::Services::fromRegistry());
                   },
                   {}}};
}
