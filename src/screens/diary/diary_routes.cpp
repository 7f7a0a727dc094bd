#include "screens/diary/diary_routes.h"

#include "app/app_provider_registry.h"
#include "screens/diary/event_detail_screen.h"
#include "screens/diary/events_list_screen.h"
#include "screens/diary/pending_changes_screen.h"
#include "screens/placeholder_screen.h"

namespace {

// The event the opener passed along, as either form it may come in.
std::optional<Event> preloadedDetailEvent(const std::any& extra) {
  if (const auto* event = std::any_cast<Event>(&extra)) return *event;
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

namespace {

bool openDiaryDrawing(QWidget* page) {
  using namespace render_steps;
  if (!clickButton(page, QStringLiteral("Přidat přílohu"))) return false;
  wait(300);
  return clickButton(page->window(), QStringLiteral("Nakreslit obrázek"));
}

}  // namespace

QList<RenderEntry> diaryRenderEntries() {
  using namespace render_steps;
  return {
      RenderEntry{QStringLiteral("events-1"), QStringLiteral("/home/events/1")},
      clickingEntry(QStringLiteral("events-add"), QStringLiteral("/home/events"),
                    QStringLiteral("Přidat událost")),
      // The event's own dialogs, from its app bar.
      clickingEntry(QStringLiteral("events-1-edit"), QStringLiteral("/home/events/1"),
                    QStringLiteral("Upravit událost")),
      clickingEntry(QStringLiteral("events-1-delete"), QStringLiteral("/home/events/1"),
                    QStringLiteral("Smazat událost")),
      // The image editor, as a new drawing from the event's attachments opens it, and its crop
      // frame.
      RenderEntry{QStringLiteral("events-1-drawing"),
                  QStringLiteral("/home/events/1"),
                  RenderAccount::leader,
                  {},
                  openDiaryDrawing,
                  RenderCoverage::sheet},
      RenderEntry{QStringLiteral("events-1-drawing-crop"),
                  QStringLiteral("/home/events/1"),
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) {
                    if (!openDiaryDrawing(page)) return false;
                    wait(300);
                    return clickButton(page->window(), QStringLiteral("Oříznout"));
                  },
                  RenderCoverage::sheet},
  };
}
