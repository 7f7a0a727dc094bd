#include "widgets/multiplayer/boards/multiplayer_boards.h"

#include <QHash>

#include "screens/multiplayer/battleship_setup_screen.h"
#include "widgets/multiplayer/boards/battleship_board.h"
#include "widgets/multiplayer/boards/chess_board.h"
#include "widgets/multiplayer/boards/draughts_boards.h"
#include "widgets/multiplayer/boards/grid_boards.h"

GameBoardBuilder multiplayerBoardBuilder(const QString& gameType) {
  static const QHash<QString, GameBoardBuilder> builders = {
      {QStringLiteral("battleship"),
       [](const GameBoardParams& params) -> QWidget* { return new BattleshipBoard(params); }},
      {QStringLiteral("chess"),
       [](const GameBoardParams& params) -> QWidget* { return new ChessBoard(params); }},
      {QStringLiteral("dama"),
       [](const GameBoardParams& params) -> QWidget* { return new DamaBoard(params); }},
      {QStringLiteral("dama_czech"),
       [](const GameBoardParams& params) -> QWidget* { return new DamaCzechBoard(params); }},
      {QStringLiteral("piskvorky"),
       [](const GameBoardParams& params) -> QWidget* { return new PiskvorkyBoard(params); }},
      {QStringLiteral("reversi"),
       [](const GameBoardParams& params) -> QWidget* { return new ReversiBoard(params); }},
  };
  return builders.value(gameType);
}

GameSetupBuilder multiplayerSetupBuilder(const QString& gameType) {
  static const QHash<QString, GameSetupBuilder> builders = {
      {QStringLiteral("battleship"),
       [](qint64 sessionId) -> QWidget* {
         return new BattleshipSetupScreen(BattleshipSetupScreen::Services::fromRegistry(),
                                          sessionId);
       }},
  };
  return builders.value(gameType);
}
