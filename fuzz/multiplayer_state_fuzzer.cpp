// The multiplayer boards' state readers on any text: the card tables' states (Uno, Prší, poker)
// and the logik board either read or are refused, and what reads stays within the outside-data
// bounds (no more seats than a table has, no more guesses than a round has). Any exception, a
// crash or a sanitizer report is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game_logic/multiplayer/logik_board_state.h"
#include "models/multiplayer/card_game_states.h"
#include "utils/outside_bounds.h"

namespace {

template <class Hands>
void checkSeats(const Hands& hands) {
  if (hands.counts.size() >= outside_bounds::kPlayers) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<QString> text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::optional<QString> role = QStringLiteral("player1");
  if (const auto uno = UnoBoardState::parse(text, role)) checkSeats(uno->hands);
  if (const auto prsi = PrsiBoardState::parse(text, role)) checkSeats(prsi->hands);
  if (const auto poker = PokerBoardState::parse(text, role)) {
    if (poker->stacks.size() > outside_bounds::kPlayers) std::abort();
  }
  if (const auto logik = LogikBoardState::parse(text)) {
    if (logik->guesses.size() > LogikBoardState::kMostGuesses) std::abort();
  }
  return 0;
}
