// The jigsaw's rules: the deal (tray first, then the seed), edge shapes from the seed's raw bits,
// the outlines of neighbouring pieces sharing one curve, drops that place or leave a piece loose,
// the score, and the saved state read back exactly, refused when damaged, with loose pieces back in
// the tray.

#include <gtest/gtest.h>

#include <QLineF>
#include <algorithm>
#include <random>

#include "game_logic/arcade/arcade_restore_error.h"
#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/jigsaw/jigsaw_logic.h"

namespace {

// Point of a cubic Bézier at t from 0 to 1. A segment stores only its controls and end, so the
// caller passes the end of the segment before it as p0.
QPointF cubicAt(QPointF p0, const JigsawSegment& s, double t) {
  const double m = 1 - t;
  return m * m * m * p0 + 3 * m * m * t * s.control1 + 3 * m * t * t * s.control2 +
         t * t * t * s.end;
}

// A game from its parts, through the saved state.
GameJigsawLogic jigsawGame(const char* variant, qint64 seed, const QString& placed,
                           const QString& tray, int wrongDrops = 0) {
  // Each arg() call fills the lowest markers left, so the calls must keep the order variant, seed,
  // placed with tray, wrong drops. The lists come without brackets, and `placed` needs one entry
  // per piece (9, 16 or 25), or fromJson throws.
  return GameJigsawLogic::fromJson(
      QStringLiteral(
          R"({"variant":"%1","imageFile":"a.png","seed":%2,"placed":[%3],"trayOrder":[%4],"wrongDrops":%5})")
          .arg(QString::fromLatin1(variant))
          .arg(seed)
          .arg(placed, tray)
          .arg(wrongDrops));
}

// The inside of a JSON array with nothing placed: falses(2) gives "false,false".
QString falses(int count) {
  QStringList list;
  for (int i = 0; i < count; ++i) list << QStringLiteral("false");
  return list.join(u',');
}

// A tray in index order, as the inside of a JSON array: upTo(3) gives "0,1,2".
QString upTo(int count) {
  QStringList list;
  for (int i = 0; i < count; ++i) list << QString::number(i);
  return list.join(u',');
}

TEST(JigsawLogic, ANewGameShufflesTheTrayThenDrawsTheSeed) {
  for (std::uint64_t seed : {1u, 2u, 77u}) {
    // Two generators with one seed give the same draws, so `peer` can replay what create() did
    // with `random`.
    GameRandom random(seed), peer(seed);
    const GameJigsawLogic game =
        GameJigsawLogic::create(JigsawVariant::medium, QStringLiteral("kocka.png"), random);
    QList<int> tray;
    for (int i = 0; i < 16; ++i) tray << i;
    // The tray must take the first draws. If create() drew the puzzle's seed before shuffling,
    // this replay would give another order.
    peer.shuffle(tray);
    EXPECT_EQ(game.trayOrder(), tray) << seed;
    EXPECT_GE(game.seed(), 0);
    // seedLimit itself is excluded; the largest seed is one below it.
    EXPECT_LT(game.seed(), GameJigsawLogic::seedLimit);
    EXPECT_EQ(game.placed(), QList<bool>(16, false));
    EXPECT_EQ(game.wrongDrops(), 0);
    EXPECT_EQ(game.imageFile(), QStringLiteral("kocka.png"));
  }
}

TEST(JigsawLogic, EdgesAreTheRawBitsOfAMersenneTwisterSeededWithTheSeed) {
  // The smallest seed, one in the middle and the largest allowed.
  for (qint64 seed : {qint64(0), qint64(12345), GameJigsawLogic::seedLimit - 1}) {
    const GameJigsawLogic game = jigsawGame("hard", seed, falses(25), upTo(25));
    // The standard fixes the output of std::mt19937 but not that of its distributions, which is
    // why the shapes are tied to raw bits.
    std::mt19937 engine(static_cast<std::uint32_t>(seed));
    // Draw order matters: first the horizontal edges row by row (5 rows of 4), then the vertical
    // ones (4 rows of 5), one output each, 40 in all. The top bit alone picks 1 or -1, so an extra
    // draw or swapped loops would change the shapes that follow.
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(game.horizontalEdges()[r][c], (engine() & 0x80000000u) ? 1 : -1) << r << c;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 5; ++c)
        ASSERT_EQ(game.verticalEdges()[r][c], (engine() & 0x80000000u) ? 1 : -1) << r << c;
  }
  // A pinned seed: its shapes must not change between builds, or saved games would change shape.
  const GameJigsawLogic pinned = jigsawGame("easy", 5489, falses(9), upTo(9));
  // The first output for this seed is 3499211612, which has its top bit set and gives 1; the
  // second, 581869302, is below 2147483648 and gives -1.
  EXPECT_EQ(pinned.horizontalEdges(), (QList<QList<int>>{{1, -1}, {1, 1}, {-1, 1}}));
  EXPECT_EQ(pinned.verticalEdges(), (QList<QList<int>>{{1, -1, 1}, {-1, -1, 1}}));
}

