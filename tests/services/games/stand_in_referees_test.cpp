// The stand-in server's referees of mill, wolves and sheep, logik, battleship, ludo and Uno: per
// game a table of moves the referee must take or refuse (the listed legal moves agreeing with
// what it takes), the ends of the games, what each player may not see, and a whole battleship
// game against the bot through the server client.

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>
#include <functional>
#include <memory>

#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "devserver/games/game_referee.h"
#include "game_logic/multiplayer/vlci_ovce_board_state.h"
#include "models/arcade/game_help_data.h"
#include "models/multiplayer/multiplayer_records.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "support/run_task.h"
#include "support/stand_in_player.h"

namespace stand_in_referees_test {

using devserver::games::GameReferee;
using devserver::games::refereeFor;
using testing_support::runTask;

// One row of a move table: a position, the seat index that moves, the move text and whether the
// referee must take it. Rows are independent of each other, because checkMoves applies the move to
// a copy of the state.
struct MoveCase {
  const char* name;
  Json state;
  int role;
  const char* move;
  bool taken;
};

// Each move is taken exactly when the referee lists it, and a refusal leaves a reason.
void checkMoves(const char* gameType, const std::vector<MoveCase>& cases) {
  // An ASSERT in this helper leaves only the helper, so after a fatal failure here the calling
  // test still runs on. An unknown game type stops here, before the pointer is used.
  const std::unique_ptr<GameReferee> referee = refereeFor(QString::fromLatin1(gameType));
  ASSERT_TRUE(referee);
  // apply asks for a generator even in games without chance. The fixed seed makes rows that do use
  // it, such as a ludo roll, repeat from run to run.
  QRandomGenerator random(7);
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString move = QString::fromLatin1(c.move);
    // The list is searched for the exact text, so spelling counts: "1, 2,3,4" with a blank is not
    // the listed "1,2,3,4".
    EXPECT_EQ(referee->legalMoves(c.state, c.role).contains(move), c.taken);
    // apply changes the state it is given, so the row's own state stays as it was for the
    // comparison after a refusal.
    Json state = c.state;
    // An empty optional means that the move was taken; a value is the reason for refusing it.
    const std::optional<QString> refusal = referee->apply(state, c.role, move, random);
    EXPECT_EQ(!refusal, c.taken) << refusal.value_or(QString()).toStdString();
    if (refusal) {
      EXPECT_FALSE(refusal->isEmpty());
      // A refusal must leave the state exactly as it was. A referee that changed something first
      // and checked afterwards would fail here, even with the right answer.
      EXPECT_EQ(state, c.state);
    }
  }
}

// One row of an end table. The winner is a seat index, not a person's id, and stays empty both for
// a draw and for a game that goes on.
struct EndCase {
  const char* name;
  Json state;
  const char* result;  // nullptr: the game goes on
  std::optional<int> winner;
};

// Asks the referee for the outcome of each ready-made position, with no move played. Whatever the
// referee needs to decide the end must therefore be in the state itself.
void checkEnds(const char* gameType, const std::vector<EndCase>& cases) {
  const std::unique_ptr<GameReferee> referee = refereeFor(QString::fromLatin1(gameType));
  ASSERT_TRUE(referee);
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = referee->outcome(c.state);
    // Fatal on purpose: once this holds, an outcome implies a result text, so the comparison below
    // never builds a string from nullptr.
    ASSERT_EQ(outcome.has_value(), c.result != nullptr);
    if (!outcome) continue;
    EXPECT_EQ(outcome->result, QString::fromLatin1(c.result));
    EXPECT_EQ(outcome->winner, c.winner);
  }
}

// Points from a picture: one letter per point, "." for a free one.
Json pointsOf(const char* picture) {
  // The position in the picture is the point's number, and a free point becomes an empty string.
  // The length is not checked here: a mill picture needs 24 characters and a pasture 33, or the
  // points shift or go missing.
  Json out = Json::array();
  for (const char* p = picture; *p; ++p) out.push_back(*p == '.' ? "" : std::string(1, *p));
  return out;
}

// ---- mill ----------------------------------------------------------------------------------

Json mill(const char* picture, int whiteHand, int blackHand, int moves, int quiet = 0) {
  // The stones in hand are given apart from the picture and are not worked out from it. Here quiet
  // is the count of moves since the last capture, which the draw row sets to 100.
  return Json{{"points", pointsOf(picture)},
              {"hand", {{"white", whiteHand}, {"black", blackHand}}},
              {"moves", moves},
              {"quiet", quiet}};
}

// The rows follow the phases of the game: placing while stones are in hand, stepping along the
// lines once both hands are empty, and flying with three stones. In each phase, closing a row of
// three requires a take with "x" in the same move.
TEST(StandInReferees, MillMoves) {
  // Points 0 to 23, one letter each.
  const Json empty = mill("........................", 9, 9, 0);
  // White holds 0 and 1, so P2 closes 0-1-2 and needs a take. Black's stones on 12 and 23 are in
  // no mill, so P2x12 is a full move, while P5 closes nothing and may not take.
  const Json twoInRow = mill("ww..........b..........b", 7, 7, 4);
  // Black's 21, 22 and 23 form a mill and 12 stands alone. P2x12 is therefore taken and P2x22
  // refused.
  const Json millGuarded = mill("ww..........b........bbb", 6, 6, 6);
  // Here black has just the mill 21-22-23. With no stone outside a mill, the protection falls away
  // and P2x22 is taken; otherwise white could close a mill and have nothing to take.
  const Json allInMill = mill("ww...................bbb", 6, 6, 6);
  // White has four stones, one too many to fly. Point 2 is free, but it lies two along from 0, so
  // 0-1 is a step and 0-2 is not.
  const Json moving = mill("w..w.w.w....b.....b.b..b", 0, 0, 18);
  // White is down to 0, 5 and 16 with none in hand, so the links no longer bind it and 0-20 is
  // taken.
  const Json flying = mill("w....w..........w....bbb", 0, 0, 18);
  // White's 14 steps to its neighbour 2 and completes 0-1-2. Black's 16, 17 and 22 are in no mill,
  // so any of them could go; the row takes 17.
  const Json closing = mill("ww............w.bb..w.b.", 0, 0, 18);
  checkMoves("mlyn",
             {
                 {"a stone placed on a free point", empty, 0, "P5", true},
                 {"a point beyond the board", empty, 0, "P24", false},
                 {"a move while stones are in hand", twoInRow, 0, "0-9", false},
                 {"placing on a stone", twoInRow, 0, "P12", false},
                 {"a mill must take a stone", twoInRow, 0, "P2", false},
                 {"the mill takes a free stone", twoInRow, 0, "P2x12", true},
                 {"a mill takes no empty point", twoInRow, 0, "P2x9", false},
                 {"a take without a mill", twoInRow, 0, "P5x12", false},
                 {"a stone in a mill stays while others are free", millGuarded, 0, "P2x22", false},
                 {"the free stone goes", millGuarded, 0, "P2x12", true},
                 {"all in mills: any of them goes", allInMill, 0, "P2x22", true},
                 {"a step to a free neighbour", moving, 0, "0-1", true},
                 {"no step to a point not linked", moving, 0, "0-2", false},
                 {"no step with the other's stone", moving, 0, "12-8", false},
                 {"no placing once all are placed", moving, 0, "P1", false},
                 {"three stones fly anywhere", flying, 0, "0-20", true},
                 {"a step that closes a mill takes", closing, 0, "14-2x17", true},
                 {"and must take", closing, 0, "14-2", false},
                 {"not a move at all", empty, 0, "P5x", false},
             });
}

// Stones in hand count towards staying in the game: the opening has none on the board and goes on,
// while two stones with an empty hand lose. In the shut-in row black keeps four stones on the
// corners 0, 2, 21 and 23, but white holds their neighbours 1, 9, 14 and 22, so black has no step.
TEST(StandInReferees, MillEnds) {
  checkEnds(
      "mlyn",
      {
          {"the opening", mill("........................", 9, 9, 0), nullptr, {}},
          {"black down to two stones", mill("www.........b.....b.....", 0, 0, 19), "white_wins", 0},
          {"black shut in", mill("bwb......w....w......bwb", 0, 0, 19), "white_wins", 0},
          {"white flying with three is still in",
           mill("www...........bbbb......", 0, 0, 20),
           nullptr,
           {}},
          {"a hundred moves without a capture",
           mill("ww...w.....w..bb...b.b..", 0, 0, 30, 100),
           "draw",
           {}},
      });
}

