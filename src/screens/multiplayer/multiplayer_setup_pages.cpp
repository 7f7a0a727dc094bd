/*
 * Maps a game type and a session id to a newly created setup page. The game type registry decides
 * first whether there is a setup step, then two games get their own screens and the others go
 * through the builder in their registry entry.
 */
#include "screens/multiplayer/multiplayer_setup_pages.h"

#include "providers/game_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/multiplayer/battleship_setup_screen.h"
#include "screens/multiplayer/logik_setup_screen.h"
#include "widgets/multiplayer/game_type_registry.h"

QWidget* multiplayerSetupPage(const QString& gameType, qint64 sessionId) {
  const GameTypeInfo* info = gameTypeInfo(gameType);
  if (!info || !info->needsSetup) return nullptr;
  if (gameType == QStringLiteral("battleship")) {
    return new BattleshipSetupScreen(BattleshipSetupScreen::Services::fromRegistry(), sessionId);
  }
  if (gameType == QStringLiteral("logik")) {
    AppProviderRegistry* registry = AppProviderRegistry::instance();
    // Without a registry the screen is still created, with a null provider.
    return new LogikSetupScreen(registry ? registry->read<GameProvider>() : nullptr, sessionId);
  }
  // Null can also come from here, for a game that needs setup but has no builder, so callers must
  // test the result.
  return info->setupBuilder ? info->setupBuilder(sessionId) : nullptr;
}
