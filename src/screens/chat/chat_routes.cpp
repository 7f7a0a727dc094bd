/*
 * Builds the chat's route tree, the rooms page with the conversation page nested below it. Each
 * builder looks for the registry when it runs, so the routes themselves can be made before one
 * exists.
 */
#include "screens/chat/chat_routes.h"

#include <QVariantMap>

#include "registry/app_provider_registry.h"
#include "screens/chat/chat_conversation_screen.h"
#include "screens/chat/chat_rooms_screen.h"
#include "screens/placeholder_screen.h"

QList<AppRoute> chatRoutes() {
  AppRoute conversation{QStringLiteral(":room"), [](const RouteState& state) -> QWidget* {
                          const QString room = state.param(QStringLiteral("room"));
                          std::optional<QString> title;
                          // The title is optional: with no map in the extra, or no "title" in it,
                          // the page still opens from the room in the path alone.
                          if (const auto* extra = state.extraAs<QVariantMap>()) {
                            const auto it = extra->constFind(QStringLiteral("title"));
                            // The exact type is checked because toString() would also convert a
                            // number, turning 5 into the title "5".
                            if (it != extra->constEnd() && it->typeId() == QMetaType::QString)
                              title = it->toString();
                          }
                          if (!AppProviderRegistry::instance()) {
                            // Without the application (route tests) the page names what it would
                            // show.
                            return new PlaceholderScreen(
                                QStringLiteral("ChatConversationScreen"),
                                {{QStringLiteral("roomId"), room},
                                 {QStringLiteral("title"), title.value_or(QString())}});
                          }
                          return new ChatConversationScreen(
                              ChatConversationScreen::Services::fromRegistry(), room, title);
                        }};
  AppRoute rooms{QStringLiteral("chat"), [](const RouteState&) -> QWidget* {
                   if (!AppProviderRegistry::instance()) {
                     return new PlaceholderScreen(QStringLiteral("ChatRoomsScreen"));
                   }
                   return new ChatRoomsScreen(ChatRoomsScreen::Services::fromRegistry());
                 }};
  // The child is attached before the return, since the list takes a copy of rooms.
  rooms.routes = {conversation};
  return {rooms};
}
