/*
 * Builds the list of diary routes, pairing each path pattern with a function that makes a new page
 * widget when it is called. With an app registry present that function makes the real screen with
 * services taken from the registry; without one it makes a PlaceholderScreen that names the screen
 * and, for the event detail, shows its parameters. The detail route also reads the event its
 * opener may have passed in the route's extra, so the screen has something to show before its own
 * load answers.
 */
#include "screens/diary/diary_routes.h"

#include <QDeadlineTimer>

#include "models/explorer/explorer_records.h"
#include "models/qorm_for_qt.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/diary/event_detail_screen.h"
#include "screens/diary/events_list_screen.h"
#include "screens/diary/pending_changes_screen.h"
#include "screens/placeholder_screen.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "utils/clock.h"
#include "utils/spawn.h"

namespace {

// The event the opener passed along, as either form it may come in.
std::optional<Event> preloadedDetailEvent(const std::any& extra) {
  // The pointer form of any_cast gives null on another type instead of throwing, so an empty or
  // foreign extra falls through to nullopt.
  if (const auto* event = std::any_cast<Event>(&extra)) return *event;
  // The shared pointer inside may itself be null; the second check treats that as no event.
  if (const auto* event = std::any_cast<std::shared_ptr<Event>>(&extra); event && *event) {
    return **event;
  }
  return std::nullopt;
}

}  // namespace

QList<AppRoute> diaryRoutes() {
  return {
      AppRoute{QStringLiteral("events/:id"),
               [](const RouteState& state) -> QWidget* {
                 const qint64 id = state.intParam(QStringLiteral("id"));
                 const std::optional<Event> event = preloadedDetailEvent(state.extra);
                 // Services::fromRegistry() throws without a registry, so this check has to come
                 // before the screen is made.
                 if (!AppProviderRegistry::instance()) {
                   return new PlaceholderScreen(
                       QStringLiteral("EventDetailScreen"),
                       {{QStringLiteral("eventId"), QString::number(id)},
                        {QStringLiteral("preloadedEvent"),
                         event ? QString::number(event->nId) : QStringLiteral("none")}});
                 }
                 return new EventDetailScreen(EventDetailScreen::Services::fromRegistry(), id,
                                              event);
               }},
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