// ---- wolves and sheep ------------------------------------------------------------------------

Json pasture(const char* picture, int moves) {
  // Takes 33 points, with "w" for a wolf and "s" for a sheep. In these tables an even move count
  // goes with the wolves' turn and an odd one with the sheep's.
  return Json{{"points", pointsOf(picture)}, {"moves", moves}};
}

// A point's number alone does not tell its neighbours, because the rows differ in length. From the
// centre 16, the points straight above are 9 and then 4, those to the left 15 and 14, and those
// below 23 and 28.
TEST(StandInReferees, WolvesAndSheepMoves) {
  // Points 0 to 32 row by row: 3, 3, 7, 7, 7, 3, 3.
  const Json wolfInMiddle = pasture(".........s.....sw......s...ssssss", 0);
  // The wolf on 8 jumps the sheep on 9 to land on 10, and from there the one on 17 to land on 24.
  // Stopping after the first jump is allowed as well, so both 8-10 and 8-10-24 are moves. Going on
  // to 12 would cross the free point 11.
  const Json twoJumps = pasture("........ws.......s..ss.....ssssss", 0);
  // Sheep fill 13 to 25, so 13 is free above (6) and blocked below (20), while 22 is free below
  // (27). That gives one position for steps in three directions and for the blocked one.
  const Json sheepTurn = pasture("w.w..........sssssssssssss.......", 1);
  checkMoves("vlci_ovce",
             {
                 {"a wolf steps to a free neighbour", wolfInMiddle, 0, "16-17", true},
                 {"a wolf steps onto a sheep", wolfInMiddle, 0, "16-23", false},
                 {"a wolf jumps over the sheep above", wolfInMiddle, 0, "16-4", true},
                 {"a wolf jumps over the sheep beside", wolfInMiddle, 0, "16-14", true},
                 {"no landing on a sheep", wolfInMiddle, 0, "16-28", false},
                 {"no jump over a free point", wolfInMiddle, 0, "16-18", false},
                 {"no diagonal", wolfInMiddle, 0, "16-8", false},
                 {"a wolf steps up", twoJumps, 0, "8-3", true},
                 {"one jump of a chain may end it", twoJumps, 0, "8-10", true},
                 {"the whole chain", twoJumps, 0, "8-10-24", true},
                 {"a chain over a free point", twoJumps, 0, "8-10-12", false},
                 {"a wolf steps onto a sheep beside", twoJumps, 0, "8-9", false},
                 {"a sheep steps up", sheepTurn, 1, "13-6", true},
                 {"a sheep steps sideways", sheepTurn, 1, "25-26", true},
                 {"a sheep steps back", sheepTurn, 1, "22-27", true},
                 {"a sheep steps back onto a sheep", sheepTurn, 1, "13-20", false},
                 {"a sheep never jumps", sheepTurn, 1, "20-6", false},
                 {"the wolf is not the sheep's", sheepTurn, 1, "0-1", false},
                 {"not a move at all", sheepTurn, 1, "13", false},
             });
}

// The wolves win once fewer than five sheep are left: five go on, four end it. A wolf is shut in
// only if its jumps are blocked too: from 0 the sheep on 1 and 3 stop the steps, and those on 2
// and 8 fill the landing points behind them. With 3 free, the same wolf can step and the game goes
// on.
TEST(StandInReferees, WolvesAndSheepEnds) {
  checkEnds(
      "vlci_ovce",
      {
          {"the opening", pasture("w.w........................ssssss", 0), nullptr, {}},
          {"five sheep left can still shut them in",
           pasture("w.w.........................sssss", 0),
           nullptr,
           {}},
          {"four sheep left", pasture("w.w..........................ssss", 0), "wolves_win", 0},
          {"the wolf shut in", pasture("wsss....s..................ssssss", 0), "sheep_win", 1},
          {"the wolf with a free point beside",
           pasture("wss.....s..................ssssss", 0),
           nullptr,
           {}},
      });
  // The opening is the two wolves at the top and six sheep filling the bottom arm.
  QRandomGenerator random(1);
  // Compares the whole list of points, so a piece on a wrong point fails as surely as a wrong
  // count.
  EXPECT_EQ(refereeFor(QStringLiteral("vlci_ovce"))->initialState({}, 2, random)["points"],
            pointsOf("w.w........................ssssss"));
}

// Every move the board lets the player make from the position: each own piece selected, each
// target tapped, each jump chain followed to its end and ended early wherever the board allows.
QStringList offeredMoves(const Json& state, const QString& role) {
  // The board takes its state as JSON text, so the referee's state is dumped to text first.
  const std::optional<QString> text = QString::fromStdString(state.dump());
  vlci_ovce::MoveBuilder start;
  start.takeState(text);
  QStringList out;
  // The builder is passed by value, so each branch of a chain taps on its own copy and cannot
  // disturb its siblings. It is a std::function because the lambda has to call itself by name.
  std::function<void(vlci_ovce::MoveBuilder)> follow = [&](vlci_ovce::MoveBuilder chain) {
    if (chain.canEndChain(role)) {
      // Ends the chain on a copy, since the same chain is still needed below to try the further
      // jumps.
      vlci_ovce::MoveBuilder early = chain;
      out << early.endChain().value_or(QString());
    }
    // The next jumps start from the point reached last and from the points as the board shows them
    // in the middle of the chain, not from those of the state it was given.
    const QList<int> onwards =
        vlci_ovce::MoveBuilder::jumpTargets(chain.shownPoints(), chain.chain().last(), role);
    for (const int to : onwards) {
      vlci_ovce::MoveBuilder next = chain;
      // A tap that returns a text has finished the move. A tap that returns nothing has left the
      // chain open, so it is followed further.
      if (const std::optional<QString> sent = next.tap(to, true, role)) {
        out << *sent;
      } else {
        follow(next);
      }
    }
  };
  // Taps each point in turn instead of looking for own pieces, so the board itself decides what
  // can be picked up.
  for (int from = 0; from < vlci_ovce::kPoints; ++from) {
    vlci_ovce::MoveBuilder picked = start;
    picked.tap(from, true, role);
    // A tap on a free point or on the other side's piece selects nothing, and the point is left
    // out.
    if (picked.selected() != from) continue;
    for (const int to : picked.targets()) {
      // Starts again from the picked piece for each target, because a tap moves the builder on.
      vlci_ovce::MoveBuilder next = picked;
      if (const std::optional<QString> sent = next.tap(to, true, role)) {
        out << *sent;
      } else {
        follow(next);
      }
    }
  }
  // The moves come out in the order of tapping. A move reached in two ways would be listed twice,
  // and the caller's comparison with the referee's list would show it.
  return out;
}

