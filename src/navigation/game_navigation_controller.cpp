/*
 * Refreshes a game session and pushes the page that fits its status, or parks the id while nothing
 * can show it. navigateToGame either holds the id in the function-static slot or gives
 * openGameSession the provider, a push callback and a navigator check.
 * navigateToPendingGameAfterFrameIfAny later feeds a parked id back through navigateToGame, which
 * parks it again if the navigator, router or provider is still absent.
 */
#include "navigation/game_navigation_controller.h"

#include <QPointer>

#include "models/multiplayer/multiplayer_records.h"
#include "navigation/app_navigator.h"
#include "navigation/pending_navigation.h"
#include "navigation/router.h"
#include "providers/game_provider.h"
#include "utils/debug_log.h"
#include "utils/spawn.h"

namespace game_navigation_detail {
PendingNavigation<qint64>& sessionSlot() {
  static PendingNavigation<qint64> slot;
  return slot;
}
// A QPointer, so a destroyed provider reads as null and navigateToGame parks the id instead of
// using it.
QPointer<GameProvider>& gamesHolder() {
  static QPointer<GameProvider> games;
  return games;
}
}  // namespace game_navigation_detail

using namespace game_navigation_detail;

void setGameNavigationProvider(GameProvider* games) { gamesHolder() = games; }

QCoro::Task<bool> openGameSession(QPointer<GameProvider> games, qint64 sessionId, GamePagePush push,
                                  std::function<bool()> stillWanted) {
  if (!games) co_return false;
  std::optional<GameSession> session;
  try {
    session = co_await games->refreshSession(sessionId);
  } catch (const std::exception& error) {
    // Nothing opens and nothing is shown.
    ORVIK_DEBUG_LOG(QStringLiteral("⚠️ Game %1 not opened: ").arg(sessionId) +
                    QString::fromUtf8(error.what()));
    co_return false;
  }
  // Asked after the await and before any push, because the screen may have changed meanwhile; an
  // empty function counts as yes.
  if (stillWanted && !stillWanted()) co_return false;
  const QString base = QStringLiteral("/home/games/multiplayer/%1").arg(sessionId);
  if (session->sStatus == QStringLiteral("setup")) {
    push(base + QStringLiteral("/setup"), {});
  } else {
    push(base, *session);
  }
  co_return true;
}

QCoro::Task<void> navigateToGame(qint64 sessionId) {
  QPointer<AppNavigator> navigator(appNavigatorKey());
  QPointer<GameProvider> games = gamesHolder();
  if (!navigator || !AppRouter::instance() || !games) {
    sessionSlot().hold(sessionId);
    co_return;
  }
  const GamePagePush push = [](const QString& location, std::any extra) {
    pushTo(location, std::move(extra));
  };
  // Holds while the navigator taken before the refresh is alive and still current, so a late
  // answer cannot push onto a replacement.
  const std::function<bool()> stillWanted = [navigator] {
    return navigator && appNavigatorKey() == navigator.data();
  };
  co_await openGameSession(games, sessionId, push, stillWanted);
}

void navigateToPendingGameAfterFrameIfAny() {
  sessionSlot().openAfterFrameIfAny([](const qint64& id) {
    spawn(navigateToGame(id), QStringLiteral("navigateToGame"), ErrorKind::caught);
  });
}

std::optional<qint64> pendingGameSessionId() { return sessionSlot().pending(); }
