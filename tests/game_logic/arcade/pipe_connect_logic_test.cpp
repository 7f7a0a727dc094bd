// Pipe connect: every generated board can be filled by replaying its own segments, and the
// drawing rules (a dot restarts its pipe, stepping back cuts, entering another pipe erases it,
// another colour's dot and diagonal steps are refused, an empty cell blocks the win).

#include "game_logic/arcade/pipe_connect/pipe_connect_logic.h"

#include <gtest/gtest.h>

#include <QSet>

#include "game_logic/arcade/game_random.h"

namespace {

// Easy 5×5 along the snake: colour 0 row 0, colour 1 row 1 (right to left), colour 2 row 2,
// colour 3 rows 3 and 4 (dots (3,4) and (4,4)).
QList<QList<PipeCell>> pipeSnakeSegments() {
  QList<PipeCell> path;
  // Odd rows run right to left so that the path never jumps: index 4 is (0,4) and index 5 is
  // (1,4), directly below it. Without the turn, the step from row 3 to row 4 inside the last
  // segment would not be between neighbours.
  for (int r = 0; r < 5; ++r)
    for (int i = 0; i < 5; ++i) path << PipeCell{r, r % 2 == 0 ? i : 4 - i};
  return {path.mid(0, 5), path.mid(5, 5), path.mid(10, 5), path.mid(15, 10)};
}

// The first cell must be one that startPath accepts, here a dot of the colour. A failed
// ASSERT_TRUE leaves only this helper, so the calling test goes on and its own checks run on a
// half-drawn pipe.
void pipeDraw(PipeConnectGame& game, int color, const QList<PipeCell>& cells) {
  game.startPath(color, cells.first().row, cells.first().col);
  for (qsizetype i = 1; i < cells.size(); ++i)
    ASSERT_TRUE(game.addToPath(color, cells[i].row, cells[i].col)) << color << " step " << i;
}

}  // namespace

TEST(PipeConnectLogicTest, EveryBoardIsSolvedByReplayingItsSegments) {
  for (const PipeConnectVariant variant :
       {PipeConnectVariant::easy, PipeConnectVariant::medium, PipeConnectVariant::hard}) {
    const PipeConnectVariantInfo& info = pipeConnectVariantInfo(variant);
    const int n = info.size;
    // Indexed by int(variant), so the order has to match the enum. Each value is the score when no
    // move is wasted: easy takes 5 * 5 - 4 = 21 moves, and 500 - 2 * 21 = 458.
    const qint64 best[] = {458, 912, 1852};
    for (std::uint64_t seed = 1; seed <= 1000; ++seed) {
      GameRandom random(seed);
      const QList<QList<PipeCell>> segments =
          PipeConnectGame::generateSegments(n, info.pairs, random);
      ASSERT_EQ(segments.size(), info.pairs);
      QSet<PipeCell> cells;
      for (const QList<PipeCell>& segment : segments) {
        ASSERT_GE(segment.size(), 2) << seed;
        for (qsizetype i = 0; i < segment.size(); ++i) {
          ASSERT_TRUE(segment[i].row >= 0 && segment[i].row < n && segment[i].col >= 0 &&
                      segment[i].col < n);
          cells.insert(segment[i]);
          if (i > 0) {
            ASSERT_EQ(std::abs(segment[i].row - segment[i - 1].row) +
                          std::abs(segment[i].col - segment[i - 1].col),
                      1);
          }
        }
      }
      // The set drops repeats, so this proves that the segments cover the board but not that they
      // never overlap. Overlaps show up in the move count below, which equals n * n - pairs only
      // if the segment lengths add up to n * n.
      ASSERT_EQ(cells.size(), n * n) << seed;

      // A second generator with the same seed makes create draw the same board, so the segments
      // above are the solution of this game.
      GameRandom same(seed);
      PipeConnectGame game = PipeConnectGame::create(variant, same);
      QSet<PipeCell> dots;
      for (int color = 0; color < info.pairs; ++color) {
        EXPECT_EQ(game.endpoints[color][0], segments[color].first());
        EXPECT_EQ(game.endpoints[color][1], segments[color].last());
        dots << game.endpoints[color][0] << game.endpoints[color][1];
      }
      // No two pipes share a dot, and no pipe has both of its dots on one cell.
      ASSERT_EQ(dots.size(), 2 * info.pairs);
      for (int color = 0; color < info.pairs; ++color) pipeDraw(game, color, segments[color]);
      ASSERT_TRUE(game.isSolved()) << seed;
      // The first cell of a pipe costs no move, so a segment of k cells adds k - 1.
      EXPECT_EQ(game.moves, n * n - info.pairs);
      EXPECT_EQ(game.score(), best[int(variant)]);
    }
  }
}

TEST(PipeConnectLogicTest, ADotRestartsItsPipe) {
  PipeConnectGame game =
      PipeConnectGame::fromSegments(PipeConnectVariant::easy, pipeSnakeSegments());
  pipeDraw(game, 0, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}});
  ASSERT_TRUE(game.isPathComplete(0));
  // A second pipe is drawn so that the order check below means something: colour 0 was drawn first
  // and must move behind colour 1.
  pipeDraw(game, 1, {{1, 0}, {1, 1}});
  // The restart is made from the far dot, which shows that either end may begin the pipe and that
  // the old cells go even when the pipe was complete.
  game.startPath(0, 0, 4);
  ASSERT_NE(game.pathOf(0), nullptr);
  EXPECT_EQ(game.pathOf(0)->cells, (QList<PipeCell>{PipeCell{0, 4}}));
  EXPECT_FALSE(game.isPathComplete(0));
  EXPECT_EQ(game.grid[0][2], -1);
  EXPECT_EQ(game.grid[0][0], 0);          // a dot keeps its colour
  EXPECT_EQ(game.paths.last().color, 0);  // a restarted pipe comes last
  // Four steps for colour 0 and one for colour 1. The restart neither costs a move nor gives any
  // back.
  EXPECT_EQ(game.moves, 5);
}

