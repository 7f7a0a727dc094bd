// Two users play a whole game of mill against each other through the stand-in server, each with
// a client of their own; every move is built by taps on that player's mill board logic, so the
// board and the referee must agree on every placement, step, flight and capture.

#include <gtest/gtest.h>

#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "game_logic/multiplayer/mlyn_board_state.h"
#include "models/multiplayer/multiplayer_records.h"
#include "support/mill_taps.h"
#include "support/run_task.h"
#include "support/stand_in_player.h"

namespace stand_in_mill_game_test {

using testing_support::runTask;
using Player = testing_support::StandInPlayer;

TEST(StandInMillGame, TwoUsersPlayMillToItsEndWithMovesBuiltByTaps) {
  devserver::DevServer server;
  ASSERT_TRUE(server.start());
  ApiConfig::setCurrentBaseUrl(server.url().toString());
  Player white(server, 21, "bila");
  Player black(server, 22, "cerna");
  const qint64 id = GameSession::fromJson(
                        runTask(white.api->createGameSession(QStringLiteral("mlyn"), Json::object(),
                                                             QStringLiteral("random"), {22}, {})))
                        .nId;
  runTask(black.api->respondToGameInvitation(id, true));
  const QList<std::pair<Player*, QString>> sides = {{&white, QStringLiteral("white")},
                                                    {&black, QStringLiteral("black")}};
  int played = 0;
  int captures = 0;
  GameSession now = GameSession::fromJson(runTask(white.api->fetchGameSession(id)));
  ASSERT_EQ(now.sStatus, QStringLiteral("active"));
  while (now.sStatus == QStringLiteral("active") && played < 400) {
    const auto& [player, role] = sides[played % 2];
    now = GameSession::fromJson(runTask(player->api->fetchGameSession(id)));
    if (now.sStatus != QStringLiteral("active")) break;
    ASSERT_TRUE(now.bIsMyTurn) << played;
    ASSERT_FALSE(now.legalMoves.isEmpty());
    // Captures first, so that the game ends by stones rather than by the quiet-move limit.
    QString move = now.legalMoves.first();
    for (const QString& legal : now.legalMoves) {
      if (legal.contains(QLatin1Char('x'))) {
        move = legal;
        break;
      }
    }
    mlyn::MoveBuilder board;
    board.takeState(now.sBoardState);
    std::optional<QString> built;
    for (const int tap : testing_support::millTapsOf(move)) {
      ASSERT_FALSE(built) << move.toStdString();
      built = board.tap(tap, true, role);
    }
    ASSERT_EQ(built, move) << "move " << played;
    captures += move.contains(QLatin1Char('x')) ? 1 : 0;
    runTask(player->api->submitGameMove(id, *built, QStringLiteral("move")));
    ++played;
    now = GameSession::fromJson(runTask(player->api->fetchGameSession(id)));
  }
  EXPECT_EQ(now.sStatus, QStringLiteral("finished"));
  EXPECT_GT(captures, 0);
  ASSERT_TRUE(now.sResult);
  if (*now.sResult == QStringLiteral("white_wins")) {
    EXPECT_EQ(now.nWinnerId, 21);
  } else if (*now.sResult == QStringLiteral("black_wins")) {
    EXPECT_EQ(now.nWinnerId, 22);
  } else {
    EXPECT_EQ(*now.sResult, QStringLiteral("draw"));
  }
  // The game is over: no further move is taken.
  EXPECT_ANY_THROW(
      runTask(white.api->submitGameMove(id, QStringLiteral("P0"), QStringLiteral("move"))));
  ApiConfig::resetForTests();
}

}  // namespace stand_in_mill_game_test
