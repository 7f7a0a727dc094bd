#include "navigation/chat_navigation_controller.h"

#include <QUrl>

#include "navigation/app_navigator.h"
#include "navigation/pending_navigation.h"
#include "navigation/router.h"

namespace {
PendingNavigation<QString>& roomSlot() {
  static PendingNavigation<QString> slot;
  return slot;
}
}  // namespace

void navigateToChatRoom(const QString& room) {
  if (!appNavigatorKey() || !AppRouter::instance()) {
    roomSlot().hold(room);
    return;
  }
  // One path segment, whatever the name holds (a blank, a slash); no title: the room name shows.
  pushTo(QStringLiteral("/home/chat/") + QString::fromLatin1(QUrl::toPercentEncoding(room)));
}

void navigateToPendingChatAfterFrameIfAny() {
  roomSlot().openAfterFrameIfAny([](const QString& room) { navigateToChatRoom(room); });
}

std::optional<QString> pendingChatRoom() { return roomSlot().pending(); }

void forgetPendingChatRoom() { roomSlot().forget(); }
