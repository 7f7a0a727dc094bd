// No answer of the stand-in server shows a player another player's cards: in Uno, prší and poker,
// played by two users and the bot, every board text of every answer (the session, the session
// list, the move's answer and the bot's reply in it) spells out only the viewer's own hand and
// gives every other hand as the count of cards its owner holds at that moment — until a poker
// showdown, when the hands still in are shown as they are. Where every card is one of a kind (prší,
// poker) none of another player's cards appears anywhere in the viewer's board either.

#include <gtest/gtest.h>

#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "models/multiplayer/multiplayer_records.h"
#include "support/run_task.h"
#include "support/stand_in_player.h"

namespace stand_in_hidden_hands_test {

using testing_support::runTask;
using Player = testing_support::StandInPlayer;

struct Seat {
  Player* player;
  std::string role;
};

std::string roleOf(const Json& session, qint64 id) {
  for (const Json& p : session["participants"]) {
    if (p.value("nPersonId", qint64{-1}) == id) return p.value("sRole", "");
  }
  return {};
}

// Every board text in an answer: the keys that hold one, at any depth.
void collectBoards(const Json& answer, std::vector<Json>* boards) {
  if (answer.is_object()) {
    for (const auto& [key, value] : answer.items()) {
      if ((key == "sBoardState" || key == "sBoardStateAfter") && value.is_string()) {
        boards->push_back(Json::parse(value.get<std::string>(), nullptr, false));
      } else {
        collectBoards(value, boards);
      }
    }
  } else if (answer.is_array()) {
    for (const Json& value : answer) collectBoards(value, boards);
  }
}

class StandInHiddenHands : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    ApiConfig::setCurrentBaseUrl(server.url().toString());
  }
  void TearDown() override { ApiConfig::resetForTests(); }

  // Checks every board in `answer` as `viewer` reads it against the hands each player holds now;
  // without `countsNow` (a board the bot's reply has since changed) only that the others' hands
  // are counts and their cards nowhere.
  void expectHidden(const Json& answer, const Seat& viewer, const std::map<std::string, Json>& own,
                    const std::string& where, bool countsNow = true) {
    std::vector<Json> boards;
    collectBoards(answer, &boards);
    ASSERT_FALSE(boards.empty()) << where;
    for (Json board : boards) {
      ASSERT_TRUE(board.is_object()) << where;
      EXPECT_FALSE(board.contains("deck")) << where;
      const bool showdown = board.value("phase", "") == "showdown";
      for (const auto& [role, hand] : board["hands"].items()) {
        const bool shown = showdown && !board["folded"].value(role, false);
        if (role == viewer.role || shown) {
          EXPECT_TRUE(hand.is_array()) << where << " " << role;
          if (countsNow && own.contains(role)) {
            EXPECT_EQ(hand, own.at(role)) << where << " " << role;
          }
          continue;
        }
        ASSERT_TRUE(hand.is_number_integer()) << where << " " << role << ": " << hand.dump();
        if (countsNow && own.contains(role)) {
          EXPECT_EQ(hand.get<size_t>(), own.at(role).size()) << where << " " << role;
        }
      }
      if (GetParam() == std::string("uno") || showdown) continue;
      // One card of a kind: another's card is nowhere in the board. A poker table's last hand
      // shows the cards of a showdown already over, dealt from a deck shuffled since.
      if (board.contains("lastHand") && board["lastHand"].is_object()) {
        EXPECT_LT(board["lastHand"].value("handNumber", 0), board.value("handNumber", 0));
      }
      board.erase("lastHand");
      const std::string text = board.dump();
      for (const auto& [role, hand] : own) {
        if (role == viewer.role) continue;
        for (const Json& card : hand)
          EXPECT_EQ(text.find(card.dump()), std::string::npos) << where << " " << card.dump();
      }
    }
  }

  // Each seat's own hand as its own session shows it.
  std::map<std::string, Json> ownHands(qint64 id, const std::vector<Seat>& seats) {
    std::map<std::string, Json> out;
    for (const Seat& seat : seats) {
      const Json session = runTask(seat.player->api->fetchGameSession(id));
      const Json board = Json::parse(session["sBoardState"].get<std::string>());
      out[seat.role] = board["hands"][seat.role];
    }
    return out;
  }

  devserver::DevServer server;
};

