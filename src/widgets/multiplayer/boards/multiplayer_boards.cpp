#include "widgets/multiplayer/boards/multiplayer_boards.h"

#include <QHash>

#include "app/app_provider_registry.h"
#include "providers/game_provider.h"
#include "screens/multiplayer/logik_setup_screen.h"
#include "widgets/multiplayer/boards/grid_boards.h"
#include "widgets/multiplayer/boards/logik_board.h"

GameBoardBuilder multiplayerBoardBuilder(const QString& gameType) {
  static const QHash<QString, GameBoardBuilder> builders = {
      {QStringLiteral("piskvorky"),
       [](const GameBoardParams& params) -> QWidget* { return new PiskvorkyBoard(params); }},
      {QStringLiteral("reversi"),
       [](const GameBoardParams& params) -> QWidget* { return new ReversiBoard(params); }},
      {QStringLiteral("logik"),
       [](const GameBoardParams& params) -> QWidget* { return new LogikBoard(params); }},
  };
  return builders.value(gameType);
}

GameSetupBuilder multiplayerSetupBuilder(const QString& gameType) {
  static const QHash<QString, GameSetupBuilder> builders = {
      {QStringLiteral("logik"),
       [](qint64 sessionId) -> QWidget* {
         AppProviderRegistry* registry = AppProviderRegistry::instance();
         return new LogikSetupScreen(registry ? registry->read<GameProvider>() : nullptr,
                                     sessionId);
       }},
  };
  return builders.value(gameType);
}