// Games played from the opening with moves the board offers: the referee takes every one of them
// and lists no move the board would not let the player make; the rules tab tells the opening.
TEST(StandInReferees, WolvesAndSheepPlayTheBoardsMovesAndTheRulesTabsOpening) {
  // Compares two separate sets of rules in both directions at each position reached: the lists
  // must be equal, and the referee must also apply each move the board offers. The random play
  // leads to positions that the hand-written tables do not cover.
  const std::unique_ptr<GameReferee> referee = refereeFor(QStringLiteral("vlci_ovce"));
  ASSERT_TRUE(referee);
  const QStringList roles = referee->roles(2);
  // Fatal because turn is used below both as the index into these names and as the referee's seat
  // number. With another order the board would be asked for the wrong side's moves.
  ASSERT_EQ(roles, (QStringList{QStringLiteral("wolf"), QStringLiteral("sheep")}));
  QSet<QString> ends;
  bool sheepSteppedBack = false;
  for (const quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    QRandomGenerator random(seed);
    Json state = referee->initialState({}, 2, random);
    int turn = 0;
    // The cap keeps a game that wanders without end from hanging the test. A game stopped by it
    // has no outcome, which is why the result is looked up with an if after the loop.
    for (int ply = 0; ply < 300 && !referee->outcome(state); ++ply) {
      SCOPED_TRACE(QStringLiteral("seed %1, move %2: %3")
                       .arg(seed)
                       .arg(ply)
                       .arg(QString::fromStdString(state.dump()))
                       .toStdString());
      const QStringList offered = offeredMoves(state, roles[turn]);
      QStringList listed = referee->legalMoves(state, turn);
      // Both lists are sorted before they are compared, since their order is not part of the
      // agreement. offered itself keeps its order for the random pick.
      QStringList sorted = offered;
      sorted.sort();
      listed.sort();
      EXPECT_EQ(sorted, listed);
      // Fatal because the pick below would take an element of an empty list. It also states a
      // rule: while there is no outcome, the side to move has a move.
      ASSERT_FALSE(offered.isEmpty());
      for (const QString& move : offered) {
        // Each offered move is tried on its own copy, so the real game goes forward by the one
        // picked move alone.
        Json tried = state;
        const std::optional<QString> refusal = referee->apply(tried, turn, move, random);
        // The message reads the refusal without a check, which holds because it is built only when
        // the expectation fails, that is, when there is a refusal.
        EXPECT_FALSE(refusal) << move.toStdString() << ": " << refusal->toStdString();
      }
      // The pick draws from the same seeded generator that the referee gets, so a failing seed
      // replays the same game.
      const QString move = offered[random.bounded(static_cast<int>(offered.size()))];
      if (turn == 1) {
        // Down the board is back for the sheep: one row down is at least three points on.
        const QStringList step = move.split(u'-');
        // A sideways step to the right adds exactly 1, and a step down adds 3, 5 or 7 depending on
        // the rows, as 22-27 adds 5. Anything above 1 is therefore a step back. Sheep do not jump,
        // so the move has just two parts.
        sheepSteppedBack = sheepSteppedBack || step[1].toInt() > step[0].toInt() + 1;
      }
      ASSERT_FALSE(referee->apply(state, turn, move, random));
      // The turn comes from the referee and is not simply flipped, so its own turn rule is played
      // through as well.
      turn = referee->nextTurn(state, turn, 2);
    }
    if (const auto outcome = referee->outcome(state)) ends.insert(outcome->result);
  }
  // Guards against an empty success: if no sheep had stepped back in the eight games, their
  // agreement would say nothing about that rule. The next line asks the same for a game won by the
  // wolves.
  EXPECT_TRUE(sheepSteppedBack);
  EXPECT_TRUE(ends.contains(QStringLiteral("wolves_win")));

  // The rules tab counts the pieces of the opening.
  QRandomGenerator random(1);
  // The numbers are counted from the referee's opening and put into the expected sentences.
  // Changing the opening without the help text, or the other way round, fails here.
  const Json opening = referee->initialState({}, 2, random)["points"];
  const auto count = [&](const char* piece) {
    return static_cast<int>(std::count(opening.begin(), opening.end(), Json(piece)));
  };
  const GameHelpData* help = GameHelpData::forGame(QStringLiteral("vlci_ovce"));
  ASSERT_TRUE(help);
  // value(0) gives an empty text if there are no rules, so the check fails with a message and does
  // not read past the list.
  EXPECT_TRUE(help->rules.value(0).contains(
      QStringLiteral("vlci mají %1 kameny, ovce %2 kamenů").arg(count("w")).arg(count("s"))))
      << help->rules.value(0).toStdString();
  EXPECT_TRUE(help->intro.contains(QStringLiteral("%1 vlci").arg(count("w"))));
  EXPECT_TRUE(help->intro.contains(QStringLiteral("%1 ovcí").arg(count("s"))));
}

// ---- logik --------------------------------------------------------------------------------------

Json codes(const Json& first, const Json& second) {
  // Both codes are already set and no guess has been made. The secret at an index belongs to that
  // seat, and the guesses at the same index are those the seat has made, so they aim at the other
  // secret.
  return Json{
      {"secrets", {first, second}}, {"guesses", {Json::array(), Json::array()}}, {"seed", 5}};
}

// The guess is a filler that need not match its pegs. That suffices for the end rows, where four
// black pegs mean a cracked code.
Json guessWith(int black) { return Json{{"guess", {1, 1, 1, 1}}, {"black", black}, {"white", 0}}; }

// Takes the number of black pegs of each guess, in order, for each seat. Lists of different length
// describe a round that is not over: {0, 4} and {0} mean that the first seat has guessed twice and
// the second once.
Json guessed(const std::vector<int>& first, const std::vector<int>& second) {
  Json state = codes({1, 2, 3, 4}, {5, 5, 6, 6});
  for (const int black : first) state["guesses"][0].push_back(guessWith(black));
  for (const int black : second) state["guesses"][1].push_back(guessWith(black));
  return state;
}

// A guess is four colours from 1 to 6, repeats allowed, joined by commas without blanks. The
// second half checks the pegs, where a colour may be counted only as often as it occurs in both
// the code and the guess.
TEST(StandInReferees, LogikGuessesAndTheirPegs) {
  const Json set = codes({1, 2, 3, 4}, {5, 5, 6, 6});
  checkMoves("logik", {
                          {"four colours", set, 0, "1,2,3,4", true},
                          {"repeats", set, 1, "6,6,6,6", true},
                          {"three pegs", set, 0, "1,2,3", false},
                          {"five pegs", set, 0, "1,2,3,4,5", false},
                          {"no colour 0", set, 0, "0,1,2,3", false},
                          {"no colour 7", set, 0, "1,2,3,7", false},
                          {"blanks", set, 0, "1, 2,3,4", false},
                      });
  struct Case {
    std::vector<int> secret;
    const char* guess;
    int black;
    int white;
  };
  const std::unique_ptr<GameReferee> referee = refereeFor(QStringLiteral("logik"));
  QRandomGenerator random(1);
  // For the code 6,5,5,1 and the guess 5,5,6,6, the second peg is black. That leaves 6,5,1 against
  // 5,6,6: one 5 and one 6 pair up for two whites, and the second 6 finds no partner. Against
  // 1,1,1,1, the guess 1,2,3,4 gets one black and no white for the spare ones.
  for (const Case& c : std::vector<Case>{{{1, 2, 3, 4}, "1,2,3,4", 4, 0},
                                         {{1, 2, 3, 4}, "4,3,2,1", 0, 4},
                                         {{1, 1, 2, 2}, "1,2,1,2", 2, 2},
                                         {{1, 1, 2, 2}, "1,2,1,3", 1, 2},
                                         {{1, 1, 1, 1}, "1,2,3,4", 1, 0},
                                         {{1, 2, 3, 4}, "5,6,5,6", 0, 0},
                                         {{6, 5, 5, 1}, "5,5,6,6", 1, 2}}) {
    SCOPED_TRACE(c.guess);
    // Seat 0 guesses at the second code, so the case's code goes there. The 2,2,2,2 in seat 0's
    // own place would give other pegs if the referee compared with the wrong code.
    Json state = codes({2, 2, 2, 2}, c.secret);
    ASSERT_FALSE(referee->apply(state, 0, QString::fromLatin1(c.guess), random));
    const Json& answer = state["guesses"][0].back();
    EXPECT_EQ(answer["black"], c.black);
    EXPECT_EQ(answer["white"], c.white);
  }
}