TEST_P(StandInHiddenHands, EveryAnswerShowsOnlyTheOwnHandAndTheOthersCounts) {
  const std::string game = GetParam();
  Player a(server, 31, "prvni");
  Player b(server, 32, "druhy");
  // Small stacks, so that poker reaches its showdowns and the match's end within the steps.
  const Json config = game == "poker" ? Json{{"buyIn", 60}, {"bigBlind", 20}} : Json::object();
  const qint64 id = GameSession::fromJson(
                        runTask(a.api->createGameSession(QString::fromStdString(game), config,
                                                         QStringLiteral("random"), {32, 0}, {})))
                        .nId;
  // The invitation itself carries no board.
  for (const Json& invitation : runTask(b.api->fetchGameInvitations())) {
    std::vector<Json> boards;
    collectBoards(invitation, &boards);
    EXPECT_TRUE(boards.empty()) << invitation.dump();
  }
  runTask(b.api->respondToGameInvitation(id, true));
  const Json first = runTask(a.api->fetchGameSession(id));
  ASSERT_EQ(first.value("sStatus", ""), "active");
  const std::vector<Seat> seats = {{&a, roleOf(first, 31)}, {&b, roleOf(first, 32)}};
  ASSERT_FALSE(seats[0].role.empty());
  ASSERT_FALSE(seats[1].role.empty());

  bool over = false;
  for (int step = 0; step < 400 && !over; ++step) {
    const std::string where = game + " step " + std::to_string(step);
    const std::map<std::string, Json> own = ownHands(id, seats);
    for (const Seat& viewer : seats) {
      expectHidden(runTask(viewer.player->api->fetchGameSession(id)), viewer, own,
                   where + " session");
      for (const Json& listed : runTask(viewer.player->api->fetchGameSessions())) {
        if (listed.value("nId", qint64{0}) == id)
          expectHidden(listed, viewer, own, where + " list");
      }
    }
    if (HasFatalFailure()) return;
    const Seat* mover = nullptr;
    Json session;
    for (const Seat& seat : seats) {
      session = runTask(seat.player->api->fetchGameSession(id));
      if (session.value("sStatus", "") != "active") {
        over = true;
        break;
      }
      if (session.value("bIsMyTurn", false)) {
        mover = &seat;
        break;
      }
    }
    if (over) break;
    ASSERT_TRUE(mover) << where;
    const QStringList legal = GameSession::fromJson(session).legalMoves;
    ASSERT_FALSE(legal.isEmpty()) << where;
    // Cards go out whenever one fits; in poker one player pushes everything in and the other
    // calls, so that hands reach their showdowns.
    QString move = legal.first();
    for (const QString& candidate : legal) {
      if (candidate.startsWith(QStringLiteral("play:")) || candidate == QStringLiteral("call")) {
        move = candidate;
        break;
      }
    }
    if (game == "poker" && mover == &seats[0]) move = legal.last();
    const Json answer =
        runTask(mover->player->api->submitGameMove(id, move, QStringLiteral("move")));
    // The bot's reply in the answer is read against the hands as they stand after it; the board
    // of the move itself came before the reply.
    const std::map<std::string, Json> after = ownHands(id, seats);
    const std::string answered = where + " answer to " + move.toStdString();
    const bool replied = answer.contains("botMove") && answer["botMove"].is_object();
    Json moved = answer;
    moved.erase("botMove");
    expectHidden(moved, *mover, after, answered, !replied);
    if (replied) expectHidden(answer["botMove"], *mover, after, answered + ", the bot's reply");
    over = answer.value("bIsGameOver", false) ||
           (replied && answer["botMove"].value("bIsGameOver", false));
  }
  EXPECT_TRUE(over) << game;
  // The last check above ran on the finished game; in poker its table stays in the showdown.
  if (game == "poker") {
    const Json end =
        Json::parse(runTask(a.api->fetchGameSession(id))["sBoardState"].get<std::string>());
    EXPECT_EQ(end.value("phase", ""), "showdown");
    expectHidden(runTask(a.api->fetchGameSession(id)), seats[0], ownHands(id, seats), "poker end");
  }
}

INSTANTIATE_TEST_SUITE_P(CardGames, StandInHiddenHands, ::testing::Values("uno", "prsi", "poker"));

}  // namespace stand_in_hidden_hands_test
