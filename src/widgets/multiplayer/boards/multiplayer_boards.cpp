#include "widgets/multiplayer/boards/multiplayer_boards.h"

#include <QHash>

#include "widgets/multiplayer/boards/grid_boards.h"
#include "widgets/multiplayer/boards/poker_board.h"
#include "widgets/multiplayer/boards/shedding_boards.h"

GameBoardBuilder multiplayerBoardBuilder(const QString& gameType) {
  static const QHash<QString, GameBoardBuilder> builders = {
      {QStringLiteral("piskvorky"),
       [](const GameBoardParams& params) -> QWidget* { return new PiskvorkyBoard(params); }},
      {QStringLiteral("reversi"),
       [](const GameBoardParams& params) -> QWidget* { return new ReversiBoard(params); }},
      {QStringLiteral("uno"),
       [](const GameBoardParams& params) -> QWidget* { return new UnoBoard(params); }},
      {QStringLiteral("prsi"),
       [](const GameBoardParams& params) -> QWidget* { return new PrsiBoard(params); }},
      {QStringLiteral("poker"),
       [](const GameBoardParams& params) -> QWidget* { return new PokerBoard(params); }},
  };
  return builders.value(gameType);
}
