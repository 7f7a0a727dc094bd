#include "creative_game_navigation_controller.h"

#include <QTimer>

#include "utils/spawn.h"

namespace {
std::optional<qint64> gPendingGameId;
}  // namespace

QCoro::Task<void> navigateToCreativeGame(qint64 gameId) {
  // The drawing-game screens come with the drawing games; until then every game waits in the slot.
  gPendingGameId = gameId;
  co_return;
}

void navigateToPendingCreativeGameAfterFrameIfAny() {
  if (!gPendingGameId) return;
  const qint64 id = *std::exchange(gPendingGameId, std::nullopt);
  QTimer::singleShot(0, [id] {
    spawn(navigateToCreativeGame(id), QStringLiteral("navigateToCreativeGame"),
          ErrorKind::caught);
  });
}

std::optional<qint64> pendingCreativeGameId() { return gPendingGameId; }