// applySetup answers as apply does: nothing when the set-up is taken, a reason when it is refused.
// Too few pegs, a colour beyond 6, a text in place of a list and a missing "secret" must each
// leave the fresh state unchanged.
TEST(StandInReferees, LogikCodesAreSetOnceAndFourColours) {
  const std::unique_ptr<GameReferee> referee = refereeFor(QStringLiteral("logik"));
  QRandomGenerator random(3);
  const Json fresh = referee->initialState({}, 2, random);
  for (const Json& setup : {Json{{"secret", {1, 2, 3}}}, Json{{"secret", {1, 2, 3, 7}}},
                            Json{{"secret", "1234"}}, Json{{"code", {1, 2, 3, 4}}}}) {
    SCOPED_TRACE(setup.dump());
    Json state = fresh;
    EXPECT_TRUE(referee->applySetup(state, 0, setup));
    EXPECT_EQ(state, fresh);
  }
  Json state = fresh;
  EXPECT_FALSE(referee->applySetup(state, 0, Json{{"secret", {6, 6, 1, 1}}}));
  // One code is not enough; the set-up is complete when both seats have theirs.
  EXPECT_FALSE(referee->setupComplete(state));
  EXPECT_TRUE(referee->applySetup(state, 0, Json{{"secret", {1, 2, 3, 4}}}));
  // The second code was refused, and the first one must still be in place.
  EXPECT_EQ(state["secrets"][0], Json({6, 6, 1, 1}));
  // The bot's empty set-up draws a code of its own.
  EXPECT_FALSE(referee->applySetup(state, 1, Json::object()));
  EXPECT_TRUE(referee->setupComplete(state));
  // The drawn code has to keep the rules asked of a player's code: four pegs, each from 1 to 6.
  const Json& drawn = state["secrets"][1];
  ASSERT_EQ(drawn.size(), 4u);
  for (const Json& peg : drawn) EXPECT_TRUE(peg.get<int>() >= 1 && peg.get<int>() <= 6);
}

// The end is judged when both seats have made the same number of guesses. With {0, 4} against {0}
// the second seat may still crack its code and draw level, so nothing is decided; with {0, 4}
// against {0, 1} it has failed and the first seat wins. Ten full rounds without a crack are a
// draw, nine are not.
TEST(StandInReferees, LogikEndsWithTheRound) {
  checkEnds("logik",
            {
                {"no guesses", guessed({}, {}), nullptr, {}},
                {"the first cracked, the second still to guess", guessed({0, 4}, {0}), nullptr, {}},
                {"the first alone cracked", guessed({0, 4}, {0, 1}), "player1_wins", 0},
                {"the second alone cracked", guessed({0, 1}, {3, 4}), "player2_wins", 1},
                {"both in the same round", guessed({1, 4}, {2, 4}), "draw", {}},
                {"ten rounds unbroken",
                 guessed(std::vector<int>(10, 3), std::vector<int>(10, 2)),
                 "draw",
                 {}},
                {"nine rounds unbroken",
                 guessed(std::vector<int>(9, 3), std::vector<int>(9, 2)),
                 nullptr,
                 {}},
            });
}

// Seat numbers choose what is shown, and -1 is an onlooker, who sees neither code and gets no
// private boards.
TEST(StandInReferees, LogikShowsTheOtherCodeOnlyAtTheEnd) {
  const std::unique_ptr<GameReferee> referee = refereeFor(QStringLiteral("logik"));
  const Json playing = guessed({1}, {2});
  // The other code is present but null, while the seed is left out altogether. Knowing the seed
  // could give away what is drawn from it.
  const Json view = referee->viewFor(playing, 0);
  EXPECT_EQ(view["secrets"][0], Json({1, 2, 3, 4}));
  EXPECT_TRUE(view["secrets"][1].is_null());
  EXPECT_FALSE(view.contains("seed"));
  EXPECT_TRUE(referee->viewFor(playing, -1)["secrets"][0].is_null());
  // The pair is seen from the seat asked for: first its own code with the guesses made at it,
  // which are the other seat's, then the other's code with its own guesses. That is why seat 1's
  // first board carries guesses[0].
  const auto boards = referee->privateBoards(playing, 1);
  ASSERT_TRUE(boards);
  EXPECT_EQ(boards->first["secret"], Json({5, 5, 6, 6}));
  EXPECT_EQ(boards->first["guesses"], playing["guesses"][0]);
  EXPECT_FALSE(boards->second.contains("secret"));
  EXPECT_EQ(boards->second["guesses"], playing["guesses"][1]);
  EXPECT_FALSE(referee->privateBoards(playing, -1));

  // The first seat cracks the code in the second round and the second seat does not, so the round
  // ends the game. Both ways of viewing the state then show the code they had held back.
  const Json over = guessed({1, 4}, {2, 1});
  EXPECT_EQ(referee->privateBoards(over, 1)->second["secret"], Json({1, 2, 3, 4}));
  EXPECT_EQ(referee->viewFor(over, 1)["secrets"][0], Json({1, 2, 3, 4}));
}

// ---- battleship ---------------------------------------------------------------------------------

// A fleet that keeps every gap: rows 0, 2 and 4, in the order the set-up page places it.
Json fleet() {
  // A ship is column, row, length and direction. The lengths are one four, two threes, three twos
  // and four ones, 20 cells in all. Other tests rely on the order: index 0 is the four and index 9
  // a one.
  return Json::parse(R"([[0,0,4,"h"],[5,0,3,"h"],[0,2,3,"h"],[4,2,2,"h"],[7,2,2,"h"],
                         [0,4,2,"h"],[3,4,1,"h"],[5,4,1,"h"],[7,4,1,"h"],[9,4,1,"h"]])");
}

// Swaps one ship and leaves the other nine, so a case differs from the good fleet in a single
// point. Nothing is checked here, as most cases want a bad fleet.
Json fleetWith(size_t index, const char* ship) {
  Json out = fleet();
  out[index] = Json::parse(ship);
  return out;
}

// Every cell of a fleet as a shot.
Json cellsOf(const Json& ships) {
  // A horizontal ship grows by column and a vertical one by row, so [0,6,4,"v"] gives (0,6) to
  // (0,9). The cells come out ship by ship, which lets a caller drop the first one and leave the
  // four unsunk.
  Json out = Json::array();
  for (const Json& ship : ships) {
    for (int i = 0; i < ship[2].get<int>(); ++i) {
      const bool vertical = ship[3] == "v";
      out.push_back(
          {ship[0].get<int>() + (vertical ? 0 : i), ship[1].get<int>() + (vertical ? i : 0)});
    }
  }
  return out;
}

// shotsFirst are the first player's shots, so they fall on the second fleet. The two fleets differ
// in the place of the four, (0,0) to (3,0) against (0,6) to (0,9), so mixing up the sides changes
// the hits.
Json fleets(const Json& shotsFirst, const Json& shotsSecond) {
  return Json{{"fleets", {fleet(), fleetWith(0, R"([0,6,4,"v"])")}},
              {"shots", {shotsFirst, shotsSecond}},
              {"seed", 9}};
}

// Ships may not touch even at a corner: a one on (9,3) meets the two that ends on (8,2) and is
// refused. The edge cases run one cell too far, with columns or rows 7 to 10 on a board that ends
// at 9.
TEST(StandInReferees, BattleshipFleetsAreCheckedWhole) {
  const std::unique_ptr<GameReferee> referee = refereeFor(QStringLiteral("battleship"));
  QRandomGenerator random(4);
  const Json fresh = referee->initialState({}, 2, random);
  struct Case {
    const char* name;
    Json ships;
    bool taken;
  };
  Json nine = fleet();
  // Drops the last one, so the nine ships left are well placed and just their number is wrong.
  nine.erase(nine.end() - 1);
  for (const Case& c : std::vector<Case>{
           {"the fleet in rows", fleet(), true},
           {"a vertical ship at the edge", fleetWith(0, R"([0,6,4,"v"])"), true},
           {"a corner touching another ship", fleetWith(9, R"([9,3,1,"h"])"), false},
           {"a ship on another", fleetWith(9, R"([0,0,1,"h"])"), false},
           {"a ship over the edge", fleetWith(0, R"([7,6,4,"h"])"), false},
           {"a ship below the board", fleetWith(0, R"([0,7,4,"v"])"), false},
           {"nine ships", nine, false},
           {"a two in place of a one", fleetWith(9, R"([0,6,2,"h"])"), false},
           {"no such orientation", fleetWith(9, R"([9,4,1,"d"])"), false},
           {"not a ship record", fleetWith(9, R"([9,4])"), false},
       }) {
    SCOPED_TRACE(c.name);
    Json state = fresh;
    const std::optional<QString> refusal = referee->applySetup(state, 0, Json{{"ships", c.ships}});
    EXPECT_EQ(!refusal, c.taken) << refusal.value_or(QString()).toStdString();
    if (c.taken) {
      // The fleet is kept as it was sent, in the same order. The view tests compare it whole with
      // fleet().
      EXPECT_EQ(state["fleets"][0], c.ships);
    } else {
      EXPECT_EQ(state, fresh);
    }
  }
  // The bot's empty set-up draws a fleet that passes the same checks; a fleet is set only once.
  Json state = fresh;
  ASSERT_FALSE(referee->applySetup(state, 1, Json::object()));
  Json again = fresh;
  // Hands the drawn fleet in as if a player had sent it, on a fresh state and for the other seat,
  // so it goes through the checks that a drawn fleet might otherwise skip.
  EXPECT_FALSE(referee->applySetup(again, 0, Json{{"ships", state["fleets"][1]}}));
  EXPECT_TRUE(referee->applySetup(state, 1, Json{{"ships", fleet()}}));
  // Just the second fleet is set so far. The refused attempt above must not have counted for the
  // first seat.
  EXPECT_FALSE(referee->setupComplete(state));
  ASSERT_FALSE(referee->applySetup(state, 0, Json{{"ships", fleet()}}));
  EXPECT_TRUE(referee->setupComplete(state));
}

