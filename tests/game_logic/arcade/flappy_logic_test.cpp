// Flappy's world: the order of a step (velocity, position, edges, pipes moving, scoring, removal,
// spawning, collision), the fall speed limit, the edges and touching boxes, where pipes appear and
// their gaps, and the saved state read back exactly or refused. Also the frame steps every game
// that moves on its own takes from the ticker.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "game_logic/arcade/arcade_restore_error.h"
#include "game_logic/arcade/flappy/flappy_logic.h"
#include "game_logic/arcade/frame_ticker.h"
#include "game_logic/arcade/game_random.h"

namespace {

// A game in flight with no pipes (a step adds one at 1.14, far from the bird).
FlappyGame flying(double y, double velocity = 0) {
  FlappyGame game;
  game.waitingForStart = false;
  game.birdY = y;
  game.birdVelocity = velocity;
  return game;
}

FlappyPipe pipeAt(double x, double gapTop, double gapBottom, bool passed = false) {
  return FlappyPipe{x, gapTop, gapBottom, passed};
}

class FlappyLogicTest : public ::testing::Test {
 protected:
  void SetUp() override { GameRandom::fixSeed(11); }
  void TearDown() override { GameRandom::fixSeed(std::nullopt); }
};

TEST_F(FlappyLogicTest, ANewGameWaitsForItsFirstFlapAndAFlapSetsTheVelocity) {
  FlappyGame game = FlappyGame::create(flappyVariant(QStringLiteral("easy")));
  EXPECT_EQ(game.gapHeight, 0.38);
  EXPECT_EQ(game.pipeSpeed, 0.22);
  ASSERT_EQ(game.pipes.size(), 1);
  EXPECT_EQ(game.pipes[0].x, 0.85);
  const FlappyGame before = game;
  game.update(0.05);
  EXPECT_EQ(game, before);

  game.flap();
  EXPECT_FALSE(game.waitingForStart);
  EXPECT_EQ(game.birdVelocity, -0.65);
  game.birdVelocity = 1.2;  // falling fast: a flap sets, it does not add
  game.flap();
  EXPECT_EQ(game.birdVelocity, -0.65);

  game.isGameOver = true;
  game.birdVelocity = 0.4;
  game.flap();
  EXPECT_EQ(game.birdVelocity, 0.4);
  // An unknown variant plays as "normal".
  EXPECT_EQ(flappyVariant(QStringLiteral("x")).gapHeight, 0.3);
}

TEST_F(FlappyLogicTest, OneStepRunsInItsOrder) {
  struct Case {
    const char* name;
    std::function<FlappyGame()> before;
    double dt;
    std::function<void(const FlappyGame&)> check;
  };
  const std::vector<Case> cases = {
      {"the velocity grows before the bird moves", [] { return flying(0.5); }, 0.1,
       [](const FlappyGame& g) {
         EXPECT_DOUBLE_EQ(g.birdVelocity, 0.18);
         EXPECT_DOUBLE_EQ(g.birdY, 0.518);
       }},
      {"an edge crash ends the step before the pipes move or score",
       [] {
         FlappyGame g = flying(0.97, 1.0);
         g.pipes = {pipeAt(0.079, 0.2, 0.5)};  // would pass the bird this step
         return g;
       },
       0.01,
       [](const FlappyGame& g) {
         EXPECT_TRUE(g.isGameOver);
         EXPECT_EQ(g.pipes[0].x, 0.079);
         EXPECT_EQ(g.score, 0);
       }},
      {"a pipe leaving the screen is scored before it is removed, then a new one comes",
       [] {
         FlappyGame g = flying(0.5);
         g.pipes = {pipeAt(-0.12, 0.2, 0.8)};
         return g;
       },
       0.1,
       [](const FlappyGame& g) {
         EXPECT_EQ(g.score, 1);
         ASSERT_EQ(g.pipes.size(), 1);
         EXPECT_EQ(g.pipes[0].x, 1.14);
         EXPECT_FALSE(g.isGameOver);
       }},
      {"a pipe scored in the step of a collision keeps its point",
       [] {
         // After the step its right edge (0.2) is left of the bird's centre while the bird's
         // rear half still reaches into the top pipe.
         FlappyGame g = flying(0.5);
         g.pipes = {pipeAt(0.09, 0.5, 0.8)};
         return g;
       },
       0.1,
       [](const FlappyGame& g) {
         EXPECT_TRUE(g.isGameOver);
         EXPECT_EQ(g.score, 1);
         EXPECT_TRUE(g.pipes[0].passed);
       }},
      {"a pipe already passed is not scored again",
       [] {
         FlappyGame g = flying(0.5);
         g.pipes = {pipeAt(0.0, 0.2, 0.8, true), pipeAt(0.6, 0.2, 0.8)};
         return g;
       },
       0.01,
       [](const FlappyGame& g) {
         EXPECT_EQ(g.score, 0);
         EXPECT_EQ(g.pipes.size(), 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlappyGame game = c.before();
    game.update(c.dt);
    c.check(game);
  }
}

TEST_F(FlappyLogicTest, FromRestTheFallSpeedReachesItsLimitAfter083SecondsAndStays) {
  FlappyGame game = flying(0.05);
  for (int i = 0; i < 83; ++i) game.update(0.01);
  EXPECT_LT(game.birdVelocity, 1.5);
  EXPECT_NEAR(game.birdVelocity, 1.494, 1e-9);
  game.update(0.01);
  EXPECT_EQ(game.birdVelocity, 1.5);
  for (int i = 0; i < 10; ++i) game.update(0.01);
  EXPECT_EQ(game.birdVelocity, 1.5);
  EXPECT_FALSE(game.isGameOver);
  // There is no limit upwards.
  FlappyGame rising = flying(0.5, -3);
  rising.update(0.01);
  EXPECT_DOUBLE_EQ(rising.birdVelocity, -2.982);
}

TEST_F(FlappyLogicTest, TheBirdCrashesWithinHalfItsHeightOfAnEdgeAndTouchingAPipeIsNoCrash) {
  struct Case {
    double y;
    bool crashes;
  };
  // A step of 0 moves nothing, so each case tests exactly the position given.
  const Case edges[] = {{0.0275, true}, {0.028, false}, {0.9725, true},
                        {0.972, false}, {0.96, false},  {0.5, false}};
  for (const Case& c : edges) {
    FlappyGame game = flying(c.y);
    game.update(0);
    EXPECT_EQ(game.isGameOver, c.crashes) << c.y;
  }

  const double y = 0.5;
  const double top = y - FlappyGame::kEdgeMargin;
  const double bottom = y + FlappyGame::kEdgeMargin;
  const double birdRight = FlappyGame::kBirdX + FlappyGame::kBirdWidth / 2;
  struct PipeCase {
    const char* name;
    FlappyPipe pipe;
    bool crashes;
  };
  const PipeCase pipes[] = {
      {"the gap exactly as high as the bird", pipeAt(0.15, top, bottom), false},
      {"the top pipe a hair lower", pipeAt(0.15, top + 1e-9, bottom + 0.1), true},
      {"the bottom pipe a hair higher", pipeAt(0.15, top - 0.1, bottom - 1e-9), true},
      {"the pipe's left edge on the bird's right", pipeAt(birdRight, 0.6, 0.9), false},
      {"the pipe a hair further left", pipeAt(birdRight - 1e-9, 0.6, 0.9), true},
  };
  for (const PipeCase& c : pipes) {
    FlappyGame game = flying(y);
    game.pipes = {c.pipe};
    game.update(0);
    EXPECT_EQ(game.isGameOver, c.crashes) << c.name;
  }
}

TEST_F(FlappyLogicTest, TheNextPipeComesAt114OnlyOnceTheLastIsLeftOf045) {
  FlappyGame game = FlappyGame::create(flappyVariant(QStringLiteral("normal")));
  game.flap();
  int steps = 0;
  while (game.pipes.size() == 1 && steps < 1000) {
    const double lastX = game.pipes.last().x;
    game.update(0.01);
    game.birdY = 0.45;  // held in the air: this is about the pipes
    game.birdVelocity = 0;
    ++steps;
    if (game.pipes.size() == 2) {
      EXPECT_GE(lastX, 0.45);
      EXPECT_LT(game.pipes[0].x, 0.45);
    }
  }
  ASSERT_EQ(game.pipes.size(), 2);
  EXPECT_EQ(game.pipes[1].x, 1.14);
  // 0.4 of the way at 0.3 a second, in steps of 0.01 s.
  EXPECT_EQ(steps, 134);
  EXPECT_NEAR(game.pipes[1].x - game.pipes[0].x, 0.69, 0.01);
}

TEST_F(FlappyLogicTest, GapsStayWithinTheirLimits) {
  double lowest = 1;
  double highest = 0;
  for (int i = 0; i < 5000; ++i) {
    const FlappyPipe pipe = FlappyGame::spawnPipe(1.14, 0.38);
    ASSERT_GE(pipe.gapTop, 0.1);
    ASSERT_LE(pipe.gapTop, 0.52);
    ASSERT_DOUBLE_EQ(pipe.gapBottom - pipe.gapTop, 0.38);
    ASSERT_FALSE(pipe.passed);
    lowest = std::min(lowest, pipe.gapTop);
    highest = std::max(highest, pipe.gapTop);
  }
  // The low centres are held at the limit, the high ones spread up to 0.7 − 0.19.
  EXPECT_EQ(lowest, 0.1);
  EXPECT_GT(highest, 0.5);
  // Narrow gaps reach their lower limit of 0.9 − gap.
  double deepest = 0;
  for (int i = 0; i < 5000; ++i) deepest = std::max(deepest, FlappyGame::spawnPipe(1, 0.6).gapTop);
  EXPECT_DOUBLE_EQ(deepest, 0.3);
}

TEST_F(FlappyLogicTest, TheStateTextReadsBackAndDamagedOnesAreRefused) {
  FlappyGame game;
  game.gapHeight = 0.3;
  game.pipeSpeed = 0.3;
  game.birdY = 0.45;
  game.birdVelocity = -0.65;
  game.waitingForStart = false;
  game.pipes = {pipeAt(0.125, 0.2, 0.5, true), pipeAt(0.81, 0.1, 0.4)};
  game.score = 3;
  const QString golden = QStringLiteral(
      "{\"gapHeight\":0.3,\"pipeSpeed\":0.3,\"birdY\":0.45,\"birdVelocity\":-0.65,"
      "\"waitingForStart\":false,\"pipes\":[{\"x\":0.125,\"gapTop\":0.2,\"gapBottom\":0.5,"
      "\"passed\":true},{\"x\":0.81,\"gapTop\":0.1,\"gapBottom\":0.4,\"passed\":false}],"
      "\"score\":3,\"isGameOver\":false}");
  EXPECT_EQ(game.toJson(), golden);
  EXPECT_EQ(QJsonDocument::fromJson(golden.toUtf8()).object().size(), 8);
  EXPECT_EQ(FlappyGame::fromJson(golden), game);

  // A played game, with reals of every length, comes back exactly.
  FlappyGame played = FlappyGame::create(flappyVariant(QStringLiteral("hard")));
  played.flap();
  for (int i = 0; i < 40; ++i) played.update(0.0167);
  EXPECT_EQ(FlappyGame::fromJson(played.toJson()), played);

  // Integers stand for reals.
  const FlappyGame whole = FlappyGame::fromJson(QStringLiteral(
      "{\"gapHeight\":0.3,\"pipeSpeed\":1,\"birdY\":0,\"birdVelocity\":0,\"waitingForStart\":true,"
      "\"pipes\":[{\"x\":1,\"gapTop\":0,\"gapBottom\":1,\"passed\":false}],\"score\":0,"
      "\"isGameOver\":false}"));
  EXPECT_EQ(whole.birdY, 0.0);
  EXPECT_EQ(whole.pipes[0].x, 1.0);

  const QString damaged[] = {
      QStringLiteral("not json"),
      QString(golden).replace(QStringLiteral("\"score\":3"), QStringLiteral("\"score\":-1")),
      QString(golden).replace(QStringLiteral("\"score\":3"), QStringLiteral("\"score\":2.5")),
      QString(golden).replace(QStringLiteral("\"gapHeight\":0.3"),
                              QStringLiteral("\"gapHeight\":0.9")),
      QString(golden).replace(QStringLiteral("\"gapHeight\":0.3"),
                              QStringLiteral("\"gapHeight\":0")),
      QString(golden).replace(QStringLiteral("\"birdY\":0.45"),
                              QStringLiteral("\"birdY\":\"0.45\"")),
      QString(golden).replace(QStringLiteral("\"waitingForStart\":false,"), QString()),
      QString(golden).replace(QStringLiteral("\"passed\":true"), QStringLiteral("\"passed\":1")),
      QString(golden).replace(QStringLiteral("\"gapBottom\":0.5"),
                              QStringLiteral("\"gapBottom\":0.1")),
      QString(golden).replace(QStringLiteral("\"pipes\":["), QStringLiteral("\"pipes\":[7,")),
      QString(golden).replace(QStringLiteral("\"birdY\":0.45"), QStringLiteral("\"birdY\":1e400")),
  };
  for (const QString& text : damaged)
    EXPECT_THROW(FlappyGame::fromJson(text), ArcadeRestoreError) << text.toStdString();
}

TEST(FrameSteps, TheFirstFrameSetsTheReferenceAndStepsAreClamped) {
  FrameSteps steps;
  EXPECT_EQ(steps.next(5'000'000), std::nullopt);
  EXPECT_DOUBLE_EQ(*steps.next(5'016'000), 0.016);
  EXPECT_EQ(*steps.next(9'000'000), 0.05);  // a stall of 4 s
  EXPECT_EQ(*steps.next(8'000'000), 0.0);   // a clock that went back
  EXPECT_DOUBLE_EQ(*steps.next(8'020'000), 0.02);
  steps.reset();
  EXPECT_EQ(steps.next(8'040'000), std::nullopt);
  // A frame at 0 is a frame like any other.
  FrameSteps fromZero;
  EXPECT_EQ(fromZero.next(0), std::nullopt);
  EXPECT_DOUBLE_EQ(*fromZero.next(10'000), 0.01);

  ManualFrameTicker ticker;
  QList<qint64> frames;
  QObject::connect(&ticker, &FrameTicker::frame, [&](qint64 t) { frames << t; });
  ticker.advance(1000);  // stopped: no frame
  ticker.start();
  ticker.advance(16'000);
  ticker.advance(17'000);
  ticker.stop();
  ticker.advance(1);
  ticker.start();
  ticker.advance(5);
  EXPECT_EQ(frames, (QList<qint64>{16'000, 33'000, 5}));
}

}  // namespace
