#include "game_navigation_controller.h"

#include <QTimer>

#include "utils/spawn.h"

namespace {
std::optional<qint64> gPendingSessionId;
}  // namespace

QCoro::Task<void> navigateToGame(qint64 sessionId) {
  // The game screens come with the multiplayer games; until then every session waits in the slot.
  gPendingSessionId = sessionId;
  co_return;
}

void navigateToPendingGameAfterFrameIfAny() {
  if (!gPendingSessionId) return;
  const qint64 id = *std::exchange(gPendingSessionId, std::nullopt);
  QTimer::singleShot(0, [id] {
    spawn(navigateToGame(id), QStringLiteral("navigateToGame"), ErrorKind::caught);
  });
}

std::optional<qint64> pendingGameSessionId() { return gPendingSessionId; }