// Shots are kept apart per player: after the first player's shot at 3,7, the same cell is closed
// to him and open to the second. A move is column and row joined by a comma, each from 0 to 9.
TEST(StandInReferees, BattleshipShotsAndTheLastShip) {
  const Json someShots = fleets(Json::parse("[[3,7]]"), Json::array());
  checkMoves("battleship",
             {
                 {"a fresh cell", someShots, 0, "0,0", true},
                 {"the other player's shot does not count", someShots, 1, "3,7", true},
                 {"the same cell twice", someShots, 0, "3,7", false},
                 {"column 10", someShots, 0, "10,1", false},
                 {"not a cell", someShots, 0, "3;7", false},
                 {"a negative cell", someShots, 0, "-1,0", false},
             });
  const Json second = fleetWith(0, R"([0,6,4,"v"])");
  Json allButOne = cellsOf(second);
  // Removes (0,6), the first cell of the four, leaving 19 of the 20 cells. This checks that the
  // game ends with the last cell and not with the last ship first hit.
  allButOne.erase(allButOne.begin());
  // A winner needs all 20 cells of the other's fleet. The last row has null in place of both
  // fleets, so the referee must answer for a game still being set up and may not take a missing
  // fleet for a sunk one.
  checkEnds("battleship",
            {
                {"no shots", fleets(Json::array(), Json::array()), nullptr, {}},
                {"one cell short", fleets(allButOne, Json::array()), nullptr, {}},
                {"the first sinks all", fleets(cellsOf(second), allButOne), "player1_wins", 0},
                {"the second sinks all", fleets(allButOne, cellsOf(fleet())), "player2_wins", 1},
                {"fleets not yet set",
                 Json{{"fleets", {nullptr, nullptr}}, {"shots", {Json::array(), Json::array()}}},
                 nullptr,
                 {}},
            });
}

// Each view must tell hits from misses and keep back the rest: a hit on the four says that
// something is there, but not how long it is or which way it lies.
TEST(StandInReferees, BattleshipShowsOnlySunkShipsOfTheOther) {
  const std::unique_ptr<GameReferee> referee = refereeFor(QStringLiteral("battleship"));
  // The first player has sunk the other's one at (3, 4), hit its four once and missed once; the
  // second has hit nothing.
  const Json state = fleets(Json::parse("[[3,4],[0,6],[9,9]]"), Json::parse("[[9,9]]"));
  // The first board is the player's own, with the whole fleet and the other's shots at it. The
  // second is the one attacked, where "hits" are those of the player's own shots that struck, in
  // the order they were fired.
  const auto boards = referee->privateBoards(state, 0);
  ASSERT_TRUE(boards);
  EXPECT_EQ(boards->first["ships"], fleet());
  EXPECT_EQ(boards->first["shots"], Json::parse("[[9,9]]"));
  EXPECT_EQ(boards->first["hits"], Json::array());
  EXPECT_FALSE(boards->second.contains("ships"));
  EXPECT_EQ(boards->second["shots"], state["shots"][0]);
  EXPECT_EQ(boards->second["hits"], Json::parse("[[3,4],[0,6]]"));
  EXPECT_EQ(boards->second["sunk"], Json::parse(R"([[3,4,1,"h"]])"));
  EXPECT_EQ(referee->privateBoards(state, 1)->second["sunk"], Json::array());

  const Json mine = referee->viewFor(state, 0);
  EXPECT_EQ(mine["fleets"][0], fleet());
  // The other fleet is cut down to its sunk ships, so just the one at (3,4) appears. The four, hit
  // once in four cells, stays out.
  EXPECT_EQ(mine["fleets"][1], Json::parse(R"([[3,4,1,"h"]])"));
  EXPECT_FALSE(mine.contains("seed"));
  const Json outsider = referee->viewFor(state, -1);
  // An onlooker gets the same cut for both sides: the first fleet has lost nothing and comes out
  // empty.
  EXPECT_EQ(outsider["fleets"][0], Json::array());
  EXPECT_EQ(outsider["fleets"][1], Json::parse(R"([[3,4,1,"h"]])"));
  EXPECT_FALSE(referee->privateBoards(state, -1));
}

// ---- ludo ---------------------------------------------------------------------------------------

Json ludo(const std::vector<int>& red, const std::vector<int>& green,
          std::optional<int> roll = std::nullopt, int tries = 0) {
  // A piece's number is its progress along its own colour's way: -1 in the yard, 0 on the start,
  // 44 at home. The same number therefore means different places for red and green.
  Json state{{"colors", {"red", "green"}},
             {"pieces", {{"red", red}, {"green", green}}},
             {"again", false},
             {"tries", tries}};
  // The key is left out when no roll is waiting, and its absence is what makes "roll" the next
  // move. A zero in its place would count as present.
  if (roll) state["pendingRoll"] = *roll;
  return state;
}

// A roll has to be used before the next, and passing is open only when no piece can use it. With a
// five and all pieces in the yard there is no move, so pass is taken; a six brings a piece out and
// closes the pass. Home must be hit exactly: from 42 a two gives 44 and is taken, a three gives 45
// and is not.
TEST(StandInReferees, LudoRollsMovesAndPasses) {
  const std::vector<int> yard(4, -1);
  checkMoves(
      "clovece_nezlob_se",
      {
          {"a roll first", ludo(yard, yard), 0, "roll", true},
          {"no move before the roll", ludo(yard, yard), 0, "move:0", false},
          {"no pass before the roll", ludo(yard, yard), 0, "pass", false},
          {"no second roll", ludo(yard, yard, 4), 0, "roll", false},
          {"a five keeps the yard shut", ludo(yard, yard, 5), 0, "move:0", false},
          {"so the player passes", ludo(yard, yard, 5), 0, "pass", true},
          {"a six opens it", ludo(yard, yard, 6), 0, "move:0", true},
          {"and then no pass", ludo(yard, yard, 6), 0, "pass", false},
          {"not onto an own piece on the start", ludo({0, -1, -1, -1}, yard, 6), 0, "move:1",
           false},
          {"the piece on the start moves on", ludo({0, -1, -1, -1}, yard, 6), 0, "move:0", true},
          {"exactly home", ludo({42, 44, 44, -1}, yard, 2), 0, "move:0", true},
          {"not past home", ludo({42, 44, 44, -1}, yard, 3), 0, "move:0", false},
          {"not onto an own piece at home", ludo({40, 43, -1, -1}, yard, 3), 0, "move:0", false},
          {"home never moves", ludo({44, 44, 44, 40}, yard, 1), 0, "move:0", false},
          {"green's own pieces", ludo(yard, {5, -1, -1, -1}, 3), 1, "move:0", true},
          {"no fifth piece", ludo({1, 2, 3, 4}, yard, 1), 0, "move:4", false},
          {"not a move", ludo({1, 2, 3, 4}, yard, 1), 0, "move:x", false},
      });
}

