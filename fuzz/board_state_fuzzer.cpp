// The multiplayer readers of what the server sends beside the card tables: a session, a move's
// answer, an invitation and a chat line as records, and the boards of chess, draughts, mill,
// wolves and sheep, ludo, battleship, gomoku and reversi from their state text. A record either
// reads or fails with RecordTypeError; a board always reads and stays the size its game is drawn
// at, so nothing read can index past a board. Any other exception, a crash or a sanitizer report
// is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game_logic/multiplayer/battleship_board_state.h"
#include "game_logic/multiplayer/chess_board_state.h"
#include "game_logic/multiplayer/clovece_board_state.h"
#include "game_logic/multiplayer/draughts_board_state.h"
#include "game_logic/multiplayer/grid_board_state.h"
#include "game_logic/multiplayer/mlyn_board_state.h"
#include "game_logic/multiplayer/vlci_ovce_board_state.h"
#include "models/multiplayer/multiplayer_records.h"
#include "models/record_fields.h"
#include "read_record.h"
#include "utils/outside_bounds.h"

namespace {

void checkNames(const Json& json) {
  try {
    const GameSession session = GameSession::fromJson(json);
    for (const GameParticipant& player : session.participants) {
      if (player.resolvedName().size() > 2 * outside_bounds::kNameLength + 1) std::abort();
    }
  } catch (const RecordTypeError&) {
  }
}

bool onGrid(const BattleshipCell& cell) {
  return cell.row >= 0 && cell.row < ShipRecord::kSide && cell.col >= 0 &&
         cell.col < ShipRecord::kSide;
}

void checkGrid(const BattleshipGrid& grid) {
  for (const QSet<BattleshipCell>* cells : {&grid.ships, &grid.shots, &grid.hits, &grid.sunk}) {
    for (const BattleshipCell& cell : *cells) {
      if (!onGrid(cell)) std::abort();
    }
  }
}

void readBoards(const std::optional<QString>& text) {
  (void)ChessGrid::read(text);
  for (const int side : {8, 10}) {
    if (DraughtsGrid::read(text, side).cells.size() != side * side) std::abort();
  }
  const GomokuGrid gomoku = GomokuGrid::read(text);
  if (gomoku.size < GomokuGrid::kMinSize || gomoku.size > GomokuGrid::kMaxSize ||
      gomoku.marks.size() != gomoku.size * gomoku.size)
    std::abort();
  if (ReversiGrid::read(text).discs.size() != ReversiGrid::kSide * ReversiGrid::kSide) std::abort();
  if (mlyn::Position::read(text).points.size() != mlyn::kPoints) std::abort();
  if (vlci_ovce::readPoints(text).size() != vlci_ovce::kPoints) std::abort();
  const clovece::LudoState ludo = clovece::LudoState::read(text);
  if (ludo.pieces.size() != 4) std::abort();
  for (const QList<int>& colour : ludo.pieces) {
    if (colour.size() != 4) std::abort();
    for (const int position : colour) {
      if (position < clovece::kYard || position > 44) std::abort();
    }
  }
  if (ludo.pendingRoll && (*ludo.pendingRoll < 1 || *ludo.pendingRoll > 6)) std::abort();
  const BattleshipStates ships = BattleshipStates::read(text, text);
  checkGrid(BattleshipGrid::own(ships.own));
  checkGrid(BattleshipGrid::attack(ships.opponent));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  readBoards(text);
  const Json json = Json::parse(data, data + size, nullptr, false);
  if (json.is_discarded()) return 0;
  checkNames(json);
  fuzz_support::readRecord<MoveResult>(json);
  fuzz_support::readRecord<GameInvitation>(json);
  fuzz_support::readRecord<ChatMessage>(json);
  return 0;
}
