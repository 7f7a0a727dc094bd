/*
 * Takes a tapped game to the drawing hub, or parks its id when there is no navigator or router to
 * show it. The parked id goes through navigateToCreativeGame again once it is asked for, so both
 * paths make the same checks.
 */
#include "navigation/creative_game_navigation_controller.h"

#include <QPointer>

#include "navigation/app_navigator.h"
#include "navigation/pending_navigation.h"
#include "navigation/router.h"
#include "providers/creative_games_provider.h"
#include "utils/spawn.h"

namespace creative_game_navigation_detail {
PendingNavigation<qint64>& gameSlot() {
  static PendingNavigation<qint64> slot;
  return slot;
}
std::function<CreativeGamesProvider*()>& gamesSource() {
  static std::function<CreativeGamesProvider*()> source;
  return source;
}
}  // namespace creative_game_navigation_detail

using namespace creative_game_navigation_detail;

void setCreativeGamesSource(std::function<CreativeGamesProvider*()> source) {
  gamesSource() = std::move(source);
}

QCoro::Task<void> navigateToCreativeGame(qint64 gameId) {
  // Guarded pointers, because the window may be destroyed while the load below is awaited.
  QPointer<AppNavigator> navigator(appNavigatorKey());
  if (!navigator || !AppRouter::instance()) {
    gameSlot().hold(gameId);
    co_return;
  }
  // The source is asked on each call and may be unset; calling an empty std::function would throw.
  QPointer<CreativeGamesProvider> games(gamesSource() ? gamesSource()() : nullptr);
  if (!games) co_return;
  // The load never fails outward; the hub shows whatever it left.
  co_await games->load(true);
  // The window the tap belonged to is gone (closed, or replaced at a sign-out): nothing opens.
  if (!navigator || appNavigatorKey() != navigator.data()) co_return;
  pushTo(QStringLiteral("/home/drawing"));
}

// The id passes the navigator check once more, so it returns to the slot if there is still nothing
// to open it.
void navigateToPendingCreativeGameAfterFrameIfAny() {
  gameSlot().openAfterFrameIfAny([](const qint64& id) {
    spawn(navigateToCreativeGame(id), QStringLiteral("navigateToCreativeGame"), ErrorKind::caught);
  });
}

std::optional<qint64> pendingCreativeGameId() { return gameSlot().pending(); }
