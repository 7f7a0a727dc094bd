#include "navigation/chat_navigation_controller.h"

#include "navigation/pending_navigation.h"

namespace {
PendingNavigation<QString>& roomSlot() {
  static PendingNavigation<QString> slot;
  return slot;
}
}  // namespace

void navigateToChatRoom(const QString& room) {
  // The conversation screens come with the chat; until then every room waits in the slot.
  roomSlot().hold(room);
}

void navigateToPendingChatAfterFrameIfAny() {
  roomSlot().openAfterFrameIfAny([](const QString& room) { navigateToChatRoom(room); });
}

std::optional<QString> pendingChatRoom() { return roomSlot().pending(); }