TEST(StandInReferees, LudoCapturesSixesAndThreeTries) {
  const std::unique_ptr<GameReferee> referee = refereeFor(QStringLiteral("clovece_nezlob_se"));
  QRandomGenerator random(2);
  // Red's track cell 5 is green's 25, counted from green's start on the opposite side.
  Json state = ludo({3, -1, -1, -1}, {25, 41, -1, -1}, 2);
  // Red goes from 3 by 2 to 5, where green's piece with progress 25 stands, and that piece returns
  // to the yard at -1. Green's 41 is past the shared track and stays.
  ASSERT_FALSE(referee->apply(state, 0, QStringLiteral("move:0"), random));
  EXPECT_EQ(state["pieces"]["red"], Json({5, -1, -1, -1}));
  EXPECT_EQ(state["pieces"]["green"], Json({-1, 41, -1, -1}));
  // The move uses up the roll. If it stayed, the next player would move by it without rolling.
  EXPECT_FALSE(state.contains("pendingRoll"));
  EXPECT_EQ(referee->nextTurn(state, 0, 2), 1);
  // A six plays again; a roll keeps the turn for its move.
  state = ludo({-1, -1, -1, -1}, {-1, -1, -1, -1}, 6);
  ASSERT_FALSE(referee->apply(state, 0, QStringLiteral("move:2"), random));
  EXPECT_EQ(referee->nextTurn(state, 0, 2), 0);
  // Rolling is a move of its own, but nextTurn must leave the turn with the same seat so that the
  // roll can be used.
  ASSERT_FALSE(referee->apply(state, 0, QStringLiteral("roll"), random));
  EXPECT_EQ(referee->nextTurn(state, 0, 2), 0);
  const int roll = state["pendingRoll"];
  EXPECT_TRUE(roll >= 1 && roll <= 6);
  // Nothing out: three tries, then the next colour.
  state = ludo({-1, -1, -1, 44}, {-1, -1, -1, -1});
  std::vector<int> turns;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The roll is set by hand to a four, which brings nothing out of the yard, so each attempt has
    // to be passed whatever the generator would give. The piece at 44 is home and does not count
    // as out.
    state["pendingRoll"] = 4;
    ASSERT_FALSE(referee->apply(state, 0, QStringLiteral("pass"), random));
    turns.push_back(referee->nextTurn(state, 0, 2));
  }
  // The first two passes keep the turn and the third gives it away. The count goes back to 0 with
  // it, or the next colour would start with its tries used up.
  EXPECT_EQ(turns, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(state["tries"], 0);
  // A piece out on the track gets one try only.
  state = ludo({42, -1, -1, -1}, {-1, -1, -1, -1}, 4);
  // From 42 a four would overshoot 44, and the yard needs a six, so the pass is taken. Since a
  // piece is out, the turn goes on at once.
  ASSERT_FALSE(referee->apply(state, 0, QStringLiteral("pass"), random));
  EXPECT_EQ(referee->nextTurn(state, 0, 2), 1);
}

// The seating depends on the number of players: two sit opposite each other as red and green, and
// yellow comes between them when there are three. Seat 1 is therefore green in a game of two but
// yellow in larger ones, so winResult needs the number as well as the seat.
TEST(StandInReferees, LudoColoursAndWinners) {
  const std::unique_ptr<GameReferee> referee = refereeFor(QStringLiteral("clovece_nezlob_se"));
  EXPECT_EQ(referee->roles(2), QStringList({"red", "green"}));
  EXPECT_EQ(referee->roles(3), QStringList({"red", "yellow", "green"}));
  EXPECT_EQ(referee->roles(4), QStringList({"red", "yellow", "green", "blue"}));
  EXPECT_EQ(referee->winResult(1, 2), QStringLiteral("green_wins"));
  QRandomGenerator random(1);
  Json four = referee->initialState({}, 4, random);
  EXPECT_EQ(four["pieces"]["blue"], Json({-1, -1, -1, -1}));
  four["pieces"]["blue"] = {44, 44, 44, 44};
  const std::vector<int> home(4, 44);
  checkEnds("clovece_nezlob_se",
            {
                {"the opening", ludo({-1, -1, -1, -1}, {-1, -1, -1, -1}), nullptr, {}},
                {"red home", ludo(home, {-1, -1, -1, -1}), "red_wins", 0},
                {"green home", ludo({44, 44, 44, 43}, home), "green_wins", 1},
                {"three home and one in the column",
                 ludo({44, 44, 44, 43}, {-1, -1, -1, -1}),
                 nullptr,
                 {}},
                {"blue of four", four, "blue_wins", 3},
            });
}

// ---- Uno ----------------------------------------------------------------------------------------

Json card(const char* value, const char* colour) {
  // A card is a pair of value and colour. Wild cards have null as their colour, also after a
  // colour was named; the named colour is kept in the state beside the pile.
  return colour ? Json::array({value, colour}) : Json::array({value, nullptr});
}

// The last card of the pile is the one to match. A yellow 5 always lies beneath it, so there is
// exactly one card to refill an empty deck from. wildColor is left out when no colour was named.
Json uno(const Json& hands, const Json& top, const Json& deck = Json::array(),
         const char* wildColor = nullptr) {
  Json state{{"hands", hands},
             {"deck", deck},
             {"discard", Json::array({card("5", "yellow"), top})},
             {"direction", 1},
             {"step", 1}};
  if (wildColor) state["wildColor"] = wildColor;
  return state;
}

// A card fits by colour or by value, and a wild card fits anything but must name one of the four
// colours. Its text has a dash where a coloured card has its colour, as in play:wild:-:blue, so
// the two forms cannot be confused.
TEST(StandInReferees, UnoPlaysThatFitTheTopCard) {
  const Json hand = Json::array({card("7", "red"), card("3", "blue"), card("wild", nullptr),
                                 card("skip", "green"), card("wild4", nullptr)});
  const Json other = Json::array({card("1", "red")});
  const Json onRedNine = uno({hand, other}, card("9", "red"), Json::array({card("2", "red")}));
  const Json onGreenThree = uno({hand, other}, card("3", "green"));
  // A wild card lies on top with blue named. The blue 3 fits and the red 7 does not, since the top
  // card has neither a colour nor a value for it to match.
  const Json blueNamed = uno({hand, other}, card("wild", nullptr), Json::array(), "blue");
  checkMoves("uno", {
                        {"the same colour", onRedNine, 0, "play:7:red", true},
                        {"neither colour nor value", onRedNine, 0, "play:3:blue", false},
                        {"another colour's action", onRedNine, 0, "play:skip:green", false},
                        {"a wild card names a colour", onRedNine, 0, "play:wild:-:blue", true},
                        {"a wild draw four too", onRedNine, 0, "play:wild4:-:green", true},
                        {"a wild card without the dash", onRedNine, 0, "play:wild:blue", false},
                        {"a dash on a coloured card", onRedNine, 0, "play:7:-:red", false},
                        {"a card not in the hand", onRedNine, 0, "play:5:red", false},
                        {"no such colour", onRedNine, 0, "play:wild:-:pink", false},
                        {"drawing is always open", onRedNine, 0, "draw", true},
                        {"not a move", onRedNine, 0, "play", false},
                        {"the same value", onGreenThree, 0, "play:3:blue", true},
                        {"the skip on green", onGreenThree, 0, "play:skip:green", true},
                        {"the named colour", blueNamed, 0, "play:3:blue", true},
                        {"not the card's own colour then", blueNamed, 0, "play:7:red", false},
                        {"wild on wild", blueNamed, 0, "play:wild4:-:red", true},
                        {"the other player's hand", onRedNine, 1, "play:7:red", false},
                    });
}