TEST(PipeConnectLogicTest, SteppingBackCutsWithoutMoves) {
  PipeConnectGame game =
      PipeConnectGame::fromSegments(PipeConnectVariant::easy, pipeSnakeSegments());
  pipeDraw(game, 0, {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
  EXPECT_EQ(game.moves, 3);
  // The pipe ends at (0,3), two cells from (0,1). The step is still accepted because the target
  // lies on the pipe's own path, where the neighbour rule for new cells does not apply.
  EXPECT_TRUE(game.addToPath(0, 0, 1));
  EXPECT_EQ(game.pathOf(0)->cells, (QList<PipeCell>{{0, 0}, {0, 1}}));
  EXPECT_EQ(game.grid[0][2], -1);
  EXPECT_EQ(game.grid[0][3], -1);
  EXPECT_EQ(game.moves, 3);
}

TEST(PipeConnectLogicTest, EnteringAnotherPipeErasesItAndKeepsItsDots) {
  PipeConnectGame game =
      PipeConnectGame::fromSegments(PipeConnectVariant::easy, pipeSnakeSegments());
  pipeDraw(game, 1, {{1, 4}, {1, 3}, {1, 2}});
  pipeDraw(game, 0, {{0, 0}, {0, 1}, {0, 2}});
  EXPECT_TRUE(game.addToPath(0, 1, 2));
  EXPECT_EQ(game.pathOf(1), nullptr);
  EXPECT_EQ(game.grid[1][2], 0);
  EXPECT_EQ(game.grid[1][3], -1);
  EXPECT_EQ(game.grid[1][4], 1);
  EXPECT_EQ(game.endpointColorAt(1, 4), 1);
  // 2 + 2 + 1: the moves spent on the erased pipe stay counted.
  EXPECT_EQ(game.moves, 5);
}

TEST(PipeConnectLogicTest, RefusedStepsChangeNothing) {
  struct Case {
    const char* name;
    PipeCell to;
  };
  // Each target breaks one rule only. (1,0) is next to the start but is a dot of colour 1, while
  // (1,1) and (0,2) are empty cells without a dot that are out of reach in one step.
  for (const Case& c : {Case{"another colour's dot", {1, 0}}, Case{"a diagonal", {1, 1}},
                        Case{"two cells away", {0, 2}}}) {
    PipeConnectGame game =
        PipeConnectGame::fromSegments(PipeConnectVariant::easy, pipeSnakeSegments());
    game.startPath(0, 0, 0);
    const PipeConnectGame before = game;
    EXPECT_FALSE(game.addToPath(0, c.to.row, c.to.col)) << c.name;
    EXPECT_EQ(game.grid, before.grid) << c.name;
    EXPECT_EQ(game.pathOf(0)->cells, before.pathOf(0)->cells) << c.name;
    EXPECT_EQ(game.moves, 0) << c.name;
  }
}

TEST(PipeConnectLogicTest, AnEmptyCellBlocksTheWin) {
  PipeConnectGame game =
      PipeConnectGame::fromSegments(PipeConnectVariant::easy, pipeSnakeSegments());
  const QList<QList<PipeCell>> segments = pipeSnakeSegments();
  for (int color = 0; color < 3; ++color) pipeDraw(game, color, segments[color]);
  // The dots of colour 3 are neighbours, so two cells complete the pipe and leave the other 8
  // cells of rows 3 and 4 empty.
  pipeDraw(game, 3, {{3, 4}, {4, 4}});
  EXPECT_TRUE(game.isPathComplete(3));
  EXPECT_FALSE(game.isSolved());
  // Past its own dot a pipe is no longer complete.
  EXPECT_TRUE(game.addToPath(3, 4, 3));
  EXPECT_FALSE(game.isPathComplete(3));
  // Drawing starts at the dot (3,4) again, which drops the overlong pipe before the full ten cells
  // are laid.
  pipeDraw(game, 3, segments[3]);
  EXPECT_TRUE(game.isSolved());
}

TEST(PipeConnectLogicTest, ScoreFallsTwoPerMoveToZero) {
  PipeConnectGame game =
      PipeConnectGame::fromSegments(PipeConnectVariant::easy, pipeSnakeSegments());
  for (const auto& [moves, score] :
       QList<std::pair<int, qint64>>{{0, 500}, {21, 458}, {249, 2}, {250, 0}, {400, 0}}) {
    // Setting the field directly is enough because the score is worked out from the moves. At 400
    // moves 500 - 800 would be negative, and the result stays at 0.
    game.moves = moves;
    EXPECT_EQ(game.score(), score) << moves;
  }
  EXPECT_EQ(pipeConnectVariantFromId(QStringLiteral("hard")), PipeConnectVariant::hard);
  EXPECT_EQ(pipeConnectVariantFromId(QStringLiteral("x")), PipeConnectVariant::easy);
}
