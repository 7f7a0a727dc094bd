// The stand-in server's game chats through the real server client (lines after "since", the
// unread count and the read mark, for the session's players only), and its reversi referee: a
// placement must turn discs, a player without one passes, the game ends when neither can place.

#include <gtest/gtest.h>

#include <memory>

#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "devserver/games/game_referee.h"
#include "models/multiplayer/multiplayer_records.h"
#include "services/api/api_service.h"
#include "support/run_task.h"
#include "support/stand_in_player.h"

namespace stand_in_game_chat_test {

using testing_support::runTask;

using ChatPlayer = testing_support::StandInPlayer;

// Person 7 opens the session and invites 8; person 9 stays outside it, so the same calls made by c
// show what a non-player gets.
class StandInGameChatTest : public ::testing::Test {
 protected:
  // The base URL needs a listening server, and the clients are built last. When the start fails,
  // the fatal assertion leaves the three pointers null and the test body is skipped, but TearDown
  // still runs; resetting a null pointer does nothing.
  void SetUp() override {
    ASSERT_TRUE(server.start());
    ApiConfig::setCurrentBaseUrl(server.url().toString());
    a = std::make_unique<ChatPlayer>(server, 7, "vedouci");
    b = std::make_unique<ChatPlayer>(server, 8, "tabornik");
    c = std::make_unique<ChatPlayer>(server, 9, "host");
  }
  void TearDown() override {
    a.reset();
    b.reset();
    c.reset();
    ApiConfig::resetForTests();
  }
  // Gives 0 when the call goes through, the HTTP status when it is refused, and -1 for a request
  // failure without a status, so that such a failure cannot pass for success. Other exceptions go
  // on to the test.
  int statusOf(const std::function<void()>& call) {
    try {
      call();
      return 0;
    } catch (const http::RequestFailure& failure) {
      return failure.statusCode().value_or(-1);
    }
  }
  devserver::DevServer server;
  std::unique_ptr<ChatPlayer> a, b, c;
};

TEST_F(StandInGameChatTest, LinesAfterSinceUnreadCountsAndReadMarksForPlayersOnly) {
  // The test never answers the invitation, so b reads the chat while it is still open.
  const qint64 id = GameSession::fromJson(
                        runTask(a->api->createGameSession(QStringLiteral("reversi"), Json::object(),
                                                          QStringLiteral("random"), {8}, {})))
                        .nId;
  EXPECT_TRUE(runTask(b->api->fetchChatMessages(id)).messages.isEmpty());
  const ChatMessage first =
      ChatMessage::fromJson(runTask(a->api->sendChatMessage(id, QStringLiteral("Ahoj"))));
  const ChatMessage second =
      ChatMessage::fromJson(runTask(a->api->sendChatMessage(id, QStringLiteral("Hraješ?"))));
  EXPECT_EQ(first.nPersonId, 7);
  EXPECT_EQ(first.sDisplayName, QStringLiteral("vedouci"));
  EXPECT_GT(second.nId, first.nId);

  GameChatPage page = runTask(b->api->fetchChatMessages(id));
  ASSERT_EQ(page.messages.size(), 2);
  EXPECT_EQ(ChatMessage::fromJson(page.messages[1]).sMessage, QStringLiteral("Hraješ?"));
  EXPECT_EQ(page.nUnread, 2);
  EXPECT_EQ(runTask(a->api->fetchChatMessages(id)).nUnread, 0);  // one's own lines are read

  // The bound is exclusive: after the first line's id only the second line comes back, and after
  // the second's id nothing does.
  page = runTask(b->api->fetchChatMessages(id, first.nId));
  ASSERT_EQ(page.messages.size(), 1);
  EXPECT_EQ(ChatMessage::fromJson(page.messages[0]).nId, second.nId);
  EXPECT_TRUE(runTask(b->api->fetchChatMessages(id, second.nId)).messages.isEmpty());

  runTask(b->api->markChatRead(id, second.nId));
  EXPECT_EQ(runTask(b->api->fetchChatMessages(id)).nUnread, 0);
  // Were the mark to move back to the first line, the second would count again and nUnread would
  // be 1.
  runTask(b->api->markChatRead(id, first.nId));  // never back
  EXPECT_EQ(runTask(b->api->fetchChatMessages(id)).nUnread, 0);

  EXPECT_EQ(statusOf([&] { runTask(b->api->sendChatMessage(id, QStringLiteral("   "))); }), 422);
  EXPECT_EQ(statusOf([&] { runTask(b->api->sendChatMessage(id, QString(1001, u'a'))); }), 422);
  EXPECT_EQ(statusOf([&] { runTask(c->api->fetchChatMessages(id)); }), 404);
  EXPECT_EQ(statusOf([&] { runTask(c->api->sendChatMessage(id, QStringLiteral("x"))); }), 404);
  EXPECT_EQ(statusOf([&] { runTask(c->api->markChatRead(id, 1)); }), 404);
  // The two refused sends of b and the one of c have left no line behind.
  EXPECT_EQ(runTask(a->api->fetchChatMessages(id)).messages.size(), 2);
}

// Builds a referee state from drawn rows: a dot becomes an empty string, another character a
// one-letter string. The outer array holds rows, so a cell is grid[row][column]. Rows keep the
// length they are given, without padding.
Json reversiGrid(const QStringList& rows) {
  Json grid = Json::array();
  for (const QString& row : rows) {
    Json cells = Json::array();
    for (const QChar cell : row) {
      cells.push_back(cell == u'.' ? std::string() : QString(cell).toStdString());
    }
    grid.push_back(cells);
  }
  return Json{{"grid", grid}};
}

TEST(StandInReversiRefereeTest, APlacementMustTurnDiscsAPlayerWithoutOnePassesTheEndCounts) {
  const std::unique_ptr<devserver::games::GameReferee> referee =
      devserver::games::refereeFor(QStringLiteral("reversi"));
  ASSERT_TRUE(referee);
  QRandomGenerator random(1);
  Json state = referee->initialState(Json::object(), 2, random);
  // A move is written column first: "3,2" lands in grid[2][3]. The list is compared in order,
  // which here runs down the rows 2, 3, 4, 5.
  EXPECT_EQ(referee->legalMoves(state, 0),
            (QStringList{QStringLiteral("3,2"), QStringLiteral("2,3"), QStringLiteral("5,4"),
                         QStringLiteral("4,5")}));
  EXPECT_EQ(referee->apply(state, 0, QStringLiteral("0,0"), random),
            QStringLiteral("Tah nic neotočí"));
  EXPECT_EQ(referee->apply(state, 0, QStringLiteral("3,3"), random),
            QStringLiteral("Pole je obsazené"));
  EXPECT_EQ(referee->apply(state, 0, QStringLiteral("3,2"), random), std::nullopt);
  // The new disc at grid[2][3] and the black one at grid[4][3] enclose the white disc at
  // grid[3][3].
  EXPECT_EQ(state["grid"][3][3], "B");  // the white disc between turned
  EXPECT_EQ(state["grid"][2][3], "B");
  EXPECT_FALSE(referee->outcome(state));

  EXPECT_EQ(referee->nextTurn(state, 0, 2), 1);

  // Black's one disc lies in the corner behind white's: black has nothing to turn and passes,
  // so after white's move the turn stays with white.
  const Json cornered = reversiGrid({"WB......", "........", "........", "........", "........",
                                     "........", "........", "........"});
  EXPECT_EQ(referee->legalMoves(cornered, 0), QStringList{});
  // White at column 2 would enclose the black disc at column 1 against white's own at column 0.
  EXPECT_EQ(referee->legalMoves(cornered, 1), QStringList{QStringLiteral("2,0")});
  EXPECT_EQ(referee->nextTurn(cornered, 1, 2), 1);
  EXPECT_FALSE(referee->outcome(cornered));

  Json passing = reversiGrid({"BW......", "........", "........", "........", "........",
                              "........", "........", "........"});
  EXPECT_EQ(referee->legalMoves(passing, 0), QStringList{QStringLiteral("2,0")});
  EXPECT_EQ(referee->legalMoves(passing, 1), QStringList{});
  EXPECT_FALSE(referee->outcome(passing));
  EXPECT_EQ(referee->apply(passing, 0, QStringLiteral("2,0"), random), std::nullopt);
  const std::optional<devserver::games::RefereeOutcome> end = referee->outcome(passing);
  ASSERT_TRUE(end);  // three black discs in a row: neither can place
  // The result counts players from 1 while the winner is a seat index from 0, so both name black.
  EXPECT_EQ(end->result, QStringLiteral("player1_wins"));
  EXPECT_EQ(end->winner, 0);

  const Json even = reversiGrid({"B.W", "", "", "", "", "", "", ""});
  // One disc each with a gap between: a disc put in the gap touches an enemy disc but has none of
  // its own colour behind it, so nobody can place and the count is 1 to 1.
  const std::optional<devserver::games::RefereeOutcome> draw = referee->outcome(even);
  ASSERT_TRUE(draw);
  EXPECT_EQ(draw->result, QStringLiteral("draw"));
}

}  // namespace stand_in_game_chat_test