// Seat 0 plays in each case, and the table tells who is next and what the next player holds. A
// draw card both fills that player's hand and skips the turn: with four players, draw2 makes 2
// cards into 4 and passes on to seat 2. With two players a reverse works as a skip and returns to
// seat 0, while the direction still turns.
TEST(StandInReferees, UnoActionCardsMoveTheTurn) {
  const std::unique_ptr<GameReferee> referee = refereeFor(QStringLiteral("uno"));
  QRandomGenerator random(5);
  const Json spare = Json::array({card("1", "red"), card("2", "red")});
  // Five cards cover the largest draw, the four of wild4, without a refill that would mix the pile
  // into the count.
  const Json deck = Json::array({card("4", "blue"), card("5", "blue"), card("6", "blue"),
                                 card("7", "blue"), card("8", "blue")});
  struct Case {
    const char* move;
    int players;
    int next;
    int direction;
    size_t nextHand;  // the cards of the player after the mover
  };
  for (const Case& c : std::vector<Case>{
           {"play:1:red", 4, 1, 1, 2},
           {"play:skip:red", 4, 2, 1, 2},
           {"play:reverse:red", 4, 3, -1, 2},
           {"play:reverse:red", 2, 0, -1, 2},
           {"play:draw2:red", 4, 2, 1, 4},
           {"play:wild4:-:green", 4, 2, 1, 6},
           {"draw", 3, 1, 1, 2},
       }) {
    SCOPED_TRACE(std::string(c.move) + " of " + std::to_string(c.players));
    Json hands =
        Json::array({Json::array({card("1", "red"), card("skip", "red"), card("reverse", "red"),
                                  card("draw2", "red"), card("wild4", nullptr)})});
    for (int p = 1; p < c.players; ++p) hands.push_back(spare);
    Json state = uno(hands, card("9", "red"), deck);
    ASSERT_FALSE(referee->apply(state, 0, QString::fromLatin1(c.move), random));
    EXPECT_EQ(referee->nextTurn(state, 0, c.players), c.next);
    EXPECT_EQ(state["direction"], c.direction);
    // The second seat only gains what a draw card gives it.
    EXPECT_EQ(state["hands"][1].size(), c.nextHand);
    // The mover starts with five cards: playing one leaves four, drawing one makes six.
    const size_t held = std::string(c.move) == "draw" ? 6u : 4u;
    EXPECT_EQ(state["hands"][0].size(), held);
  }
  // The played card tops the pile and a named colour lasts until the next play.
  Json state = uno(
      {Json::array({card("wild", nullptr), card("3", "green")}), Json::array({card("8", "green")})},
      card("9", "red"));
  // The player keeps a second card, so playing the wild one does not empty the hand and end the
  // game before the next play.
  ASSERT_FALSE(referee->apply(state, 0, QStringLiteral("play:wild:-:green"), random));
  EXPECT_EQ(state["discard"].back(), card("wild", nullptr));
  EXPECT_EQ(state["wildColor"], "green");
  // The green 8 fits just the named colour, as the wild card on top has none. Once it is played,
  // its own colour counts and the named one must be gone.
  ASSERT_FALSE(referee->apply(state, 1, QStringLiteral("play:8:green"), random));
  EXPECT_FALSE(state.contains("wildColor"));
  // An empty draw pile is refilled from the played cards under the top one.
  state =
      uno({Json::array({card("1", "blue")}), Json::array({card("2", "blue")})}, card("9", "red"));
  ASSERT_FALSE(referee->apply(state, 0, QStringLiteral("draw"), random));
  // The drawn card is known in spite of any shuffle, because the refill consists of the single
  // yellow 5. The red 9 stays as the card to match.
  EXPECT_EQ(state["hands"][0], Json::array({card("1", "blue"), card("5", "yellow")}));
  EXPECT_EQ(state["discard"], Json::array({card("9", "red")}));
}

TEST(StandInReferees, UnoDealsAShuffledDeckAndHidesTheHands) {
  const std::unique_ptr<GameReferee> referee = refereeFor(QStringLiteral("uno"));
  QRandomGenerator random(11);
  QRandomGenerator same(11);
  const Json state = referee->initialState({}, 3, random);
  // The same seed gives the same deal. The next line deals again from the generator that has
  // already been used, and must give other hands.
  EXPECT_EQ(referee->initialState({}, 3, same), state);
  EXPECT_NE(referee->initialState({}, 3, random)["hands"], state["hands"]);
  size_t cards = state["deck"].size() + state["discard"].size();
  for (const Json& hand : state["hands"]) {
    EXPECT_EQ(hand.size(), 7u);
    cards += hand.size();
  }
  // No card is lost or doubled in number: three hands of 7 make 21, one card lies open, and the
  // deck holds the other 86 of 108.
  EXPECT_EQ(cards, 108u);
  ASSERT_EQ(state["discard"].size(), 1u);
  const std::string top = state["discard"][0][0];
  // The first open card must be a plain digit, so no player starts under the effect of an action
  // card or with a wild card that has no colour named.
  EXPECT_TRUE(top.size() == 1 && std::isdigit(static_cast<unsigned char>(top[0]))) << top;

  // The view keys the hands by role name, while the state keeps them as a list by seat: seat 1
  // sees "player2" as cards and the others as mere counts. The deck would tell the coming draws,
  // so its size stands in its place.
  const Json view = referee->viewFor(state, 1);
  EXPECT_EQ(view["hands"]["player2"], state["hands"][1]);
  EXPECT_EQ(view["hands"]["player1"], 7);
  EXPECT_EQ(view["hands"]["player3"], 7);
  EXPECT_FALSE(view.contains("deck"));
  EXPECT_EQ(view["deckSize"], state["deck"].size());
  EXPECT_EQ(view["discard"], state["discard"]);
  // The onlooker's seat -1 matches no hand, so each one must be a number.
  for (const auto& [role, hand] : referee->viewFor(state, -1)["hands"].items())
    EXPECT_TRUE(hand.is_number()) << role;

  // A player wins by an empty hand, even though the deck is empty as well in that row. The freshly
  // dealt state must have no outcome yet.
  checkEnds(
      "uno",
      {
          {"the deal", state, nullptr, {}},
          {"the second player out of cards",
           uno({Json::array({card("1", "red")}), Json::array(), Json::array({card("2", "red")})},
               card("9", "red")),
           "player2_wins", 1},
      });
}

// ---- through the server
// --------------------------------------------------------------------------

using Player = testing_support::StandInPlayer;

// Runs the referees behind the real requests of the client, where the bot answers and the session
// text carries the views. Each test gets a server, a device and a player of its own.
class StandInRefereesThroughTheServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // server.
    ASSERT_TRUE(server.start());
    // The address is known only once the server has started, and it is set before the player's
    // client is made.
    ApiConfig::setCurrentBaseUrl(server.url().toString());
    runTask(device.init());
    me = std::make_unique<Player>(server, device, 7, "vedouci");
  }
  void TearDown() override {
    // The player was built on the server and the device, so it goes first, while both still exist.
    // The base address is shared by the whole process and is reset for the tests that follow.
    me.reset();
    ApiConfig::resetForTests();
  }
  // Asks the server anew each time, so the tests see what was stored and not just what a move's
  // answer claimed.
  GameSession session(qint64 id) {
    return GameSession::fromJson(runTask(me->api->fetchGameSession(id)));
  }

  devserver::DevServer server;
  DeviceInfoService device;
  std::unique_ptr<Player> me;
};

// The attack board never shows a ship that is not sunk, and every sunk ship is hit all over.
void expectOnlySunkShips(const QString& text) {
  // Takes the board as text, the form in which the client receives it.
  const Json board = Json::parse(text.toStdString());
  EXPECT_FALSE(board.contains("ships"));
  Json hits = board["hits"];
  // Spreads each sunk ship over its cells and looks for every one of them among the hits. A ship
  // reported too early would have a cell that was never struck.
  for (const Json& cell : cellsOf(board["sunk"]))
    EXPECT_NE(std::find(hits.begin(), hits.end(), cell), hits.end()) << cell.dump();
}

