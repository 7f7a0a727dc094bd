#include "navigation/creative_game_navigation_controller.h"

#include "navigation/pending_navigation.h"
#include "utils/spawn.h"

namespace {
PendingNavigation<qint64>& gameSlot() {
  static PendingNavigation<qint64> slot;
  return slot;
}
}  // namespace

QCoro::Task<void> navigateToCreativeGame(qint64 gameId) {
  // The drawing-game screens come with the drawing games; until then every game waits in the slot.
  gameSlot().hold(gameId);
  co_return;
}

void navigateToPendingCreativeGameAfterFrameIfAny() {
  gameSlot().openAfterFrameIfAny([](const qint64& id) {
    spawn(navigateToCreativeGame(id), QStringLiteral("navigateToCreativeGame"), ErrorKind::caught);
  });
}

std::optional<qint64> pendingCreativeGameId() { return gameSlot().pending(); }
