// How the battleship board reads the two board texts of a session: which of them survive a
// missing or unreadable text.

#include <gtest/gtest.h>

#include "game_logic/multiplayer/battleship_board_state.h"

namespace battleship_board_state_test {

TEST(BattleshipStatesRead, OnlyAnUnreadableOwnTextDropsTheOpponentsToo) {
  const QString own = QStringLiteral(R"({"ships":[[0,0,4,"h"]]})");
  const QString theirs = QStringLiteral(R"({"shots":[[3,7]],"hits":[]})");
  struct Case {
    const char* name;
    std::optional<QString> own, opponent;
    bool ownRead, opponentRead;
  };
  const Case cases[] = {
      {"both", own, theirs, true, true},
      {"no own text", std::nullopt, theirs, false, true},
      {"no opponent text", own, std::nullopt, true, false},
      {"own not JSON", QStringLiteral("{broken"), theirs, false, false},
      {"own an array", QStringLiteral("[1]"), theirs, false, false},
      {"opponent not JSON", own, QStringLiteral("nope"), true, false},
  };
  for (const Case& c : cases) {
    const BattleshipStates states = BattleshipStates::read(c.own, c.opponent);
    EXPECT_EQ(states.own.has_value(), c.ownRead) << c.name;
    EXPECT_EQ(states.opponent.has_value(), c.opponentRead) << c.name;
  }
}

// Shots and hits off the board are left out; the ones on it stay.
TEST(BattleshipGridRead, ShotsOffTheBoardAreLeftOut) {
  const BattleshipStates states = BattleshipStates::read(
      QStringLiteral(R"({"ships":[],"shots":[[1,1],[51,5],[-1,0],[9,10]],"hits":[[9,9],[10,0]]})"),
      std::nullopt);
  const BattleshipGrid own = BattleshipGrid::own(states.own);
  EXPECT_EQ(own.shots, (QSet<BattleshipCell>{{1, 1}}));
  EXPECT_EQ(own.hits, (QSet<BattleshipCell>{{9, 9}}));
}

}  // namespace battleship_board_state_test
