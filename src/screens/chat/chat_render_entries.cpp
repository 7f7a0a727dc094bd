/*
 * Supplies the chat's render entries: one goes straight to a room, two start from the rooms page
 * with a control's label.
 */
#include "screens/chat/chat_render_entries.h"

#include <QVariantMap>

#include "registry/app_provider_registry.h"
#include "screens/chat/chat_conversation_screen.h"
#include "screens/chat/chat_rooms_screen.h"
#include "screens/chat/chat_routes.h"
#include "screens/placeholder_screen.h"

// The two Czech labels match the tooltips set in ChatRoomsScreen::_retranslate; keep them in step.
QList<RenderEntry> chatRenderEntries() {
  return {
      RenderEntry{
          QStringLiteral("chat-general"), QStringLiteral("/home/chat/general"),
          RenderAccount::leader,
          [] {
            // The same form of extra that ChatRoomsScreen::openPerson pushes, a map with a title.
            return std::any(QVariantMap{{QStringLiteral("title"), QStringLiteral("general")}});
          }},
      clickingEntry(QStringLiteral("chat-new-room"), QStringLiteral("/home/chat"),
                    QStringLiteral("Nová místnost")),
      clickingEntry(QStringLiteral("chat-new-dm"), QStringLiteral("/home/chat"),
                    QStringLiteral("Nová konverzace")),
  };
}