TEST_F(StandInRefereesThroughTheServer, ABattleshipGameAgainstTheBotToTheEnd) {
  // The invited person 0 is the bot. Battleship starts in "setup", because no shot can be judged
  // before both fleets are placed.
  const GameSession created = GameSession::fromJson(runTask(me->api->createGameSession(
      QStringLiteral("battleship"), Json::object(), QStringLiteral("random"), {0}, {})));
  EXPECT_EQ(created.sStatus, QStringLiteral("setup"));
  const qint64 id = created.nId;
  // The one on (9,3) touches another ship at a corner. The refusal has to reach the client as an
  // exception and leave the session waiting, so that a good fleet can still be sent.
  EXPECT_ANY_THROW(
      runTask(me->api->submitGameSetup(id, Json{{"ships", fleetWith(9, R"([9,3,1,"h"])")}})));
  EXPECT_EQ(session(id).sStatus, QStringLiteral("setup"));
  // This single request makes the game active, so the bot's fleet must be in place by then without
  // a request from the test.
  runTask(me->api->submitGameSetup(id, Json{{"ships", fleet()}}));
  GameSession now = session(id);
  ASSERT_EQ(now.sStatus, QStringLiteral("active"));
  EXPECT_TRUE(now.bIsMyTurn);
  ASSERT_TRUE(now.sMyBoardState && now.sOpponentBoardState);
  EXPECT_EQ(Json::parse(now.sMyBoardState->toStdString())["ships"], fleet());
  // All 100 cells of the 10 by 10 board are open before the first shot.
  EXPECT_EQ(now.legalMoves.size(), 100);

  bool over = false;
  // A shot is never repeated, so 100 of them cover the whole board and the game must be over by
  // then, whoever wins.
  for (int shot = 0; shot < 100 && !over; ++shot) {
    ASSERT_FALSE(now.legalMoves.isEmpty());
    const QString target = now.legalMoves.first();
    const MoveResult result =
        MoveResult::fromJson(runTask(me->api->submitGameMove(id, target, QStringLiteral("move"))));
    ASSERT_TRUE(result.sOpponentBoardState);
    expectOnlySunkShips(*result.sOpponentBoardState);
    // Either side may end the game within one request: the player by this shot, or the bot by its
    // answer to it.
    over = result.bIsGameOver || (result.botMove && result.botMove->bIsGameOver);
    // The bot must answer each shot that did not end the game, or the turn would not come back.
    ASSERT_TRUE(result.bIsGameOver || result.botMove);
    now = session(id);
    EXPECT_FALSE(now.legalMoves.contains(target));
    expectOnlySunkShips(*now.sOpponentBoardState);
    // The bot's shots land on the own board at once, in the answer as in the session.
    EXPECT_EQ(result.sMyBoardState, now.sMyBoardState);
  }
  ASSERT_TRUE(over);
  EXPECT_EQ(now.sStatus, QStringLiteral("finished"));
  const Json mine = Json::parse(now.sMyBoardState->toStdString());
  const Json theirs = Json::parse(now.sOpponentBoardState->toStdString());
  // Either side may win, so both ends are checked. The winner has struck all 20 cells, which for
  // the player also means ten sunk ships; a win of the bot shows as 20 hits on the player's own
  // board and the winner id 0.
  if (now.sResult == QStringLiteral("player1_wins")) {
    EXPECT_EQ(now.nWinnerId, 7);
    EXPECT_EQ(theirs["hits"].size(), 20u);
    EXPECT_EQ(theirs["sunk"].size(), 10u);
  } else {
    EXPECT_EQ(now.sResult, QStringLiteral("player2_wins"));
    EXPECT_EQ(now.nWinnerId, 0);
    EXPECT_EQ(mine["hits"].size(), 20u);
  }
  EXPECT_ANY_THROW(
      runTask(me->api->submitGameMove(id, QStringLiteral("9,9"), QStringLiteral("move"))));
}

TEST_F(StandInRefereesThroughTheServer, LudoKeepsTheTurnForTheRollAndTheBotPlaysItsOwn) {
  const qint64 id = GameSession::fromJson(runTask(me->api->createGameSession(
                                              QStringLiteral("clovece_nezlob_se"), Json::object(),
                                              QStringLiteral("random"), {0}, {})))
                        .nId;
  GameSession now = session(id);
  // Ludo has no set-up, so the game with the bot is active as soon as it is created, and rolling
  // is the only thing to do.
  ASSERT_EQ(now.sStatus, QStringLiteral("active"));
  EXPECT_EQ(now.legalMoves, QStringList{QStringLiteral("roll")});
  EXPECT_EQ(now.participants[0].sRole, QStringLiteral("red"));
  EXPECT_EQ(now.participants[1].sRole, QStringLiteral("green"));
  // Forty requests cover rolls, passes and steps without having to finish the game, whose length
  // depends on the dice.
  for (int move = 0; move < 40 && now.sStatus == QStringLiteral("active"); ++move) {
    const QString played = now.legalMoves.first();
    const MoveResult result =
        MoveResult::fromJson(runTask(me->api->submitGameMove(id, played, QStringLiteral("move"))));
    const Json after = Json::parse(result.sBoardStateAfter->toStdString());
    if (played == QStringLiteral("roll")) {
      // The roll is the mover's to use: still their turn, no bot reply.
      EXPECT_EQ(result.nextTurnPersonId, 7);
      EXPECT_FALSE(result.botMove);
      EXPECT_TRUE(after.contains("pendingRoll"));
    }
    now = session(id);
    // Whatever the bot needs for its turn, its own rolls and repeated turns after a six included,
    // must be done before the answer comes. The player then finds either his own turn or a
    // finished game.
    EXPECT_TRUE(now.sStatus != QStringLiteral("active") || now.bIsMyTurn);
  }
}

// The player sits in seat 0, so the win goes to seat 1, and the result must use that game's own
// name for it: black, the sheep, green or player2. These four games are active without a set-up,
// so resigning is possible at once.
TEST_F(StandInRefereesThroughTheServer, ResigningNamesTheOtherSideAsItsGameDoes) {
  for (const auto& [type, result] : {std::pair{"mlyn", "black_wins"},
                                     {"vlci_ovce", "sheep_win"},
                                     {"clovece_nezlob_se", "green_wins"},
                                     {"uno", "player2_wins"}}) {
    SCOPED_TRACE(type);
    const qint64 id = GameSession::fromJson(runTask(me->api->createGameSession(
                                                QString::fromLatin1(type), Json::object(),
                                                QStringLiteral("random"), {0}, {})))
                          .nId;
    const MoveResult answer = MoveResult::fromJson(
        runTask(me->api->submitGameMove(id, QStringLiteral("resign"), QStringLiteral("resign"))));
    EXPECT_TRUE(answer.bIsGameOver);
    EXPECT_EQ(answer.sResult, QString::fromLatin1(result));
    // The bot's id is 0, which here is a real winner and not a missing one.
    EXPECT_EQ(answer.nWinnerId, 0);
    EXPECT_EQ(session(id).sResult, QString::fromLatin1(result));
  }
}

TEST(StandInRefereesDemo, TheLeaderHasEachGamePartWayOnHisTurn) {
  devserver::DevServer server;
  ASSERT_TRUE(server.start());
  // The demo data must be loaded before a session is opened for person 2 below, and before the
  // client asks for the games.
  ASSERT_TRUE(server.loadDemoData());
  ApiConfig::setCurrentBaseUrl(server.url().toString());
  DeviceInfoService device;
  runTask(device.init());
  FakeSecureStore store;
  // Puts a token from the server straight into the store, so the client is signed in without going
  // through a login.
  store.values().insert(QStringLiteral("access_token"), server.store().openSession(2).accessToken);
  AuthService auth(&store);
  ApiService api(&auth, &device, server.url().toString());
  QHash<QString, GameSession> byType;
  for (const Json& object : runTask(api.fetchGameSessions())) {
    const GameSession s = GameSession::fromJson(object);
    // Keeps one session per game type; if there were several, the last one fetched would stand for
    // the type.
    byType.insert(s.sGameType, s);
  }
  for (const char* type :
       {"logik", "mlyn", "vlci_ovce", "clovece_nezlob_se", "battleship", "uno"}) {
    SCOPED_TRACE(type);
    // Fatal because the lookup below would quietly add an empty session for a missing type, and
    // the checks would then blame the wrong thing.
    ASSERT_TRUE(byType.contains(QString::fromLatin1(type)));
    const GameSession& s = byType[QString::fromLatin1(type)];
    EXPECT_EQ(s.sStatus, QStringLiteral("active"));
    EXPECT_TRUE(s.bIsMyTurn);
    // Together with the active status, a recorded last move shows that the game is really under
    // way and not freshly dealt.
    EXPECT_TRUE(s.sLastMove.has_value());
    EXPECT_FALSE(s.legalMoves.isEmpty());
    ASSERT_TRUE(s.sBoardState.has_value());
    EXPECT_TRUE(Json::parse(s.sBoardState->toStdString()).is_object());
  }
  ApiConfig::resetForTests();
}

}  // namespace stand_in_referees_test
