/*
 * Gives the router the drawing hub's single route, whose builder makes a new screen for each call
 * and takes its services from the app's registry.
 */
#include "screens/drawing/drawing_routes.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <memory>

#include "providers/creative_games_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/drawing/drawing_games_screen.h"
#include "screens/placeholder_screen.h"
#include "services/api/api_service.h"
#include "utils/spawn.h"
#include "widgets/common/modal_overlay.h"

QList<AppRoute> drawingRoutes() {
  return {AppRoute{QStringLiteral("drawing"), [](const RouteState&) -> QWidget* {
                     // Without the registry (the route table's own tests) a stand-in names it.
                     if (!AppProviderRegistry::instance())
                       return new PlaceholderScreen(QStringLiteral("DrawingGamesScreen"), {});
                     // The services are read when the route is built, not when the list is made,
                     // so drawingRoutes() may run before the registry exists.
                     return new DrawingGamesScreen(DrawingGamesScreen::Services::fromRegistry());
                   }}};
}
