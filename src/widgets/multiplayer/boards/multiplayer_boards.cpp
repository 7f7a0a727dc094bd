#include "widgets/multiplayer/boards/multiplayer_boards.h"

#include <QHash>

#include "widgets/multiplayer/boards/clovece_board.h"
#include "widgets/multiplayer/boards/grid_boards.h"
#include "widgets/multiplayer/boards/mlyn_board.h"
#include "widgets/multiplayer/boards/vlci_ovce_board.h"

GameBoardBuilder multiplayerBoardBuilder(const QString& gameType) {
  static const QHash<QString, GameBoardBuilder> builders = {
      {QStringLiteral("piskvorky"),
       [](const GameBoardParams& params) -> QWidget* { return new PiskvorkyBoard(params); }},
      {QStringLiteral("reversi"),
       [](const GameBoardParams& params) -> QWidget* { return new ReversiBoard(params); }},
      {QStringLiteral("mlyn"),
       [](const GameBoardParams& params) -> QWidget* { return new MlynBoard(params); }},
      {QStringLiteral("vlci_ovce"),
       [](const GameBoardParams& params) -> QWidget* { return new VlciOvceBoard(params); }},
      {QStringLiteral("clovece_nezlob_se"),
       [](const GameBoardParams& params) -> QWidget* { return new ClovecNezlobSeBoard(params); }},
  };
  return builders.value(gameType);
}
