#include "chat_navigation_controller.h"

#include <QTimer>

namespace {
std::optional<QString> gPendingRoom;
}  // namespace

void navigateToChatRoom(const QString& room) {
  // The conversation screens come with the chat; until then every room waits in the slot.
  gPendingRoom = room;
}

void navigateToPendingChatAfterFrameIfAny() {
  if (!gPendingRoom) return;
  const QString room = *std::exchange(gPendingRoom, std::nullopt);
  QTimer::singleShot(0, [room] { navigateToChatRoom(room); });
}

std::optional<QString> pendingChatRoom() { return gPendingRoom; }
