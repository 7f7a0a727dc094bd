/*
 * Maps a game type's text to a function that creates that game's board widget, so callers can open
 * a board without knowing its class.
 */
#include "widgets/multiplayer/boards/multiplayer_boards.h"

#include <QHash>

#include "providers/game_provider.h"
#include "widgets/multiplayer/boards/battleship_board.h"
#include "widgets/multiplayer/boards/chess_board.h"
#include "widgets/multiplayer/boards/clovece_board.h"
#include "widgets/multiplayer/boards/draughts_boards.h"
#include "widgets/multiplayer/boards/grid_boards.h"
#include "widgets/multiplayer/boards/logik_board.h"
#include "widgets/multiplayer/boards/mlyn_board.h"
#include "widgets/multiplayer/boards/poker_board.h"
#include "widgets/multiplayer/boards/shedding_boards.h"
#include "widgets/multiplayer/boards/vlci_ovce_board.h"

// The match is exact and case-sensitive, and "dama" and "dama_czech" are separate games with
// separate boards. A new board needs its include above and an entry in the table.
GameBoardBuilder multiplayerBoardBuilder(const QString& gameType) {
  // Built once, on the first call, and shared by later ones. No board is created until a builder
  // is called, and each call makes a new one. The widgets are created without a parent, so the
  // caller must give them one or delete them.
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
      {QStringLiteral("mlyn"),
       [](const GameBoardParams& params) -> QWidget* { return new MlynBoard(params); }},
      {QStringLiteral("vlci_ovce"),
       [](const GameBoardParams& params) -> QWidget* { return new VlciOvceBoard(params); }},
      {QStringLiteral("clovece_nezlob_se"),
       [](const GameBoardParams& params) -> QWidget* { return new ClovecNezlobSeBoard(params); }},
      {QStringLiteral("uno"),
       [](const GameBoardParams& params) -> QWidget* { return new UnoBoard(params); }},
      {QStringLiteral("prsi"),
       [](const GameBoardParams& params) -> QWidget* { return new PrsiBoard(params); }},
      {QStringLiteral("poker"),
       [](const GameBoardParams& params) -> QWidget* { return new PokerBoard(params); }},
      {QStringLiteral("logik"),
       [](const GameBoardParams& params) -> QWidget* { return new LogikBoard(params); }},
  };
  // An unknown type gives a default-constructed std::function. Test it before use, since calling
  // an empty one throws std::bad_function_call.
  return builders.value(gameType);
}