TEST(JigsawLogic, ThreeByThreeHasTwelveInnerEdgesAndStraightBordersOutside) {
  const GameJigsawLogic game = jigsawGame("easy", 4242, falses(9), upTo(9));
  int inner = 0;
  // Horizontal edges lie between neighbours in a row, 3 rows of 2; vertical edges lie between
  // rows, 2 rows of 3; together 12.
  for (const auto& row : game.horizontalEdges()) inner += int(row.size());
  for (const auto& row : game.verticalEdges()) inner += int(row.size());
  EXPECT_EQ(inner, 12);
  EXPECT_EQ(game.horizontalEdges().size(), 3);
  EXPECT_EQ(game.verticalEdges().size(), 2);
  // By piece index, row by row: corners have two border sides, the middles of the borders one, and
  // the centre piece none.
  const int straightSides[9] = {2, 1, 2, 1, 0, 1, 2, 1, 2};
  for (int piece = 0; piece < 9; ++piece) {
    const int r = piece / 3, c = piece % 3;
    // The side getters answer 0 on the board's border, where no inner edge is stored.
    const int sides[4] = {game.topEdge(r, c), game.rightEdge(r, c), game.bottomEdge(r, c),
                          game.leftEdge(r, c)};
    EXPECT_EQ(std::count(sides, sides + 4, 0), straightSides[piece]) << piece;
    for (int side : sides) EXPECT_TRUE(side == 0 || side == 1 || side == -1);
  }
  // Neighbours see opposite values.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(game.rightEdge(r, c), -game.leftEdge(r, c + 1));
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(game.bottomEdge(r, c), -game.topEdge(r + 1, c));
}

// The segments of one side of a piece's outline (sides in order top, right, bottom, left), with the
// point each starts from, moved by `offset` into board coordinates.
struct Side {
  // Kept apart because a segment knows only where it ends.
  QPointF from;
  QList<JigsawSegment> segments;
};

// Cuts one side out of the whole outline by counting segments: a straight side has 1, a shaped one
// 5. For the top left piece the top is straight, so its right side starts at index 1, at the end
// of segment 0. Row comes before column here, while buildPiecePath takes column first.
Side sideOf(const GameJigsawLogic& game, int row, int column, int which, double tab, double cell) {
  const JigsawPiecePath path = game.buildPiecePath(column, row, tab, cell);
  const int edges[4] = {game.topEdge(row, column), game.rightEdge(row, column),
                        game.bottomEdge(row, column), game.leftEdge(row, column)};
  qsizetype at = 0;
  QPointF from = path.start;
  for (int i = 0; i < which; ++i) {
    const qsizetype count = edges[i] == 0 ? 1 : 5;
    // Must be read before `at` moves on: the last segment of the skipped side ends where the next
    // side starts.
    from = path.segments[at + count - 1].end;
    at += count;
  }
  const qsizetype count = edges[which] == 0 ? 1 : 5;
  // Each outline starts at its own (0, 0), so two neighbours can be compared only after both are
  // moved to their places on the board.
  const QPointF offset(column * cell, row * cell);
  Side side{from + offset, path.segments.mid(at, count)};
  for (JigsawSegment& s : side.segments) {
    s.control1 += offset;
    s.control2 += offset;
    s.end += offset;
  }
  return side;
}

