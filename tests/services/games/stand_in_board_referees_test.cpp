// The stand-in's referees of chess, draughts, poker and prší: chess against chess.js
// (tests/peers) in seeded random games and the rules' corners, move generation against known
// counts, the refusals with their reasons, the ends of the games, what each player may see of the
// cards, and whole games against the bot through the real server client.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <algorithm>
#include <memory>

#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "devserver/games/game_referee.h"
#include "models/multiplayer/multiplayer_records.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "support/run_task.h"

namespace stand_in_board_referees_test {

using devserver::games::GameReferee;
using devserver::games::refereeFor;
using testing_support::runTask;

// Decodes UTF-8, whatever the parameter's name suggests: the Czech refusals carry accented letters
// that fromLatin1 would garble, and every comparison with a refusal would then fail.
QString text(const char* latin) { return QString::fromUtf8(latin); }

// ----- chess

int sideOf(const Json& state) {
  // In a FEN the side to move is the field after the piece placement, with a space on each side,
  // and no other field can read " w ". Seat 0 is white; anything without that mark counts as
  // black.
  return state["fen"].get<std::string>().find(" w ") != std::string::npos ? 0 : 1;
}

// The position goes in through the game's configuration. A FEN the referee rejects silently
// becomes the usual start, so a typing error in a case shows up as a wrong move or count and not
// as a complaint about the FEN.
Json chessAt(const GameReferee& chess, const char* fen) {
  QRandomGenerator random(1);
  return chess.initialState(Json{{"fen", fen}}, 2, random);
}

// Leaf positions `depth` moves deep, every move played through the referee.
qint64 perft(const GameReferee& chess, const Json& state, int depth) {
  const QStringList moves = chess.legalMoves(state, sideOf(state));
  // The last ply is counted, not played: the number of legal moves is the number of leaves. From
  // the start at depth 3 the referee plays 20 and then 400 moves and adds up 400 move lists to
  // 8902. The depth must be at least 1, because 0 would step past this end of the recursion.
  if (depth == 1) return moves.size();
  qint64 leaves = 0;
  QRandomGenerator random(1);
  for (const QString& move : moves) {
    // Each move starts from its own copy, so that one branch does not change the position its
    // siblings are played from.
    Json next = state;
    // EXPECT is needed here because the ASSERT macros return without a value and do not compile in
    // a function that returns a number.
    EXPECT_FALSE(chess.apply(next, sideOf(state), move, random)) << move.toStdString();
    leaves += perft(chess, next, depth - 1);
  }
  return leaves;
}

// Serves as the position handed in, as the expected fallback for an impossible FEN and as the
// first board of a new game. It is compared as text, clocks included.
const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A wrong total says only that some rule is broken somewhere below the position. To find the move
// at fault, lower the depth or compare the totals of the single first moves. A drawn position
// lists no moves and would count as zero leaves, so new cases need enough material and low clocks.
TEST(StandInChessReferee, MoveGenerationMatchesTheKnownPerftCounts) {
  const auto chess = refereeFor(QStringLiteral("chess"));
  ASSERT_TRUE(chess);
  struct Case {
    const char* fen;
    int depth;
    qint64 leaves;
  };
  const Case cases[] = {
      {kStart, 3, 8902},
      // Castling both ways, pins, en passant and promotions in one middle game.
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
      // An en passant capture that would expose the king along the rank.
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(perft(*chess, chessAt(*chess, c.fen), c.depth), c.leaves) << c.fen;
  }
}

// Each FEN after a move pins the bookkeeping as well as the board. Castling e1g1 turns "w KQkq - 0
// 1" into "b kq - 1 1": white loses both rights, the half-move clock goes up and the move number
// stays. Black's e8c8 gives "w KQ - 1 2", since the number grows after black's move. Captures and
// pawn moves set the clock back to 0.
TEST(StandInChessReferee, MovesAreTakenOrRefusedWithTheReason) {
  const auto chess = refereeFor(QStringLiteral("chess"));
  struct Case {
    const char* fen;
    const char* move;
    const char* refusal;  // empty: taken
    const char* after;    // the FEN the move leads to
  };
  const Case cases[] = {
      // No black pawn can take on e3: the square is not written.
      {kStart, "e2e4", "", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
      {"4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", "e2e4", "", "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1"},
      {kStart, "e2e5", "Tak figurka táhnout nemůže", ""},
      {kStart, "e7e5", "Na poli e7 nemáš figurku", ""},
      {kStart, "e2-e4", "Tah se píše jako e2e4, s proměnou jako e7e8q", ""},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 1 2"},
      // The king may not cross f1 that the rook attacks, but may go the other way.
      {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "e1g1", "Tak figurka táhnout nemůže", ""},
      {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "e1c1", "",
       "r3k2r/8/8/8/8/8/5r2/2KR3R b kq - 1 1"},
      // A rook that has moved gives up its side.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h2", "", "r3k2r/8/8/8/8/8/7R/R3K3 b Qkq - 1 1"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "", "4k3/8/3P4/8/8/8/8/4K3 b - - 0 1"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5d6", "Tak figurka táhnout nemůže", ""},
      {"4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", "e2d3", "Král by zůstal v šachu", ""},
      {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d1", "Král by zůstal v šachu", ""},
      {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", "", "4k3/8/8/8/8/8/3K4/8 b - - 0 1"},
      {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8n", "", "4N3/8/8/8/8/8/k7/4K3 b - - 0 1"},
      {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8", "Při proměně napiš figurku: q, r, b nebo n", ""},
      {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8q", "", "4Q3/8/8/8/8/8/k7/4K3 b - - 0 1"},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4q", "Tak figurka táhnout nemůže", ""},
      {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8k", "Tah se píše jako e2e4, s proměnou jako e7e8q",
       ""},
  };
  for (const Case& c : cases) {
    Json state = chessAt(*chess, c.fen);
    const Json before = state;
    QRandomGenerator random(1);
    const std::optional<QString> refusal = chess->apply(state, sideOf(state), text(c.move), random);
    // A taken move returns no value, which is read here as an empty text, so one comparison covers
    // both taken and refused moves.
    EXPECT_EQ(refusal.value_or(QString()), text(c.refusal)) << c.fen << " " << c.move;
    // A refusal must leave the state exactly as it was, and the refused move must be missing from
    // the listed ones. This ties apply and legalMoves together, which could otherwise drift apart.
    if (refusal) {
      EXPECT_EQ(state, before) << c.move;
      EXPECT_FALSE(chess->legalMoves(before, sideOf(before)).contains(text(c.move))) << c.move;
    } else {
      // For chess the view is the bare FEN string, not an object, so it is compared with a JSON
      // string.
      EXPECT_EQ(chess->viewFor(state, 0), Json(c.after)) << c.fen << " " << c.move;
    }
  }
  // A pawn reaching the last rank is listed once for each of the four pieces. The bare "e7e8" must
  // not be offered, because apply refuses it.
  const QStringList promotions =
      chess->legalMoves(chessAt(*chess, "8/4P3/8/8/8/8/k7/4K3 w - - 0 1"), 0);
  for (const char* move : {"e7e8q", "e7e8r", "e7e8b", "e7e8n"})
    EXPECT_TRUE(promotions.contains(text(move)));
  EXPECT_FALSE(promotions.contains(QStringLiteral("e7e8")));
}

// Every way to end is reached by real moves from a chosen position. With the clock at 99, a1a2
// makes it 100 half-moves, fifty for each side. The knights going out and back twice show the
// first position after 0, 4 and 8 moves, which is the third time; going out and back once leaves
// the game open.
TEST(StandInChessReferee, MateStalemateAndTheDrawsEndTheGame) {
  const auto chess = refereeFor(QStringLiteral("chess"));
  struct Case {
    const char* fen;
    QStringList moves;
    const char* result;  // empty: the game goes on
    const char* detail;
    bool inCheck;
  };
  const Case cases[] = {
      {kStart, {"f2f3", "e7e5", "g2g4", "d8h4"}, "black_wins", "checkmate", true},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {"a1a8"}, "white_wins", "checkmate", true},
      {"7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", {"f1f7"}, "draw", "stalemate", false},
      {"8/8/8/4k3/8/8/3p4/4K3 w - - 0 1", {"e1d2"}, "draw", "insufficient_material", false},
      {"8/8/8/4k3/8/8/3p4/2B1K3 w - - 0 1", {"e1d2"}, "draw", "insufficient_material", false},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 99 80", {"a1a2"}, "draw", "fifty_moves", false},
      {kStart,
       {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"},
       "draw",
       "repetition",
       false},
      // The square behind e4 that no pawn could take on does not make the first position another.
      {kStart,
       {"e2e4", "g8f6", "g1f3", "f6g8", "f3g1", "g8f6", "g1f3", "f6g8", "f3g1"},
       "draw",
       "repetition",
       false},
      {kStart, {"g1f3", "g8f6", "f3g1", "f6g8"}, "", "", false},
      {kStart, {"e2e4", "f7f6", "d1h5"}, "", "", true},
      {"8/8/8/4k3/8/8/3p4/2R1K3 w - - 0 1", {"e1d2"}, "", "", false},
  };
  for (const Case& c : cases) {
    Json state = chessAt(*chess, c.fen);
    QRandomGenerator random(1);
    for (const QString& move : c.moves) {
      ASSERT_FALSE(chess->apply(state, sideOf(state), move, random)) << move.toStdString();
    }
    // An open game has no outcome and a result may come without a detail. Both read as empty texts
    // here, matching the empty fields in the cases.
    const std::optional<devserver::games::RefereeOutcome> over = chess->outcome(state);
    EXPECT_EQ(over ? over->result : QString(), text(c.result)) << c.fen;
    EXPECT_EQ(over ? over->detail.value_or(QString()) : QString(), text(c.detail)) << c.fen;
    EXPECT_EQ(chess->moveFacts(state).value("inCheck", false), c.inCheck) << c.fen;
    // Moves are listed exactly as long as the game is open. This holds for the draws too: after
    // the fiftieth move the kings could still step, yet the list must be empty.
    EXPECT_EQ(chess->legalMoves(state, sideOf(state)).isEmpty(), over.has_value()) << c.fen;
  }
}

TEST(StandInChessReferee, AStartingPositionThatCannotArisePlaysTheUsualOne) {
  const auto chess = refereeFor(QStringLiteral("chess"));
  // Each entry breaks one rule: no FEN at all, no kings, white's rook already giving check with
  // white to move, a pawn on the last rank, an unknown side letter, an en passant square on the
  // wrong rank, and a rank of nine squares. All of them must give the full usual start, not a
  // repaired position.
  for (const char* fen : {"nonsense", "8/8/8/8/8/8/8/8 w - - 0 1",
                          "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",  // the side not to move is in check
                          "P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 x - - 0 1",
                          "4k3/8/8/8/8/8/8/4K3 w - e5 0 1", "4k3/9/8/8/8/8/8/4K3 w - - 0 1"}) {
    EXPECT_EQ(chess->viewFor(chessAt(*chess, fen), 0), Json(kStart)) << fen;
  }
  // A sound position is taken over unchanged, including its castling right and both counters, 3
  // and 40.
  EXPECT_EQ(chess->viewFor(chessAt(*chess, "4k3/8/8/8/8/8/8/4K2R w K - 3 40"), 0),
            Json("4k3/8/8/8/8/8/8/4K2R w K - 3 40"));
}

// ----- draughts

// A position from rows of '.', 'w', 'b', 'W', 'B' (row 0 at the top).
Json draughts(const std::vector<std::string>& rows, const char* turn = "white", int quiet = 0) {
  // Builds the state by hand with the three fields the draughts referees get here: the grid of
  // one-letter strings, with an empty string for a free square, the side to move, and the count of
  // quiet moves. The rows are not checked, so each case has to give eight or ten rows of matching
  // length.
  Json grid = Json::array();
  for (const std::string& row : rows) {
    Json cells = Json::array();
    for (const char ch : row) cells.push_back(ch == '.' ? std::string() : std::string(1, ch));
    grid.push_back(std::move(cells));
  }
  return Json{{"grid", std::move(grid)}, {"turn", turn}, {"quiet", quiet}};
}

// Takes the list by value and sorts the copy. The order in which a referee lists its moves is
// therefore not part of what these tests fix.
QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

// Only the dark squares are numbered, from the top left, four to a row on the small board and five
// on the large one. White sits at the bottom and moves towards lower numbers.
TEST(StandInDraughtsReferees, TheOpeningMovesFollowTheSquareNumbers) {
  QRandomGenerator random(1);
  const auto dama = refereeFor(QStringLiteral("dama"));
  const auto czech = refereeFor(QStringLiteral("dama_czech"));
  ASSERT_TRUE(dama && czech);
  EXPECT_EQ(sorted(dama->legalMoves(dama->initialState(Json::object(), 2, random), 0)),
            sorted(QString::fromLatin1("31-26 31-27 32-27 32-28 33-28 33-29 34-29 34-30 35-30")
                       .split(QLatin1Char(' '))));
  EXPECT_EQ(sorted(czech->legalMoves(czech->initialState(Json::object(), 2, random), 0)),
            sorted(QString::fromLatin1("21-17 22-17 22-18 23-18 23-19 24-19 24-20")
                       .split(QLatin1Char(' '))));
  // Black answers from the top.
  Json state = czech->initialState(Json::object(), 2, random);
  ASSERT_FALSE(czech->apply(state, 0, QStringLiteral("22-18"), random));
  // Square 18 is the second dark square of row 4, which is column 3. Square 22 is the second of
  // row 5, where the dark squares start at column 0, so it is column 2.
  EXPECT_EQ(state["grid"][4][3], "w");
  EXPECT_EQ(state["grid"][5][2], "");
  EXPECT_EQ(
      sorted(czech->legalMoves(state, 1)),
      sorted(
          QString::fromLatin1("9-13 9-14 10-14 10-15 11-15 11-16 12-16").split(QLatin1Char(' '))));
  // The referee checks the turn itself: seat 0 has just moved, so even a sensible step is refused
  // before anything else is said about it.
  EXPECT_EQ(czech->apply(state, 0, QStringLiteral("18-14"), random),
            QStringLiteral("Nejsi na tahu"));
}

TEST(StandInDraughtsReferees, CapturesFollowEachVariantsRules) {
  // The cases share boards, so that one position shows both the move that is taken and the ones
  // refused, each with its own reason.
  struct Case {
    const char* type;
    std::vector<std::string> rows;
    const char* move;
    const char* refusal;  // empty: taken
    QStringList legal;    // when not empty: every legal move
  };
  // White's man on 22 can jump the black one on 18 and land on 15. Because that capture exists,
  // the quiet moves 29-25 and 22-18 are both refused.
  const std::vector<std::string> czechJump = {"........", "........", "........", "........",
                                              "...b....", "..w.....", "........", "w......."};
  // The black man on 18 stands behind the white one on 15. A Czech man does not take backwards, so
  // the quiet steps 15-10 and 15-11 remain legal.
  const std::vector<std::string> czechBehind = {"........", "........", "........", "....w...",
                                                "...b....", "........", "........", "........"};
  // From 29 the man jumps to 22 and from there to 15. The move has to be written to its end, so
  // "29-22" alone is refused as unfinished.
  const std::vector<std::string> czechDouble = {"........", "........", "........", "........",
                                                "...b....", "........", ".b......", "w......."};
  // Both the king on 29 and the man on 24 could take. The king goes first, so 24-15 is refused.
  // The man on 24 also covers the square behind the second black piece, so the king cannot go on
  // to take that one from 15.
  const std::vector<std::string> czechKingFirst = {"........", "........", "........", "........",
                                                   ".....b..", "..b...w.", "........", "W......."};
  // The king takes the piece on 22 from a distance and may stop on any free square behind it: 18,
  // 15, 11, 8 or 4.
  const std::vector<std::string> czechFlying = {"........", "........", "........", "........",
                                                "........", "..b.....", "........", "W......."};
  const std::vector<std::string> czechPromotes = {"........", "..w.....", "........", "........",
                                                  "........", "........", ".....b..", "........"};
  // 28 takes two pieces on its way to 19 and 10; 41 could take only one.
  const std::vector<std::string> damaMost = {"..........", "..........", ".......b..", "..........",
                                             ".....b....", "....w.....", "..........", "..b.......",
                                             ".w........", ".........."};
  // The counterpart of czechBehind on the large board: here a man does take backwards, from 28
  // over the black piece to 37, and has to.
  const std::vector<std::string> damaBackwards = {
      "..........", "..........", "..........", "..........", "..........",
      "....w.....", "...b......", "..........", "..........", ".........."};
  const Case cases[] = {
      {"dama_czech", czechJump, "22-15", "", {"22-15"}},
      {"dama_czech", czechJump, "29-25", "Braní je povinné", {}},
      {"dama_czech", czechJump, "22-18", "Braní je povinné", {}},
      {"dama_czech", czechBehind, "15-11", "", {"15-10", "15-11"}},
      {"dama_czech", czechDouble, "29-22-15", "", {"29-22-15"}},
      {"dama_czech", czechDouble, "29-22", "Skok musí pokračovat", {}},
      {"dama_czech",
       czechKingFirst,
       "24-15",
       "Brát musí dáma",
       {"29-18", "29-15", "29-11", "29-8", "29-4"}},
      {"dama_czech", czechFlying, "29-18", "", {"29-18", "29-15", "29-11", "29-8", "29-4"}},
      {"dama_czech", czechFlying, "29-25", "Braní je povinné", {}},
      {"dama_czech", czechBehind, "15-19", "Tak kámen táhnout nemůže", {}},
      {"dama_czech", czechJump, "18-15", "Na poli 18 nemáš kámen", {}},
      {"dama_czech", czechJump, "22-33", "Pole 33 na desce není", {}},
      {"dama_czech",
       czechJump,
       "22/15",
       "Tah se píše jako čísla polí spojená pomlčkou, např. 22-18",
       {}},
      {"dama_czech", czechPromotes, "6-1", "", {"6-1", "6-2"}},
      {"dama", damaMost, "28-19-10", "", {"28-19-10"}},
      {"dama", damaMost, "28-22", "Braní je povinné", {}},
      {"dama", damaMost, "41-32", "Musíš brát co nejvíc kamenů", {}},
      {"dama", damaBackwards, "28-37", "", {"28-37"}},
  };
  for (const Case& c : cases) {
    const auto referee = refereeFor(QString::fromLatin1(c.type));
    Json state = draughts(c.rows);
    const Json before = state;
    QRandomGenerator random(1);
    // An empty list means that the case does not state the legal moves, not that there are none.
    if (!c.legal.isEmpty()) {
      EXPECT_EQ(sorted(referee->legalMoves(state, 0)), sorted(c.legal)) << c.move;
    }
    const std::optional<QString> refusal = referee->apply(state, 0, text(c.move), random);
    EXPECT_EQ(refusal.value_or(QString()), text(c.refusal)) << c.type << " " << c.move;
    if (refusal) {
      // As in chess, a refused move must not leave half a capture on the board.
      EXPECT_EQ(state, before) << c.move;
    }
  }
}

TEST(StandInDraughtsReferees, CapturedPiecesLeaveKingsAreCrownedAndTheStuckSideLoses) {
  QRandomGenerator random(1);
  const auto czech = refereeFor(QStringLiteral("dama_czech"));
  // The man starts on 29 and ends on 15, row 3 and column 4. The pieces it jumped, in row 6 and
  // row 4, must both be gone after the single apply.
  Json state = draughts({"........", "........", "........", "........", "...b....", "........",
                         ".b......", "w......."});
  ASSERT_FALSE(czech->apply(state, 0, QStringLiteral("29-22-15"), random));
  EXPECT_EQ(state["grid"][3][4], "w");
  EXPECT_EQ(state["grid"][6][1], "");
  EXPECT_EQ(state["grid"][4][3], "");
  const auto over = czech->outcome(state);  // black has nothing left
  ASSERT_TRUE(over);
  EXPECT_EQ(over->result, QStringLiteral("white_wins"));
  EXPECT_EQ(over->winner, 0);

  state = draughts({"........", "..w.....", "........", "........", "........", "........",
                    ".....b..", "........"});
  ASSERT_FALSE(czech->apply(state, 0, QStringLiteral("6-1"), random));
  EXPECT_EQ(state["grid"][0][1], "W");
  // Crowning alone does not end the game: black still has a man that can move.
  EXPECT_FALSE(czech->outcome(state));

  // Black's only man is blocked in the corner: black cannot move and loses.
  // (A black man moves down; on the bottom row it has nowhere to go.)
  state = draughts({"........", "........", "........", "........", "........", "..w.....",
                    "........", "......b."},
                   "black");
  // The outcome is worked out from the position and the side to move. No move has been applied
  // here, so a state built by hand is judged like a played one.
  const auto stuck = czech->outcome(state);
  ASSERT_TRUE(stuck);
  EXPECT_EQ(stuck->result, QStringLiteral("white_wins"));

  // A man crossing the far row in the middle of a capture stays a man.
  const auto dama = refereeFor(QStringLiteral("dama"));
  // The man on 11 jumps to 2, on the far row, and on to 13. It must still be a lower-case "w"
  // there, since only ending the move on the far row crowns it.
  state = draughts({"..........", "..b.b.....", ".w........", "..........", "..........",
                    "..........", "..........", "..........", "..........", "......b..."});
  EXPECT_EQ(dama->legalMoves(state, 0), QStringList({"11-2-13"}));
  ASSERT_FALSE(dama->apply(state, 0, QStringLiteral("11-2-13"), random));
  EXPECT_EQ(state["grid"][2][5], "w");
  EXPECT_EQ(state["grid"][1][2], "");
  EXPECT_EQ(state["grid"][1][4], "");

  // Fifty quiet king moves are a draw; a man's move resets the count.
  state = draughts({"..........", "..........", "..........", "B.........", "..........",
                    "..........", "..........", "..........", ".......W..", "w........."},
                   "white", 49);
  // Copied before the king moves, so that both branches start from a count of 49. The king's step
  // 44-39 makes it 50 and draws, while the man's step 46-41 sets it to 0 and the game goes on.
  Json manMoves = state;
  ASSERT_FALSE(dama->apply(state, 0, QStringLiteral("44-39"), random));
  EXPECT_EQ(dama->outcome(state)->result, QStringLiteral("draw"));
  ASSERT_FALSE(dama->apply(manMoves, 0, QStringLiteral("46-41"), random));
  EXPECT_FALSE(dama->outcome(manMoves));
  EXPECT_EQ(manMoves["quiet"], 0);
}

// ----- chess against chess.js

QString peersDir() {
  // Built from the path this source was compiled under, so the test needs the source tree when it
  // runs. Two levels up from this folder is tests; moving the file to another depth means changing
  // the relative path.
  return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../../peers"));
}

// One game to check: the position it starts from and its moves in the referee's notation, such as
// "e7e8q". An empty move list is allowed and compares the starting position alone.
struct PeerGame {
  std::string fen;
  QStringList moves;
};

// chess.js's account of each game, position by position.
Json peerAccount(const QList<PeerGame>& games) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  // A missing tool fails the test instead of skipping it. The null returned is not an array, which
  // is where compare stops, so one cause does not lead to a row of follow-up failures.
  if (node.isEmpty()) {
    ADD_FAILURE() << "node is not installed (scripts/install-deps installs it)";
    return {};
  }
  if (!QFileInfo::exists(peersDir() + QStringLiteral("/node_modules/chess.js/package.json"))) {
    ADD_FAILURE() << "chess.js is missing in tests/peers: run scripts/install-deps";
    return {};
  }
  // All games go to the script in one input, so node starts once for the whole list and not once
  // for each game.
  Json input = Json::array();
  for (const PeerGame& game : games) {
    Json moves = Json::array();
    for (const QString& move : game.moves) moves.push_back(move.toStdString());
    input.push_back(Json{{"fen", game.fen}, {"moves", moves}});
  }
  QProcess process;
  process.setWorkingDirectory(peersDir());
  process.start(node, {QStringLiteral("chess_check.mjs")});
  if (!process.waitForStarted(30000)) {
    ADD_FAILURE() << "node did not start";
    return {};
  }
  process.write(QByteArray::fromStdString(input.dump()));
  // Closing the channel tells the script that the input is complete. A reader waiting for the end
  // of its input would otherwise sit there until the two-minute limit runs out.
  process.closeWriteChannel();
  if (!process.waitForFinished(120000) || process.exitCode() != 0) {
    ADD_FAILURE() << "chess.js failed: " << process.readAllStandardError().toStdString();
    return {};
  }
  // Output that is no JSON makes parse throw, which GoogleTest reports as a failure of the running
  // test.
  return Json::parse(process.readAllStandardOutput().toStdString());
}

// The referee's account of one position, in the peer's shape.
Json refereeAccount(const GameReferee& chess, const Json& state) {
  QStringList moves = chess.legalMoves(state, sideOf(state));
  // The two sides may list the same moves in a different order, so the referee's are sorted before
  // the lists are compared element by element.
  std::sort(moves.begin(), moves.end());
  Json list = Json::array();
  for (const QString& move : moves) list.push_back(move.toStdString());
  const auto over = chess.outcome(state);
  // Null stands for an open game. Only the result is passed on, not the detail, so agreeing on
  // "draw" does not prove that both saw the same kind of draw; the table of endings above checks
  // the details.
  Json end = nullptr;
  if (over) end = over->result.toStdString();
  return Json{{"fen", state["fen"]},
              {"moves", list},
              {"check", chess.moveFacts(state).value("inCheck", false)},
              {"end", end}};
}

// Plays each game through the referee and compares every position with chess.js.
void compare(const QList<PeerGame>& games) {
  const auto chess = refereeFor(QStringLiteral("chess"));
  const Json peer = peerAccount(games);
  // These ASSERTs leave only this function, not the test that called it. Both tests call compare
  // as their last step, so nothing runs on with missing data.
  ASSERT_TRUE(peer.is_array());
  ASSERT_EQ(peer.size(), static_cast<size_t>(games.size()));
  for (qsizetype g = 0; g < games.size(); ++g) {
    QRandomGenerator random(1);
    Json state = chess->initialState(Json{{"fen", games[g].fen}}, 2, random);
    const Json& positions = peer[static_cast<size_t>(g)];
    // The peer reports the starting position and then the one after each move, so a game of four
    // moves has five entries.
    ASSERT_EQ(positions.size(), static_cast<size_t>(games[g].moves.size() + 1));
    for (qsizetype i = 0; i <= games[g].moves.size(); ++i) {
      SCOPED_TRACE(testing::Message()
                   << "game " << g << " from " << games[g].fen << ", after " << i << " moves");
      const Json ours = refereeAccount(*chess, state);
      const Json& theirs = positions[static_cast<size_t>(i)];
      EXPECT_EQ(ours["fen"], theirs["fen"]);
      // chess.js goes on listing moves in a drawn position; the referee lists none once the game
      // is over.
      if (theirs["end"].is_null())
        EXPECT_EQ(ours["moves"], theirs["moves"]);
      else
        EXPECT_TRUE(ours["moves"].empty());
      EXPECT_EQ(ours["check"], theirs["check"]);
      EXPECT_EQ(ours["end"], theirs["end"]);
      // The last round only compares: there is a position after the final move but no further move
      // to play, and moves[i] would be past the end.
      if (i == games[g].moves.size()) break;
      const std::optional<QString> refused =
          chess->apply(state, sideOf(state), games[g].moves[i], random);
      // A refused move has to stop the comparison, because every later position would differ just
      // for that reason.
      ASSERT_FALSE(refused) << games[g].moves[i].toStdString() << ": " << refused->toStdString();
    }
  }
}

// The games are first played by the referee alone, with each move drawn from its own list, and
// then replayed against chess.js. A move wrongly listed shows in the compared lists, and so does
// one that is missing, though the random choice could never have picked it.
TEST(StandInChessReferee, SeededRandomGamesAgreeWithChessJs) {
  const auto chess = refereeFor(QStringLiteral("chess"));
  QList<PeerGame> games;
  // The fixed seed makes every run play the same games, so a failure can be repeated. Changing the
  // order or number of the draws from this generator changes all the games after that point.
  QRandomGenerator pick(20261218);
  for (int g = 0; g < 20; ++g) {
    PeerGame game{kStart, {}};
    QRandomGenerator random(1);
    Json state = chess->initialState(Json{{"fen", kStart}}, 2, random);
    // Long enough for mates, stalemates and the draws to come up among the games.
    for (int ply = 0; ply < 300 && !chess->outcome(state); ++ply) {
      const QStringList moves = chess->legalMoves(state, sideOf(state));
      if (moves.isEmpty()) break;
      // The index comes from the current list, which is not empty here, so it stays in range. The
      // order of the referee's list therefore decides which game a seed gives.
      const QString move = moves[static_cast<qsizetype>(pick.bounded(moves.size()))];
      ASSERT_FALSE(chess->apply(state, sideOf(state), move, random));
      game.moves << move;
    }
    games << game;
  }
  compare(games);
}

TEST(StandInChessReferee, TheRulesCornersAgreeWithChessJs) {
  // Entries without moves check what may be played in that very position, for example that
  // castling is not offered out of check. The others go on for a ply or more to check the rights,
  // squares and endings that a move leaves behind.
  const QList<PeerGame> games = {
      // Castling: both ways; not out of check; not through an attacked square; not into one.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1g1", "e8c8"}},
      {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", {"e1d1"}},
      {"r3k2r/8/8/8/8/8/8/R2rK2R w KQkq - 0 1", {}},
      {"r3k2r/8/8/8/8/5r2/8/R3K2R w KQkq - 0 1", {}},
      {"r3k2r/8/8/8/8/6r1/8/R3K2R w KQkq - 0 1", {"e1c1"}},
      // En passant only right after the double step.
      {"4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1", {"d7d5", "e5d6"}},
      {"4k3/3p4/8/4P3/8/8/7p/4K3 b - - 0 1", {"d7d5", "e1f1", "h2h1q", "f1e2"}},
      {"4k3/3p4/8/4P3/8/8/8/4K2R b - - 0 1", {"d7d5", "h1h2", "e8f7"}},
      // Each promotion piece, also by capture.
      {"3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", {"e7e8q"}},
      {"3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", {"e7e8r"}},
      {"3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", {"e7d8b"}},
      {"3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", {"e7d8n"}},
      // Mate and stalemate.
      {kStart, {"f2f3", "e7e5", "g2g4", "d8h4"}},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {"a1a8"}},
      {"7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", {"f1f7"}},
      // The draws: fifty moves, threefold repetition, material that cannot mate.
      {"4k3/8/8/8/8/8/8/R3K3 w - - 99 80", {"a1a2"}},
      {kStart, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"}},
      {"8/8/8/4k3/8/8/3p4/2B1K3 w - - 0 1", {"e1d2"}},
      {"8/8/8/4k3/8/8/3p4/1N2K3 w - - 0 1", {"e1d2"}},
  };
  compare(games);
}

// ----- poker

struct Table {
  // The generator is seeded and declared before the deal uses it, so each table with the same
  // arguments gets the same cards. The later hands draw on the same generator.
  std::unique_ptr<GameReferee> poker = refereeFor(QStringLiteral("poker"));
  QRandomGenerator random{11};
  Json state;
  explicit Table(int players, const Json& config = Json::object()) {
    state = poker->initialState(config, players, random);
  }
  // Seats are counted from 0 and roles from 1: "player3" ends in '3' and gives 2. Reading one
  // character works for up to nine seats.
  int toAct() const { return state["toAct"].get<std::string>().back() - '1'; }
  // Plays for whoever is to act, so a sequence of calls reads like the course of a hand. A refused
  // move leaves the turn where it was, and the next call speaks for the same seat.
  std::optional<QString> play(const char* move) {
    return poker->apply(state, toAct(), QString::fromLatin1(move), random);
  }
};

// With two players the dealer posts the small blind; with more, the two seats after the dealer
// post. The dealer is placed so that player1 comes right after the big blind: with five players it
// is player3, the blinds are player4 and player5, and the turn comes round to player1.
TEST(StandInPokerReferee, BlindsArePostedAndTheRightSeatActsFirst) {
  struct Case {
    int players;
    const char* dealer;
    const char* small;
    const char* big;
  };
  for (const Case& c :
       {Case{2, "player1", "player1", "player2"}, Case{3, "player1", "player2", "player3"},
        Case{5, "player3", "player4", "player5"}}) {
    Table t(c.players, Json{{"buyIn", 500}, {"smallBlind", 5}, {"bigBlind", 10}});
    EXPECT_EQ(t.state["dealerRole"], c.dealer);
    EXPECT_EQ(t.state["bets"][c.small], 5);
    EXPECT_EQ(t.state["bets"][c.big], 10);
    EXPECT_EQ(t.state["stacks"][c.big], 490);
    EXPECT_EQ(t.state["pot"], 15);
    EXPECT_EQ(t.toAct(), 0) << c.players;  // the creator acts first
    // The amount in a raise is the total bet, not what is added. With two players player1 has 5 on
    // the table and 495 behind, which makes 500; at the larger tables the bet is 0 and the stack
    // 500. The least raise is the bet of 10 plus one big blind.
    EXPECT_EQ(t.poker->legalMoves(t.state, 0),
              QStringList({"fold", "call", "raise:20", "raise:500"}));
    EXPECT_TRUE(t.poker->legalMoves(t.state, 1).isEmpty());
    for (int seat = 0; seat < c.players; ++seat)
      EXPECT_EQ(t.state["hands"][QStringLiteral("player%1").arg(seat + 1).toStdString()].size(),
                2u);
    EXPECT_EQ(t.state["deck"].size(), 52u - 2u * static_cast<size_t>(c.players));
  }
}

TEST(StandInPokerReferee, BetsAreCheckedAndRoundsAdvance) {
  Table t(2);  // blinds 10/20, 1000 each; the dealer player1 is the small blind
  struct Step {
    const char* move;
    const char* refusal;
  };
  // All of these are tried on one table before anything is accepted. Player1 has posted 10 against
  // 20, so 10 is missing to call, the least total is 20 + 20 = 40, and the most is 990 + 10 =
  // 1000.
  const Step refused[] = {
      {"check", "Nelze zkontrolovat: dorovnej 10, nebo zahoď"},
      {"bet:100", "Už se vsadilo: navyš (raise)"},
      {"raise:30", "Sázka musí být od 40 do 1000"},
      {"raise:1001", "Sázka musí být od 40 do 1000"},
      {"allin", "Tah je fold, check, call, bet:<žetony> nebo raise:<žetony>"},
  };
  for (const Step& s : refused) EXPECT_EQ(t.play(s.move), text(s.refusal)) << s.move;
  ASSERT_FALSE(t.play("call"));
  // Calling makes the bets equal but does not close the round, because the big blind has posted
  // without having chosen yet. The flop comes only after that player checks.
  EXPECT_EQ(t.toAct(), 1);  // the big blind may still raise
  EXPECT_EQ(t.state["phase"], "preflop");
  ASSERT_FALSE(t.play("check"));
  EXPECT_EQ(t.state["phase"], "flop");
  EXPECT_EQ(t.state["community"].size(), 3u);
  EXPECT_EQ(t.state["pot"], 40);
  EXPECT_EQ(t.state["bets"]["player1"], 0);
  EXPECT_EQ(t.toAct(), 1);  // after the flop the big blind speaks first
  EXPECT_EQ(t.play("raise:40"), QStringLiteral("Nikdo nevsadil: vsaď (bet)"));
  EXPECT_EQ(t.play("call"), QStringLiteral("Není co dorovnávat"));
  ASSERT_FALSE(t.play("bet:60"));
  // The bets were cleared for the new round, so the least raise is 60 + 20 = 80. Player1 has 980
  // left after the 20 paid before the flop.
  EXPECT_EQ(t.poker->legalMoves(t.state, 0),
            QStringList({"fold", "call", "raise:80", "raise:980"}));
  ASSERT_FALSE(t.play("raise:200"));
  ASSERT_FALSE(t.play("call"));
  EXPECT_EQ(t.state["phase"], "turn");
  EXPECT_EQ(t.state["community"].size(), 4u);
  // The pot is 40 from the first round and 200 from each player on the flop. Player1 keeps 1000 -
  // 20 - 200 = 780.
  EXPECT_EQ(t.state["pot"], 440);
  EXPECT_EQ(t.state["stacks"]["player1"], 780);

  // A fold gives the pot to the other and the next hand starts with the button moved.
  ASSERT_FALSE(t.play("fold"));
  EXPECT_EQ(t.state["lastHand"]["winners"], Json::array({"player1"}));
  EXPECT_EQ(t.state["lastHand"]["won"]["player1"], 440);
  EXPECT_EQ(t.state["handNumber"], 2);
  EXPECT_EQ(t.state["dealerRole"], "player2");
  EXPECT_EQ(t.state["phase"], "preflop");
  // Player1 has 780 and wins 440, which makes 1220. The state already shows the next hand, where
  // player2 deals and posts 10 and player1 posts 20.
  EXPECT_EQ(t.state["stacks"]["player1"], 1220 - 20);
  EXPECT_EQ(t.state["stacks"]["player2"], 780 - 10);
  EXPECT_EQ(t.toAct(), 1);
}

Json cards(const char* spaced) {
  Json out = Json::array();
  for (const QString& card : QString::fromLatin1(spaced).split(QLatin1Char(' '))) {
    // The suit is the last character and the rank is all before it, so "10L" splits into "10" and
    // "L". K is both a rank and a suit: "KK" is read by position. The text must not be empty,
    // because split would still give one empty part; PrsiTable checks for that before it calls.
    out.push_back(Json::array({card.chopped(1).toStdString(), card.right(1).toStdString()}));
  }
  return out;
}

// A river where the given hands meet the board; seats not given have folded. `paid` is what each
// put in; those with nothing left are all-in.
Json river(const Table& t, const std::vector<const char*>& hands, const char* board,
           const std::vector<qint64>& paid, const std::vector<qint64>& stacks) {
  // Works on a copy of a dealt table and replaces what a showdown looks at. The deck stays as
  // dealt and may repeat cards that are now in the hands or on the board, so such a state is no
  // good for counting cards. The hands, payments and stacks are matched by index and need the same
  // length.
  Json s = t.state;
  s["phase"] = "river";
  s["community"] = cards(board);
  s["pot"] = 0;
  for (size_t i = 0; i < paid.size(); ++i) {
    const std::string who = "player" + std::to_string(i + 1);
    s["hands"][who] = cards(hands[i]);
    s["contributed"][who] = paid[i];
    s["stacks"][who] = stacks[i];
    s["bets"][who] = 0;
    // Nobody has acted and the bets are 0, so the showdown comes only after the players who still
    // have chips have checked.
    s["acted"][who] = false;
    s["allIn"][who] = stacks[i] == 0;
    s["folded"][who] = false;
    // The pot is added up from the payments, so that it cannot disagree with what the side pots
    // are worked out from.
    s["pot"] = s["pot"].get<qint64>() + paid[i];
  }
  s["dealerRole"] = "player1";
  s["toAct"] = "player2";
  return s;
}

TEST(StandInPokerReferee, TheShowdownRanksHandsAndSharesSidePots) {
  struct Case {
    std::vector<const char*> hands;
    const char* board;
    std::vector<qint64> paid;
    std::vector<qint64> stacks;
    Json won;
    const char* name;
  };
  // An ace also counts low: with 2, 3, 4 and 5 it makes a straight that beats two pairs but loses
  // to the one up to 7. In the shared case both hands complete the same aces and kings, so the 200
  // is split.
  const Case cases[] = {
      {{"AS KS", "QZ QL"}, "2S 7S 9S QK 3L", {100, 100}, {900, 900}, {{"player1", 200}}, "Barva"},
      {{"AS 2L", "6K 7L"},
       "3S 4K 5Z KZ 9L",
       {100, 100},
       {900, 900},
       {{"player2", 200}},
       "Postupka"},
      {{"AS 2L", "KK QL"},
       "3S 4K 5Z 9Z 9L",
       {100, 100},
       {900, 900},
       {{"player1", 200}},
       "Postupka"},
      {{"9S 9K", "AS KS"}, "9Z 2S 3K 7S 4S", {100, 100}, {900, 900}, {{"player2", 200}}, "Barva"},
      {{"9S 9K", "AS KS"},
       "9Z 2S 2K 7L 4S",
       {100, 100},
       {900, 900},
       {{"player1", 200}},
       "Full house"},
      {{"AK 3L", "AZ 4L"},
       "AS AL KS KK 2Z",
       {100, 100},
       {900, 900},
       {{"player1", 100}, {"player2", 100}},
       "Full house"},
      {{"QS JK", "QK 9L"},
       "QL 7Z 7S 3K 2S",
       {100, 100},
       {900, 900},
       {{"player1", 200}},
       "Dva páry"},
      {{"8S 8K", "AZ KL"}, "2S 5K 9Z JL 3S", {100, 100}, {900, 900}, {{"player1", 200}}, "Pár"},
      {{"AZ 4S", "KL QK"}, "2S 5K 9Z JL 3S", {50, 50}, {900, 900}, {{"player1", 100}}, "Postupka"},
      // The short all-in player takes the main pot; the better of the others the side pot.
      {{"AS AK", "KZ KL", "QS QK"},
       "2L 7Z 9K JS 3Z",
       {100, 300, 300},
       {0, 700, 700},
       {{"player1", 300}, {"player2", 400}},
       "Pár"},
  };
  // In the last case the main pot is 3 x 100 = 300 and goes to the aces of the player with nothing
  // left. The other two paid 200 more each, so 400 goes to the kings. The queens get nothing,
  // though they paid as much as the kings.
  for (const Case& c : cases) {
    Table t(static_cast<int>(c.paid.size()));
    t.state = river(t, c.hands, c.board, c.paid, c.stacks);
    // Players without chips do not act, so the number of checks differs between the cases. The
    // loop ends when the phase changes, and the limit stops it if the river never does.
    for (int guard = 0; guard < 8 && t.state["phase"] == "river"; ++guard)
      ASSERT_FALSE(t.play("check"));
    // What each won, in any order.
    EXPECT_EQ(nlohmann::json(t.state["lastHand"]["won"]), nlohmann::json(c.won)) << c.board;
    EXPECT_EQ(t.state["lastHand"]["winningHand"], c.name) << c.board;
    EXPECT_EQ(t.state["lastHand"]["shown"].size(), c.paid.size());
  }
}

TEST(StandInPokerReferee, AMatchEndsWhenOnePlayerHoldsEveryChip) {
  Table t(2);
  // Player1 is all-in and loses nothing more by waiting, so one check by player2 brings the
  // showdown. The aces win the pot of 1800 and player2 is left with 100, enough for another hand.
  t.state = river(t, {"AS AK", "KZ KL"}, "2L 7Z 9K JS 3Z", {900, 900}, {0, 100});
  ASSERT_FALSE(t.play("check"));
  EXPECT_FALSE(t.poker->outcome(t.state));  // player2 keeps 100 and plays on
  EXPECT_EQ(t.state["handNumber"], 2);

  // The same table with the hands exchanged: now the player without chips loses, nobody is left to
  // play against, and no new hand is dealt.
  t.state = river(t, {"KZ KL", "AS AK"}, "2L 7Z 9K JS 3Z", {900, 900}, {0, 100});
  ASSERT_FALSE(t.play("check"));
  const auto over = t.poker->outcome(t.state);
  ASSERT_TRUE(over);
  EXPECT_EQ(over->result, QStringLiteral("player2_wins"));
  EXPECT_EQ(t.state["stacks"]["player1"], 0);
  EXPECT_TRUE(t.poker->legalMoves(t.state, 1).isEmpty());
  // The last showdown stays on the table with both hands shown.
  const Json seen = t.poker->viewFor(t.state, 0);
  EXPECT_TRUE(seen["hands"]["player2"].is_array());
}

TEST(StandInPokerReferee, APlayerSeesOnlyTheOwnCards) {
  Table t(3);
  // The viewer -1 is somebody without a seat. It would be "player0", which matches no role, so
  // every hand must appear as a count.
  for (int viewer : {0, 2, -1}) {
    const Json seen = t.poker->viewFor(t.state, viewer);
    EXPECT_FALSE(seen.contains("deck"));
    for (const auto& [who, hand] : seen["hands"].items()) {
      const bool own = who == "player" + std::to_string(viewer + 1);
      EXPECT_EQ(hand.is_array(), own) << who;
      if (!own) {
        EXPECT_EQ(hand, 2);
      }
    }
    // Looks for the next card of the deck anywhere in the view's text. Each card exists once, so
    // finding it would mean that the deck leaks through some field other than "deck".
    EXPECT_EQ(seen.dump().find(t.state["deck"][0].dump()), std::string::npos);
  }
}

// ----- prší

struct PrsiTable {
  std::unique_ptr<GameReferee> prsi = refereeFor(QStringLiteral("prsi"));
  QRandomGenerator random{5};
  Json state;
  // Hands as spaced cards ("7S QK"), the discard pile's top last.
  PrsiTable(const std::vector<const char*>& hands, const char* discard, const char* deck) {
    // The deal supplies the fields that are not replaced, such as the turn of player1 and a
    // pending draw of 0; the number of hands sets the number of players. "drawPile" keeps the
    // dealt figure until a move brings it up to date, so check it only after a move.
    state = prsi->initialState(Json::object(), static_cast<int>(hands.size()), random);
    for (size_t i = 0; i < hands.size(); ++i)
      state["hands"]["player" + std::to_string(i + 1)] =
          *hands[i] ? cards(hands[i]) : Json::array();
    state["discard"] = cards(discard);
    state["deck"] = *deck ? cards(deck) : Json::array();
  }
  int toAct() const { return state["toAct"].get<std::string>().back() - '1'; }
  std::optional<QString> play(const char* move) {
    return prsi->apply(state, toAct(), QString::fromLatin1(move), random);
  }
};

// Every player gets four cards and one is turned up: 32 - 8 - 1 = 23, 52 - 8 - 1 = 43, and with
// seven players 32 - 28 - 1 = 3. A deck of 40 is not offered and is played as 32.
TEST(StandInPrsiReferee, TheDealUsesTheChosenDeck) {
  QRandomGenerator random(3);
  const auto prsi = refereeFor(QStringLiteral("prsi"));
  EXPECT_EQ(prsi->playerRange(), std::make_pair(2, 7));
  for (const auto& [config, players, deck] :
       {std::tuple{Json::object(), 2, 23}, std::tuple{Json{{"deckSize", 52}}, 2, 43},
        std::tuple{Json{{"deckSize", 32}}, 7, 3}, std::tuple{Json{{"deckSize", 40}}, 2, 23}}) {
    const Json state = prsi->initialState(config, players, random);
    EXPECT_EQ(state["deckSize"], deck > 40 ? 52 : 32);
    EXPECT_EQ(state["drawPile"], deck);
    EXPECT_FALSE(state.contains("wildSuit"));
    EXPECT_EQ(state["deck"].size(), static_cast<size_t>(deck));
    EXPECT_EQ(state["hands"]["player1"].size(), 4u);
    EXPECT_EQ(state["discard"].size(), 1u);
    EXPECT_EQ(state["pendingDraw"], 0);
    EXPECT_EQ(state["toAct"], "player1");
  }
}

TEST(StandInPrsiReferee, CardsMustFitAndSevensAcesAndQueensDoTheirWork) {
  // A refused step leaves the turn alone, so its nextToAct stays empty and is not looked at. The
  // next step is then tried by the same player.
  struct Step {
    const char* move;
    const char* refusal;  // empty: taken
    const char* nextToAct;
  };
  struct Case {
    std::vector<const char*> hands;
    const char* discard;
    const char* deck;
    std::vector<Step> steps;
  };
  // Each seven adds two cards: after the first the next player is told of 2, and after the second
  // the third player has to take 4. In the ace's case player2 is passed over and player3 plays.
  // Over an open seven even a queen does not fit when hands of other suits answer it.
  const Case cases[] = {
      // Suit or rank fits; anything else, or a card not held, does not.
      {{"8S 9K 10L", "8Z", "JS"},
       "9S",
       "7L 7K",
       {{"play:10:L", "Karta nepasuje na vršek odhozu", ""},
        {"play:7:S", "Kartu 7 S nemáš", ""},
        {"play:10", "Tah je draw nebo play:<hodnota>:<barva>, dáma play:Q:<barva>:<přání>", ""},
        {"play:9:K", "", "player2"},
        {"play:8:Z", "Karta nepasuje na vršek odhozu", ""},
        {"draw", "", "player3"}}},
      // Sevens add up; the one who cannot add draws them all.
      {{"7S 8S", "7Z 9Z", "KL JL"},
       "10S",
       "AS AK AL AZ 2K",
       {{"play:7:S", "", "player2"},
        {"play:9:Z", "Musíš přihodit sedmu, nebo líznout 2 karet", ""},
        {"play:7:Z", "", "player3"},
        {"draw", "", "player1"}}},
      // An ace makes the next player stand.
      {{"AS 8S", "8K 9Z", "KS JL"},
       "10S",
       "7L",
       {{"play:A:S", "", "player3"}, {"play:K:S", "", "player1"}}},
      // A queen fits like any card and names the suit that must follow.
      {{"QS 8S", "QL 8Z 9K", "KS"},
       "10S",
       "7L",
       {{"play:Q:S", "K dámě patří přání barvy, např. play:Q:S:S", ""},
        {"play:8:S:K", "Barvu si přeje jen dáma", ""},
        {"play:Q:S:K", "", "player2"},
        {"play:Q:L:S", "Karta nepasuje na vršek odhozu", ""},
        {"play:8:Z", "Karta nepasuje na vršek odhozu", ""},
        {"play:9:K", "", "player3"}}},
      {{"QL 8S", "8K"}, "7S", "7L", {{"play:Q:L:K", "Karta nepasuje na vršek odhozu", ""}}},
  };
  for (const Case& c : cases) {
    PrsiTable t(c.hands, c.discard, c.deck);
    for (const Step& s : c.steps) {
      // Kept from before the move, both to prove that a refusal changes nothing and to ask for the
      // moves that were legal at that moment.
      const Json before = t.state;
      const std::optional<QString> refusal = t.play(s.move);
      EXPECT_EQ(refusal.value_or(QString()), text(s.refusal)) << s.move;
      if (refusal) {
        EXPECT_EQ(t.state, before);
        EXPECT_FALSE(t.prsi->legalMoves(before, t.toAct()).contains(text(s.move))) << s.move;
      } else {
        // The seat is read from the old state, because after a taken move the table's own toAct
        // already names the next player.
        EXPECT_TRUE(t.prsi->legalMoves(before, before["toAct"].get<std::string>().back() - '1')
                        .contains(text(s.move)))
            << s.move;
        EXPECT_EQ(t.state["toAct"], s.nextToAct) << s.move;
      }
    }
  }
  // The sevens' draw: player3 took four cards, and the pending draw is gone.
  PrsiTable sevens({"7S 8S", "7Z 9Z", "KL JL"}, "10S", "AS AK AL AZ 2K");
  for (const char* move : {"play:7:S", "play:7:Z", "draw"}) ASSERT_FALSE(sevens.play(move));
  // Two cards held and four drawn make six, and the deck of five is left with one.
  EXPECT_EQ(sevens.state["hands"]["player3"].size(), 6u);
  EXPECT_EQ(sevens.state["pendingDraw"], 0);
  EXPECT_EQ(sevens.state["drawPile"], 1);
  // The wish stands until the next card, and then there is none at all.
  PrsiTable queen({"QS 8S", "9K 8Z"}, "10S", "7L");
  ASSERT_FALSE(queen.play("play:Q:S:K"));
  EXPECT_EQ(queen.state["wildSuit"], "K");
  ASSERT_FALSE(queen.play("play:9:K"));
  // The key has to disappear altogether. A wish left over would make the next player follow a suit
  // that the card on top no longer asks for.
  EXPECT_FALSE(queen.state.contains("wildSuit"));
}

TEST(StandInPrsiReferee, TheLastCardWinsAndAnEmptyDeckIsRefilled) {
  // With no deck left, the pile below its top card becomes the new one. JS stays on the table, 10K
  // and 7Z go into the deck, and drawing one leaves 1.
  PrsiTable refill({"8S", "9K"}, "10K 7Z JS", "");
  ASSERT_FALSE(refill.play("draw"));
  EXPECT_EQ(refill.state["hands"]["player1"].size(), 2u);
  EXPECT_EQ(refill.state["discard"], cards("JS"));
  EXPECT_EQ(refill.state["drawPile"], 1);

  PrsiTable last({"8S", "9K 10K"}, "10S", "7L");
  ASSERT_FALSE(last.play("play:8:S"));
  const auto over = last.prsi->outcome(last.state);
  ASSERT_TRUE(over);
  EXPECT_EQ(over->result, QStringLiteral("player1_wins"));
  // Player2 still holds two cards but may not go on: the game ends the moment the first hand is
  // empty.
  EXPECT_TRUE(last.prsi->legalMoves(last.state, 1).isEmpty());
}

TEST(StandInPrsiReferee, APlayerSeesOnlyTheOwnCardsAndNoDeck) {
  QRandomGenerator random(9);
  const auto prsi = refereeFor(QStringLiteral("prsi"));
  const Json state = prsi->initialState(Json::object(), 4, random);
  for (int viewer : {0, 3, -1}) {
    const Json seen = prsi->viewFor(state, viewer);
    EXPECT_FALSE(seen.contains("deck"));
    // The players are told how many cards are left to draw, which is checked against the real deck
    // and not against a figure stored beside it.
    EXPECT_EQ(seen["drawPile"], state["deck"].size());
    for (const auto& [who, hand] : seen["hands"].items()) {
      const bool own = who == "player" + std::to_string(viewer + 1);
      EXPECT_EQ(hand.is_array(), own) << who;
      if (!own) {
        EXPECT_EQ(hand, 4);
      }
    }
    EXPECT_EQ(seen.dump().find(state["deck"][0].dump()), std::string::npos);
  }
}

// ----- whole card games at full tables

// Every card once: the deck, the hands and the table (the shared cards or the pile) together.
void expectEachCardOnce(const Json& state, const char* table, size_t deckSize) {
  // The cards are compared by their JSON text. Sorting puts equal ones next to each other, so one
  // look at the neighbours finds a duplicate, and the size finds a lost card. `table` is the key
  // of the open cards and must exist in the state.
  std::vector<std::string> seen;
  for (const Json& card : state["deck"]) seen.push_back(card.dump());
  for (const Json& card : state[table]) seen.push_back(card.dump());
  for (const auto& [who, hand] : state["hands"].items()) {
    for (const Json& card : hand) seen.push_back(card.dump());
  }
  EXPECT_EQ(seen.size(), deckSize);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST(StandInCardReferees, FullTablesPlayToTheEndKeepingEveryChipAndCard) {
  struct Case {
    const char* type;
    int players;
    Json config;
  };
  const Case cases[] = {
      {"poker", 3, Json{{"buyIn", 300}, {"bigBlind", 20}}},
      {"poker", 8, Json{{"buyIn", 200}, {"bigBlind", 50}}},
      {"prsi", 3, Json::object()},
      {"prsi", 7, Json{{"deckSize", 52}}},
  };
  QRandomGenerator random(77);
  for (const Case& c : cases) {
    const auto referee = refereeFor(QString::fromLatin1(c.type));
    const bool poker = QString::fromLatin1(c.type) == QStringLiteral("poker");
    // The condition takes in both parts before the question mark: poker, or a configuration that
    // names a deck, means 52 cards. That fits the cases here; one with "deckSize" 32 would need
    // this changed.
    const size_t deckSize = poker || c.config.contains("deckSize") ? 52 : 32;
    Json state = referee->initialState(c.config, c.players, random);
    int turn = 0;
    int moves = 0;
    // The limit only keeps a game that never ends from hanging the run. Reaching it leaves no
    // outcome, and the check after the loop fails.
    for (; !referee->outcome(state) && moves < 20000; ++moves) {
      QStringList legal = referee->legalMoves(state, turn);
      ASSERT_FALSE(legal.isEmpty()) << c.type << " " << c.players << " after " << moves;
      for (int other = 0; other < c.players; ++other) {
        // Nobody else may have a move, so a referee that offers moves to two seats at once is
        // caught at every position and not just at the start.
        if (other != turn) {
          EXPECT_TRUE(referee->legalMoves(state, other).isEmpty());
        }
      }
      // Prší players play a card when they can, so that someone goes out.
      if (!poker && legal.size() > 1) legal.removeAll(QStringLiteral("draw"));
      const QString move = legal.value(static_cast<qsizetype>(random.bounded(legal.size())));
      ASSERT_FALSE(referee->apply(state, turn, move, random)) << move.toStdString();
      // The next seat comes from the state after the move, since an ace, a fold or a new hand can
      // pass the turn over somebody or give it back to the same player.
      turn = referee->nextTurn(state, turn, c.players);
      expectEachCardOnce(state, poker ? "community" : "discard", deckSize);
      if (poker) {
        // The bets on the table are already part of the pot, so the pot and the stacks together
        // are all the chips: 900 for three players with 300, 1600 for eight with 200. This holds
        // across the change of hands too.
        qint64 chips = state["pot"].get<qint64>();
        for (const Json& stack : state["stacks"]) chips += stack.get<qint64>();
        ASSERT_EQ(chips, c.players * c.config["buyIn"].get<qint64>()) << move.toStdString();
      }
    }
    const auto over = referee->outcome(state);
    ASSERT_TRUE(over) << c.type << " " << c.players;
    ASSERT_TRUE(over->winner);
    EXPECT_EQ(over->result, QStringLiteral("player%1_wins").arg(*over->winner + 1));
    if (poker) {
      // In poker the winner must hold every chip that was bought in. In prší the winner's hand
      // must be empty, whatever the others still have.
      EXPECT_EQ(state["stacks"][QStringLiteral("player%1").arg(*over->winner + 1).toStdString()],
                c.players * c.config["buyIn"].get<qint64>());
    } else {
      EXPECT_TRUE(
          state["hands"][QStringLiteral("player%1").arg(*over->winner + 1).toStdString()].empty());
    }
  }
}

// ----- whole games through the routes

class StandInBoardGamesTest : public ::testing::Test {
 protected:
  // The order matters: the server's address is known only once it has started, and the user has to
  // be stored before a session is opened for it. The token goes into the secure store, from which
  // the real login service works, so the requests are those of a signed-in player.
  void SetUp() override {
    ASSERT_TRUE(server.start());
    ApiConfig::setCurrentBaseUrl(server.url().toString());
    testing_support::runTask(device.init());
    devserver::DevUser user;
    user.id = 7;
    user.username = QStringLiteral("vedouci");
    server.store().addUser(user, QStringLiteral("heslo"), 1);
    store.values().insert(QStringLiteral("access_token"),
                          server.store().openSession(7).accessToken);
    api = std::make_unique<ApiService>(&auth, &device, server.url().toString());
  }
  // The base address belongs to the whole process. Left as it is, later tests would turn to a
  // server that is gone by then.
  void TearDown() override { ApiConfig::resetForTests(); }

  GameSession session(qint64 id) {
    return GameSession::fromJson(testing_support::runTask(api->fetchGameSession(id)));
  }

  devserver::DevServer server;
  DeviceInfoService device;
  FakeSecureStore store;
  // Holds a pointer to the store above, and the client below holds pointers to this and to the
  // device. Members are destroyed from the last to the first, so keep this order, or one of them
  // would outlive what it points to.
  AuthService auth{&store};
  std::unique_ptr<ApiService> api;
};

// What a player may see of a card game: the own hand, the others' counts, no deck.
void expectOnlyOwnCards(const QString& board, const QString& role) {
  const Json seen = Json::parse(board.toStdString());
  EXPECT_FALSE(seen.contains("deck"));
  for (const auto& [who, hand] : seen["hands"].items()) {
    if (who == role.toStdString()) {
      EXPECT_TRUE(hand.is_array());
    } else if (seen.value("phase", "") != "showdown") {
      EXPECT_TRUE(hand.is_number_integer()) << who;
    }
  }
}

TEST_F(StandInBoardGamesTest, EachGameIsPlayedToItsEndAgainstTheBot) {
  using testing_support::runTask;
  struct Case {
    const char* type;
    QStringList results;
  };
  const Case cases[] = {
      {"chess", {"white_wins", "black_wins", "draw"}},
      {"dama", {"white_wins", "black_wins", "draw"}},
      {"dama_czech", {"white_wins", "black_wins", "draw"}},
      {"poker", {"player1_wins", "player2_wins"}},
      {"prsi", {"player1_wins", "player2_wins"}},
  };
  QRandomGenerator random(2026);
  for (const Case& c : cases) {
    const QString type = QString::fromLatin1(c.type);
    const bool cardGame = type == QStringLiteral("poker") || type == QStringLiteral("prsi");
    // Small stacks of ten big blinds bring a poker match to its end well within the limit of
    // moves. The other games take their defaults.
    const Json config =
        type == QStringLiteral("poker") ? Json{{"buyIn", 200}, {"bigBlind", 20}} : Json::object();
    // The opponent 0 stands for the bot, the same number that a game lost to it reports as its
    // winner.
    const GameSession created = GameSession::fromJson(
        runTask(api->createGameSession(type, config, QStringLiteral("random"), {0}, {})));
    ASSERT_EQ(created.sStatus, QStringLiteral("active")) << c.type;
    const QString role = created.participants.value(0).sRole;
    GameSession now = session(created.nId);
    int moves = 0;
    // A game that is still running at the limit leaves the loop as "active" and fails the check
    // for "finished" below.
    while (now.sStatus == QStringLiteral("active") && moves < 3000) {
      ASSERT_TRUE(now.bIsMyTurn) << c.type;
      ASSERT_FALSE(now.legalMoves.isEmpty()) << c.type;
      if (cardGame) expectOnlyOwnCards(*now.sBoardState, role);
      const QString move =
          now.legalMoves.value(static_cast<qsizetype>(random.bounded(now.legalMoves.size())));
      const MoveResult result = MoveResult::fromJson(
          runTask(api->submitGameMove(created.nId, move, QStringLiteral("move"))));
      ++moves;
      // Fetched anew after every move, so that the answer to the move can be held against what the
      // server has stored.
      now = session(created.nId);
      if (type == QStringLiteral("chess")) {
        // The answer's check is that of the player now to move, as the position says.
        const auto chess = refereeFor(type);
        QRandomGenerator unused(1);
        // The position is set up again from the FEN alone. The history for repetitions is lost
        // that way, but check depends only on the pieces and the side to move.
        const Json position =
            chess->initialState(Json{{"fen", now.sBoardState->toStdString()}}, 2, unused);
        EXPECT_EQ(result.inCheck, chess->moveFacts(position)["inCheck"].get<bool>());
      }
      // The session was fetched just before, so it already shows the finished game to the checks
      // after the loop.
      if (result.bIsGameOver) break;
      if (!result.botMove) {
        // Only when the turn came straight back (a prší ace, a poker hand that ended).
        ASSERT_TRUE(now.bIsMyTurn) << c.type << " " << move.toStdString();
        continue;
      }
      // The bot's reply in the answer and the session read afterwards describe the same moment. A
      // client may show the reply at once without a second request, which works only if all three
      // agree.
      EXPECT_EQ(now.sLastMove, result.botMove->sMove);
      EXPECT_EQ(now.legalMoves, result.botMove->legalMoves);
      EXPECT_EQ(now.sBoardState, result.botMove->sBoardStateAfter);
    }
    EXPECT_EQ(now.sStatus, QStringLiteral("finished")) << c.type << " after " << moves;
    EXPECT_TRUE(c.results.contains(now.sResult.value_or(QString()))) << c.type;
    EXPECT_TRUE(now.legalMoves.isEmpty());
  }
}

TEST_F(StandInBoardGamesTest, ATableOfBotsPlaysUntilItIsThePlayersTurnAgain) {
  using testing_support::runTask;
  struct Case {
    const char* type;
    int bots;
    bool passive;  // the player only folds or checks, so the bots play most hands among
                   // themselves
  };
  for (const Case& c : {Case{"poker", 7, false}, Case{"poker", 7, true}, Case{"prsi", 6, false}}) {
    const QString type = QString::fromLatin1(c.type);
    const qint64 id =
        GameSession::fromJson(
            runTask(api->createGameSession(
                type, c.passive ? Json::object() : Json{{"buyIn", 100}, {"bigBlind", 20}},
                QStringLiteral("random"), QList<qint64>(c.bots, 0), {})))
            .nId;
    GameSession now = session(id);
    // One participant for each bot and one for the player, who is not named in the list of
    // opponents.
    ASSERT_EQ(now.participants.size(), c.bots + 1);
    QRandomGenerator random(4);
    for (int moves = 0; now.sStatus == QStringLiteral("active") && moves < 3000; ++moves) {
      // Whatever the bots did, the turn is back with the player.
      ASSERT_TRUE(now.bIsMyTurn) << c.type << " after " << moves;
      QStringList legal = now.legalMoves;
      if (legal.size() > 1) legal.removeAll(QStringLiteral("draw"));
      // The first legal move is fold when there is something to call, and otherwise check. Cutting
      // the list to one entry leaves the random choice below nothing to vary.
      if (c.passive) legal = legal.mid(0, 1);
      runTask(api->submitGameMove(id,
                                  legal.value(static_cast<qsizetype>(random.bounded(legal.size()))),
                                  QStringLiteral("move")));
      now = session(id);
    }
    EXPECT_EQ(now.sStatus, QStringLiteral("finished")) << c.type;
  }
}

TEST_F(StandInBoardGamesTest, ChessTravelsAsFenAndResigningGivesTheColoursResult) {
  using testing_support::runTask;
  const GameSession created = GameSession::fromJson(runTask(api->createGameSession(
      QStringLiteral("chess"), Json::object(), QStringLiteral("random"), {0}, {})));
  EXPECT_EQ(created.sBoardState, QString::fromLatin1(kStart));
  EXPECT_EQ(created.participants.value(0).sRole, QStringLiteral("white"));
  // Sixteen pawn moves and four knight moves.
  EXPECT_EQ(created.legalMoves.size(), 20);
  try {
    runTask(api->submitGameMove(created.nId, QStringLiteral("e2e5"), QStringLiteral("move")));
    ADD_FAILURE() << "an illegal move was taken";
  } catch (const http::RequestFailure& failure) {
    // An error without a status reads as 0 and fails the comparison. The referee's reason must
    // reach the user inside the general message, so both texts are checked together.
    EXPECT_EQ(failure.statusCode().value_or(0), 422);
    EXPECT_EQ(failure.describeForUser(),
              QStringLiteral("HTTP 422 — Neplatný tah (Tak figurka táhnout nemůže)"));
  }
  runTask(api->submitGameMove(created.nId, QStringLiteral("resign"), QStringLiteral("resign")));
  const GameSession over = session(created.nId);
  // The player is white, so resigning gives the win to black by colour, not by player number as in
  // the card games.
  EXPECT_EQ(over.sResult, QStringLiteral("black_wins"));
  EXPECT_EQ(over.nWinnerId, 0);
}

}  // namespace stand_in_board_referees_test
