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

QList<RenderEntry> attachmentsRenderEntries() {
  using namespace render_steps;
  return {
      RenderEntry{QStringLiteral("attachments-detail"),
                  QStringLiteral("/home/attachments"),
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) { return activateRow(page, 0); }},
      clickingEntry(QStringLiteral("attachments-upload"), QStringLiteral("/home/attachments"),
                    QStringLiteral("Nahrát přílohu")),
  };
}