// The side walked the other way: the same points, each cubic's controls swapped.
Side reversed(const Side& side) {
  // Walking back starts where the side ended.
  Side back{side.segments.last().end, {}};
  for (qsizetype i = side.segments.size() - 1; i >= 0; --i) {
    // A segment walked backwards ends where it used to start: at the end of the one before it, or
    // at the side's own start for the first.
    const QPointF to = i == 0 ? side.from : side.segments[i - 1].end;
    const JigsawSegment& s = side.segments[i];
    // The control next to the old end is now next to the new start, hence the swap. Straight
    // segments get empty controls, which expectSameSide does not compare.
    back.segments << (s.cubic ? JigsawSegment{true, s.control2, s.control1, to}
                              : JigsawSegment{false, {}, {}, to});
  }
  return back;
}

void expectSameSide(const Side& a, const Side& b) {
  // The loop indexes both lists by the length of `a`, so unequal lengths must stop the helper
  // here.
  ASSERT_EQ(a.segments.size(), b.segments.size());
  // The two sides are computed from different corners and in opposite directions, so rounding may
  // differ slightly; exact equality would be too strict.
  EXPECT_LT(QLineF(a.from, b.from).length(), 1e-9);
  for (qsizetype i = 0; i < a.segments.size(); ++i) {
    EXPECT_EQ(a.segments[i].cubic, b.segments[i].cubic);
    EXPECT_LT(QLineF(a.segments[i].end, b.segments[i].end).length(), 1e-9) << i;
    if (a.segments[i].cubic) {
      EXPECT_LT(QLineF(a.segments[i].control1, b.segments[i].control1).length(), 1e-9) << i;
      EXPECT_LT(QLineF(a.segments[i].control2, b.segments[i].control2).length(), 1e-9) << i;
    }
  }
}

TEST(JigsawLogic, ASharedSideIsOneCurveForBothPieces) {
  const double cell = 80, tab = 20;
  const GameJigsawLogic game = jigsawGame("medium", 31337, falses(16), upTo(16));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      const JigsawPiecePath path = game.buildPiecePath(c, r, tab, cell);
      EXPECT_EQ(path.start, QPointF(0, 0));
      EXPECT_LT(QLineF(path.segments.last().end, path.start).length(), 1e-9);  // closed
      if (c < 3) {
        SCOPED_TRACE(testing::Message() << "right of " << r << "," << c);
        // Outlines run clockwise: the right side goes down while the neighbour's left side goes
        // up, so one has to be reversed before comparing.
        expectSameSide(sideOf(game, r, c, 1, tab, cell),
                       reversed(sideOf(game, r, c + 1, 3, tab, cell)));
      }
      if (r < 3) {
        SCOPED_TRACE(testing::Message() << "below " << r << "," << c);
        // Likewise the bottom side runs right to left and the top side of the piece below runs
        // left to right.
        expectSameSide(sideOf(game, r, c, 2, tab, cell),
                       reversed(sideOf(game, r + 1, c, 0, tab, cell)));
      }
    }
}

