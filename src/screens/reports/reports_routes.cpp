/*
 * Builds the "reports" route, whose page gets its services from the application's registry when
 * the route's builder runs.
 */
#include "screens/reports/reports_routes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QMouseEvent>
#include <QToolButton>

#include "registry/app_provider_registry.h"
#include "screens/placeholder_screen.h"
#include "screens/reports/reports_screen.h"

QList<AppRoute> reportsRoutes() {
  return {
      AppRoute{QStringLiteral("reports"),
               [](const RouteState&) -> QWidget* {
                 // Services::fromRegistry() throws when there is no registry, so a placeholder
                 // page is returned before it is reached.
                 if (!AppProviderRegistry::instance()) {
                   return new PlaceholderScreen(QStringLiteral("ReportsScreen"));
                 }
                 return new ReportsScreen(ReportsScreen::Services::fromRegistry());
               },
               {}},
  };
}
