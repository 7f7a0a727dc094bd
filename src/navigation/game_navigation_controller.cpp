#include "navigation/game_navigation_controller.h"

#include "navigation/pending_navigation.h"
#include "utils/spawn.h"

namespace {
PendingNavigation<qint64>& sessionSlot() {
  static PendingNavigation<qint64> slot;
  return slot;
}
}  // namespace

QCoro::Task<void> navigateToGame(qint64 sessionId) {
  // The game screens come with the multiplayer games; until then every session waits in the slot.
  sessionSlot().hold(sessionId);
  co_return;
}

void navigateToPendingGameAfterFrameIfAny() {
  sessionSlot().openAfterFrameIfAny([](const qint64& id) {
    spawn(navigateToGame(id), QStringLiteral("navigateToGame"), ErrorKind::caught);
  });
}

std::optional<qint64> pendingGameSessionId() { return sessionSlot().pending(); }