TEST(JigsawLogic, AKnobsTopLiesOnePointFourOneTwoFiveTabsOffItsSide) {
  // With a tab of 16 the peak should lie 1.4125 * 16 = 22.6 from the side: y = -22.6 for a knob
  // and +22.6 for a socket.
  const double tab = 16, length = 64;
  // Along the top side, left to right: a knob rises above it (y < 0), a socket dips into the piece.
  for (int edge : {1, -1}) {
    const QList<JigsawSegment> side =
        GameJigsawLogic::sidePath(QPointF(0, 0), QPointF(length, 0), edge, tab);
    ASSERT_EQ(side.size(), 5);
    // The shaped side begins with a straight stretch over 36 % of its length, here up to x =
    // 23.04.
    EXPECT_EQ(side[0].end, QPointF(0.36 * length, 0));
    EXPECT_EQ(side[4].end, QPointF(length, 0));
    // Keeps its sign, so a bulge on the wrong side of the line fails the test as well.
    double furthest = 0;
    QPointF from(0, 0);
    for (const JigsawSegment& s : side) {
      if (s.cubic)
        for (int i = 0; i <= 1000; ++i) {
          // Control points need not lie on the curve, so the peak is looked for by sampling the
          // curve itself.
          const double y = cubicAt(from, s, i / 1000.0).y();
          if (std::abs(y) > std::abs(furthest)) furthest = y;
        }
      // Moves on after straight segments too, since the next cubic starts at their end.
      from = s.end;
    }
    EXPECT_NEAR(furthest, -edge * 1.4125 * tab, 1e-6) << edge;
  }
  // Edge 0 is the board's border: a single straight segment, with the tab size ignored.
  EXPECT_EQ(GameJigsawLogic::sidePath(QPointF(0, 0), QPointF(64, 0), 0, 16),
            (QList<JigsawSegment>{{false, {}, {}, QPointF(64, 0)}}));
}

TEST(JigsawLogic, ADropWithinHalfACellPlacesBeyondItLiesLooseAndCounts) {
  // Piece 4 of an easy board lives at row 1, column 1: home centre (1.5, 1.5) in cells.
  GameJigsawLogic game = jigsawGame("easy", 1, falses(9), QStringLiteral("4,0,1,2,3,5,6,7,8"));
  // A copy to compare with, since a refused drop must leave tray, loose pieces and wrong-drop
  // count as they were.
  const GameJigsawLogic start = game;

  // Off the board, an index off the board: no drop.
  for (QPointF off : {QPointF(-0.01, 1.5), QPointF(1.5, 3.01)})
    EXPECT_EQ(game.drop(4, off), JigsawDropResult::refused);
  // Valid indexes are 0 to 8. The point is piece 4's home, so only the index can be the reason for
  // refusing.
  EXPECT_EQ(game.drop(9, QPointF(1.5, 1.5)), JigsawDropResult::refused);
  EXPECT_EQ(game.drop(-1, QPointF(1.5, 1.5)), JigsawDropResult::refused);
  EXPECT_EQ(game, start);

  // Just beyond half a cell: a wrong drop, the piece out of the tray and centred on the point.
  EXPECT_EQ(game.drop(4, QPointF(2.0001, 1.5)), JigsawDropResult::missed);
  EXPECT_EQ(game.wrongDrops(), 1);
  EXPECT_FALSE(game.trayOrder().contains(4));
  EXPECT_FALSE(game.placed()[4]);
  ASSERT_TRUE(game.loosePieces().contains(4));
  // A loose piece is kept by its top left corner, 0.75 cells left of and above the drop point, as
  // for a box 1.5 cells wide: y is 1.5 - 0.75 = 0.75.
  EXPECT_EQ(game.loosePieces()[4], QPointF(2.0001 - 0.75, 0.75));
  // Dragged again and missed again: it moves and counts once more.
  EXPECT_EQ(game.drop(4, QPointF(0.2, 2.9)), JigsawDropResult::missed);
  EXPECT_EQ(game.wrongDrops(), 2);
  // The new place replaces the old one. The corner may be off the board (0.2 - 0.75 = -0.55), as
  // only the drop point has to be on it.
  EXPECT_EQ(game.loosePieces()[4], QPointF(0.2 - 0.75, 2.9 - 0.75));
  // Exactly half a cell away: placed, no longer loose.
  EXPECT_EQ(game.drop(4, QPointF(1.5, 1.0)), JigsawDropResult::placed);
  EXPECT_TRUE(game.placed()[4]);
  EXPECT_TRUE(game.loosePieces().isEmpty());
  // Placing a piece does not take back its earlier wrong drops.
  EXPECT_EQ(game.wrongDrops(), 2);
  EXPECT_EQ(game.placedCount(), 1);
  // A placed piece cannot be dropped again.
  const GameJigsawLogic afterPlace = game;
  EXPECT_EQ(game.drop(4, QPointF(0.5, 0.5)), JigsawDropResult::refused);
  EXPECT_EQ(game, afterPlace);

  // placeCorrect: a placed piece changes nothing; one out of the tray is only marked placed.
  EXPECT_FALSE(game.placeCorrect(4));
  EXPECT_EQ(game, afterPlace);
  // Piece 0 lives at (0.5, 0.5), so this drop takes it out of the tray and leaves it loose, ready
  // for placeCorrect to clear.
  EXPECT_EQ(game.drop(0, QPointF(2.5, 2.5)), JigsawDropResult::missed);
  EXPECT_TRUE(game.placeCorrect(0));
  EXPECT_TRUE(game.placed()[0]);
  EXPECT_TRUE(game.loosePieces().isEmpty());
  // Only 4 and 0 are gone, each since its first miss; the others keep their order.
  EXPECT_EQ(game.trayOrder(), (QList<int>{1, 2, 3, 5, 6, 7, 8}));

  // The last piece ends the game; then nothing drops.
  for (int piece : {1, 2, 3, 5, 6, 7, 8})
    EXPECT_EQ(game.drop(piece, QPointF(piece % 3 + 0.5, piece / 3 + 0.5)),
              JigsawDropResult::placed);
  EXPECT_TRUE(game.isGameOver());
  EXPECT_TRUE(game.trayOrder().isEmpty());
}

TEST(JigsawLogic, TheScoreNeverGoesBelowZero) {
  struct Case {
    const char* variant;
    int pieces, wrongDrops;
    qint64 seconds, score;
  };
  // 100 per piece, less 2 per second and 20 per wrong drop, held at 0 or more. Medium with 5 wrong
  // drops after 100 seconds: 1600 - 200 - 100 = 1300. Easy runs out at 450 seconds (900 - 900),
  // while 449 still leaves 2.
  const Case cases[] = {{"hard", 25, 0, 100, 2300},   {"easy", 9, 0, 0, 900},
                        {"easy", 9, 0, 450, 0},       {"easy", 9, 0, 449, 2},
                        {"medium", 16, 5, 100, 1300}, {"medium", 16, 100, 0, 0}};
  // None of these games has a piece placed, so computeScore does not wait for the end of the game.
  for (const Case& c : cases)
    EXPECT_EQ(jigsawGame(c.variant, 3, falses(c.pieces), upTo(c.pieces), c.wrongDrops)
                  .computeScore(c.seconds),
              c.score)
        << c.variant << " " << c.wrongDrops << " " << c.seconds;
}

TEST(JigsawLogic, TheSavedStateReadsBackByteForByte) {
  // The seven tray pieces and the two placed ones (0 and 4) make up all nine, so reading adds
  // nothing to the tray and the text can come back unchanged. The quotes in the file name test
  // escaping, and the seed is the largest allowed.
  const QString golden = QStringLiteral(
      R"({"variant":"easy","imageFile":"značka \"stop\".png","seed":2147483647,"placed":[true,false,false,false,true,false,false,false,false],"trayOrder":[8,2,6,1,3,5,7],"wrongDrops":4})");
  const GameJigsawLogic game = GameJigsawLogic::fromJson(golden);
  EXPECT_EQ(game.variant(), JigsawVariant::easy);
  EXPECT_EQ(game.imageFile(), QStringLiteral("značka \"stop\".png"));
  EXPECT_EQ(game.seed(), 2147483647);
  EXPECT_EQ(game.placedCount(), 2);
  EXPECT_EQ(game.trayOrder(), (QList<int>{8, 2, 6, 1, 3, 5, 7}));
  EXPECT_EQ(game.wrongDrops(), 4);
  EXPECT_EQ(game.toJson(), golden);
  const GameJigsawLogic again = GameJigsawLogic::fromJson(game.toJson());
  EXPECT_EQ(again, game);
  // The outlines are not saved; they must come out the same from the seed alone.
  EXPECT_EQ(again.buildPiecePath(1, 1, 10, 40), game.buildPiecePath(1, 1, 10, 40));

  GameRandom random(5);
  const GameJigsawLogic fresh =
      GameJigsawLogic::create(JigsawVariant::hard, QStringLiteral("b.png"), random);
  EXPECT_EQ(GameJigsawLogic::fromJson(fresh.toJson()), fresh);

  // An unknown variant is an easy game.
  EXPECT_EQ(jigsawGame("giant", 1, falses(9), upTo(9)).variant(), JigsawVariant::easy);
}

TEST(JigsawLogic, PiecesLooseAtASaveGoBackToTheTrayEndSoTheGameCanEnd) {
  GameJigsawLogic game = jigsawGame("easy", 9, falses(9), QStringLiteral("3,7,0,5,1,8,2,6,4"));
  // Pieces 7 and 1 live at (1.5, 2.5) and (1.5, 0.5), far from these points, so both become loose;
  // piece 0 lands on its home centre.
  ASSERT_EQ(game.drop(7, QPointF(0.1, 0.1)), JigsawDropResult::missed);
  ASSERT_EQ(game.drop(1, QPointF(2.9, 2.9)), JigsawDropResult::missed);
  ASSERT_EQ(game.drop(0, QPointF(0.5, 0.5)), JigsawDropResult::placed);
  GameJigsawLogic resumed = GameJigsawLogic::fromJson(game.toJson());
  // The six pieces still in the tray keep their order. The loose ones follow by index, 1 before 7,
  // although 7 was missed first.
  EXPECT_EQ(resumed.trayOrder(), (QList<int>{3, 5, 8, 2, 6, 4, 1, 7}));
  EXPECT_TRUE(resumed.loosePieces().isEmpty());
  // Their positions are lost with the save, but the wrong drops still count.
  EXPECT_EQ(resumed.wrongDrops(), 2);
  // A copy, because every placed piece leaves the game's own tray while the loop runs.
  const QList<int> tray = resumed.trayOrder();
  // The home centre of a piece is column + 0.5, row + 0.5: piece 5 has column 5 % 3 = 2 and row 5
  // / 3 = 1, so (2.5, 1.5).
  for (int piece : tray)
    ASSERT_EQ(resumed.drop(piece, QPointF(piece % 3 + 0.5, piece / 3 + 0.5)),
              JigsawDropResult::placed);
  EXPECT_TRUE(resumed.isGameOver());
}

TEST(JigsawLogic, ADamagedSavedStateIsRefused) {
  // A valid ending for an easy game that also closes the object, so the texts using it are damaged
  // only in the part written before it.
  const QString tail = QStringLiteral(R"("trayOrder":[0,1,2,3,4,5,6,7,8],"wrongDrops":0})");
  const QString nine = falses(9);
  // Seed 2147483648 is one past the largest allowed, and a hard board needs 25 entries in
  // `placed`, not nine. A tray that merely leaves pieces out is no damage, as loose pieces are
  // saved that way, so the short trays here fail for their repeated, placed, fractional or
  // off-board indexes, and the empty ones for `wrongDrops`.
  const QString damaged[] = {
      QString(),
      QStringLiteral("[]"),
      QStringLiteral(R"({"variant":1,"imageFile":"a.png","seed":1,"placed":[%1],%2)")
          .arg(nine, tail),
      QStringLiteral(R"({"variant":"easy","imageFile":null,"seed":1,"placed":[%1],%2)")
          .arg(nine, tail),
      QStringLiteral(R"({"variant":"easy","imageFile":"a.png","placed":[%1],%2)").arg(nine, tail),
      QStringLiteral(R"({"variant":"easy","imageFile":"a.png","seed":"1","placed":[%1],%2)")
          .arg(nine, tail),
      QStringLiteral(R"({"variant":"easy","imageFile":"a.png","seed":-1,"placed":[%1],%2)")
          .arg(nine, tail),
      QStringLiteral(R"({"variant":"easy","imageFile":"a.png","seed":2147483648,"placed":[%1],%2)")
          .arg(nine, tail),
      QStringLiteral(R"({"variant":"easy","imageFile":"a.png","seed":1.5,"placed":[%1],%2)")
          .arg(nine, tail),
      // "placed" not n² long, or not booleans.
      QStringLiteral(R"({"variant":"easy","imageFile":"a.png","seed":1,"placed":[%1],%2)")
          .arg(falses(8), tail),
      QStringLiteral(R"({"variant":"easy","imageFile":"a.png","seed":1,"placed":[%1],%2)")
          .arg(falses(10), tail),
      QStringLiteral(R"({"variant":"hard","imageFile":"a.png","seed":1,"placed":[%1],%2)")
          .arg(nine, tail),
      QStringLiteral(
          R"({"variant":"easy","imageFile":"a.png","seed":1,"placed":[0,0,0,0,0,0,0,0,0],%1)")
          .arg(tail),
      QStringLiteral(R"({"variant":"easy","imageFile":"a.png","seed":1,"placed":"none",%1)")
          .arg(tail),
      // Tray indexes off the board, repeated, already placed, not integers.
      QStringLiteral(
          R"({"variant":"easy","imageFile":"a.png","seed":1,"placed":[%1],"trayOrder":[0,9],"wrongDrops":0})")
          .arg(nine),
      QStringLiteral(
          R"({"variant":"easy","imageFile":"a.png","seed":1,"placed":[%1],"trayOrder":[-1],"wrongDrops":0})")
          .arg(nine),
      QStringLiteral(
          R"({"variant":"easy","imageFile":"a.png","seed":1,"placed":[%1],"trayOrder":[2,2],"wrongDrops":0})")
          .arg(nine),
      QStringLiteral(
          R"({"variant":"easy","imageFile":"a.png","seed":1,"placed":[true,%1],"trayOrder":[0],"wrongDrops":0})")
          .arg(falses(8)),
      QStringLiteral(
          R"({"variant":"easy","imageFile":"a.png","seed":1,"placed":[%1],"trayOrder":[0.5],"wrongDrops":0})")
          .arg(nine),
      QStringLiteral(
          R"({"variant":"easy","imageFile":"a.png","seed":1,"placed":[%1],"trayOrder":{},"wrongDrops":0})")
          .arg(nine),
      QStringLiteral(
          R"({"variant":"easy","imageFile":"a.png","seed":1,"placed":[%1],"trayOrder":[],"wrongDrops":-2})")
          .arg(nine),
      QStringLiteral(
          R"({"variant":"easy","imageFile":"a.png","seed":1,"placed":[%1],"trayOrder":[]})")
          .arg(nine),
  };
  for (const QString& text : damaged)
    EXPECT_THROW(GameJigsawLogic::fromJson(text), ArcadeRestoreError) << text.toStdString();
}

TEST(JigsawLogic, AFixedSeedDealsTheClassGeneratorsGameAgain) {
  // Without a generator argument, create() uses the class generator. Fixing the same seed again
  // before the second game starts its draws over; otherwise that game would carry on from where
  // the first one stopped.
  GameRandom::fixSeed(2026);
  const auto first = GameJigsawLogic::create(JigsawVariant::medium, QStringLiteral("a.png"));
  GameRandom::fixSeed(2026);
  const auto second = GameJigsawLogic::create(JigsawVariant::medium, QStringLiteral("a.png"));
  // The fixed seed is shared by the whole process, so it is released before the checks and does
  // not reach later tests.
  GameRandom::fixSeed(std::nullopt);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.toJson(), second.toJson());
}

}  // namespace
