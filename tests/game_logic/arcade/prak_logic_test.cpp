// The slingshot's rules: the three levels as built, the pull and its launch, the aiming preview,
// the world frozen between shots, the ends of a flight and of a shot, the knock-down limits
// measured from the spawn, the two endings with their scores, the camera, the saved state with its
// refusals, and one script played twice giving the same world to the bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>

#include "game_logic/arcade/arcade_restore_error.h"
#include "game_logic/arcade/prak/prak_logic.h"

namespace {

// A display frame: the levels, built a little into the ground and into each other, settle at this
// rate without a block falling in levels 0 and 1.
constexpr double kPrakFrame = 1.0 / 60;

// Fires the ball straight up and drops it below the ground, so that the next step ends the flight
// with nothing hit.
void fireAway(GamePrakLogic& game) {
  game.startDrag();
  game.updateDrag(0, -1.4);
  game.launch();
  ASSERT_EQ(game.phase(), PrakPhase::launched);
  game.ballBody().setTransform(QPointF(1.5, -2), 0);
  game.ballBody().setLinearVelocity(QPointF(0, 0));
}

// Runs a fired shot until a millionth of a second before its settling ends.
void settleAlmost(GamePrakLogic& game) {
  while (game.phase() == PrakPhase::launched) game.update(kPrakFrame);
  ASSERT_EQ(game.phase(), PrakPhase::settling);
  while (game.settleTime() < GamePrakLogic::kSettleSeconds - kPrakFrame) game.update(kPrakFrame);
  game.update(GamePrakLogic::kSettleSeconds - 1e-6 - game.settleTime());
  ASSERT_EQ(game.phase(), PrakPhase::settling);
}

// The last, vanishing step of the settling: what was placed before it is judged where it is.
void finishShot(GamePrakLogic& game) {
  game.update(GamePrakLogic::kSettleSeconds - game.settleTime());
}

// Puts a block at rest at `offset` from where it was built, turned by `angle`.
void place(GamePrakLogic& game, int index, QPointF offset, double angle) {
  const PrakBlock block = GamePrakLogic::buildBlocks(game.levelIndex())[index];
  PhysicsBody body = game.blockBody(index);
  body.setTransform(QPointF(block.x, block.y) + offset, angle);
  body.setLinearVelocity(QPointF(0, 0));
  body.setAngularVelocity(0);
}

// One shot that knocks down the given blocks (and whatever the world knocks down itself).
void shot(GamePrakLogic& game, const QList<int>& knocked) {
  fireAway(game);
  settleAlmost(game);
  // Far away in the air, each in a place of its own.
  for (int i = 0; i < knocked.size(); ++i) place(game, knocked[i], QPointF(30 + 2 * i, 30), 0);
  finishShot(game);
}

QList<int> standingIndices(const GamePrakLogic& game) {
  QList<int> indices;
  const QList<PrakBlockState> states = game.blockStates();
  for (int i = 0; i < states.size(); ++i)
    if (states[i].standing) indices << i;
  return indices;
}

TEST(PrakLogicTest, TheLevelsAreBuiltAsListedOverlapsAndAll) {
  const struct {
    int level;
    int blocks;
    int balls;
    int index;
    PrakBlock block;
  } cases[] = {
      {0, 20, 4, 0, {0.22, 0.4, 3.4, 0.22}},    {0, 20, 4, 10, {0.24, 0.24, 4.25, 1.75}},
      {0, 20, 4, 12, {0.24, 0.12, 4.25, 2.25}}, {0, 20, 4, 19, {0.1, 0.6, 6.0, 1.6}},
      {1, 35, 4, 26, {0.22, 0.4, 7.25, 0.22}},  {1, 35, 4, 27, {0.22, 0.4, 7.75, 0.22}},
      {1, 35, 4, 34, {0.24, 0.12, 7.5, 2.0}},   {2, 53, 5, 2, {0.22, 0.4, 4.0, 0.22}},
      {2, 53, 5, 7, {0.24, 0.24, 2.25, 1.25}},  {2, 53, 5, 25, {0.1, 0.6, 4.88, 1.1}},
      {2, 53, 5, 43, {0.24, 0.12, 6.75, 3.05}}, {2, 53, 5, 52, {0.24, 0.12, 8.25, 2.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " block " << c.index);
    GamePrakLogic game(c.level);
    EXPECT_EQ(game.blockCount(), c.blocks);
    EXPECT_EQ(game.standingBlocks(), c.blocks);
    EXPECT_EQ(game.maxBalls(), c.balls);
    EXPECT_EQ(game.phase(), PrakPhase::idle);
    const PrakBlock built = GamePrakLogic::buildBlocks(c.level)[c.index];
    EXPECT_EQ(built.halfHeight, c.block.halfHeight);
    EXPECT_EQ(built.halfWidth, c.block.halfWidth);
    EXPECT_EQ(built.x, c.block.x);
    EXPECT_EQ(built.y, c.block.y);
    // The body stands exactly there (in the engine's single precision), nothing moved apart.
    const PrakBlockState state = game.blockStates()[c.index];
    EXPECT_EQ(state.position, QPointF(float(c.block.x), float(c.block.y)));
    EXPECT_EQ(state.angle, 0);
    EXPECT_LT(state.damage, 1e-6);
    EXPECT_EQ(game.ballPosition(), QPointF(1.5f, 1.9f));
  }
  // The ground's top face is at y = 0.1, the wall's right face at x = 0.05: a ball comes to rest
  // on the one and bounces off the other.
  for (const QPointF drop : {QPointF(8.5, 1.0), QPointF(0.6, 0.4)}) {
    GamePrakLogic game(0);
    game.startDrag();
    game.updateDrag(0, -1.4);
    game.launch();
    game.ballBody().setTransform(drop, 0);
    game.ballBody().setLinearVelocity(drop.x() > 5 ? QPointF(0, 0) : QPointF(-3, 0));
    double leftmost = drop.x();
    for (int i = 0; i < 90; ++i) {
      game.update(kPrakFrame);
      leftmost = std::min(leftmost, game.ballPosition().x());
    }
    EXPECT_NEAR(game.ballPosition().y(), 0.1 + 0.22, 0.01) << drop.x();
    if (drop.x() < 5) {
      EXPECT_NEAR(leftmost, 0.05 + 0.22, 0.02);
    }
  }
  // Any other level builds the hardest one, but only 0..2 can be played.
  EXPECT_EQ(GamePrakLogic::buildBlocks(7).size(), 53);
  EXPECT_EQ(GamePrakLogic::buildBlocks(-1).size(), 53);
  EXPECT_THROW(GamePrakLogic(3), std::out_of_range);
  EXPECT_THROW(GamePrakLogic(-1), std::out_of_range);
}

TEST(PrakLogicTest, APullIsKeptWithinItsLengthAndFiresAgainstItself) {
  const struct {
    double dx, dy;
    bool fires;
    QPointF velocity;
  } cases[] = {
      {3, 4, true, {-7.2, -9.6}},        // 5 m, cut to 1.4 m: 12 m/s
      {-0.84, -1.12, true, {7.2, 9.6}},  // down and left fires up and right
      {0.7, 0, true, {-6, 0}},           // half the pull, half the speed
      {0, -0.121, true, {0, 12 * 0.121 / 1.4}},
      {0.119, 0, false, {}},  // under 0.12 m: no ball
      {0, 0, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    GamePrakLogic game(0);
    game.startDrag();
    game.updateDrag(c.dx, c.dy);
    ASSERT_EQ(game.phase(), PrakPhase::dragging);
    EXPECT_LE(std::hypot(game.drag().x(), game.drag().y()), 1.4 + 1e-12);
    game.launch();
    EXPECT_EQ(game.drag(), QPointF(0, 0));
    if (c.fires) {
      EXPECT_EQ(game.phase(), PrakPhase::launched);
      EXPECT_EQ(game.ballsUsed(), 1);
      EXPECT_EQ(game.ballPosition(), QPointF(1.5f, 1.9f));
      EXPECT_NEAR(game.ballBody().linearVelocity().x(), c.velocity.x(), 1e-5);
      EXPECT_NEAR(game.ballBody().linearVelocity().y(), c.velocity.y(), 1e-5);
    } else {
      EXPECT_EQ(game.phase(), PrakPhase::idle);
      EXPECT_EQ(game.ballsUsed(), 0);
    }
  }
  // A 5 m pull keeps its direction.
  GamePrakLogic game(0);
  game.startDrag();
  game.updateDrag(3, 4);
  EXPECT_NEAR(game.drag().x(), 0.84, 1e-12);
  EXPECT_NEAR(game.drag().y(), 1.12, 1e-12);
  // Out of their phases the gesture's calls do nothing.
  GamePrakLogic still(0);
  still.launch();
  still.cancelDrag();
  still.advanceFromResult();
  EXPECT_EQ(still.phase(), PrakPhase::idle);
  still.startDrag();
  still.startDrag();
  still.updateDrag(0.5, 0);
  still.cancelDrag();
  EXPECT_EQ(still.phase(), PrakPhase::idle);
  EXPECT_EQ(still.drag(), QPointF(0, 0));
}

TEST(PrakLogicTest, ThePreviewFollowsTheLaunchUnderGravityUntilItDropsBelowTheGround) {
  const struct {
    double dx, dy;
    int points;
  } cases[] = {
      {-0.84, -1.12, 10},  // up and right at 12 m/s
      {0, -1.4, 12},       // straight up
      {0, -0.2, 5},        // a weak one
      {0.1, 0, 4},         // 0.1 m: a path, though the release fires nothing
      {0.099, 0, 0},       // under 0.1 m: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    GamePrakLogic game(1);
    game.startDrag();
    game.updateDrag(c.dx, c.dy);
    const QList<QPointF> path = game.previewTrajectory();
    ASSERT_EQ(path.size(), c.points);
    const double pull = std::hypot(c.dx, c.dy);
    const double vx = -c.dx / pull * (pull / 1.4 * 12);
    const double vy = -c.dy / pull * (pull / 1.4 * 12);
    for (int i = 0; i < path.size(); ++i) {
      const double t = 0.05 + 0.1 * i;
      EXPECT_NEAR(path[i].x(), 1.5 + vx * t, 1e-9) << i;
      EXPECT_NEAR(path[i].y(), 1.9 + vy * t - 11 * t * t, 1e-9) << i;
    }
    // The point after the last is the first below −0.1.
    const double t = 0.05 + 0.1 * path.size();
    if (!path.isEmpty()) {
      EXPECT_LT(1.9 + vy * t - 11 * t * t, -0.1);
    }
  }
}

TEST(PrakLogicTest, TheWorldStandsStillWhileIdleAimingAndShowingTheResult) {
  GamePrakLogic game(1);  // overlapping slabs: a step would push them apart at once
  const auto positions = [&game] {
    QList<QPointF> out;
    for (const PrakBlockState& state : game.blockStates()) out << state.position;
    return out;
  };
  const QList<QPointF> built = positions();
  for (int i = 0; i < 10; ++i) game.update(kPrakFrame);
  EXPECT_EQ(positions(), built) << "idle";

  game.startDrag();
  game.updateDrag(-0.6, -0.3);
  for (int i = 0; i < 10; ++i) game.update(kPrakFrame);
  EXPECT_EQ(positions(), built) << "aiming";
  EXPECT_EQ(game.ballPosition(), QPointF(float(1.5 - 0.6), float(1.9 - 0.3)));
  EXPECT_EQ(game.ballBody().linearVelocity(), QPointF(0, 0));
  game.cancelDrag();

  fireAway(game);
  settleAlmost(game);
  finishShot(game);
  ASSERT_EQ(game.phase(), PrakPhase::showResult);
  EXPECT_NE(positions(), built) << "the shot's steps moved the slabs apart";
  EXPECT_EQ(game.ballPosition(), QPointF(1.5f, 1.9f));
  EXPECT_EQ(game.ballBody().linearVelocity(), QPointF(0, 0));
  const QList<QPointF> afterShot = positions();
  for (int i = 0; i < 10; ++i) game.update(kPrakFrame);
  EXPECT_EQ(positions(), afterShot) << "showing the result";
  game.advanceFromResult();
  EXPECT_EQ(game.phase(), PrakPhase::idle);
}

TEST(PrakLogicTest, AFlightEndsWhenTheBallIsSlowOrGoneOrTooLongAndTheShotTwoSecondsLater) {
  // The ball held each frame at a place and speed; frames of 0.05 s, which the blocks do not
  // matter to.
  const struct {
    const char* name;
    QPointF at;
    QPointF velocity;
    int stillFlyingAfter;  // frames
    int settlingBy;
  } cases[] = {
      {"resting on the ground", {1.0, 0.32}, {0, 0}, 11, 13},  // slow only after 0.6 s
      {"past the right edge", {9.8, 1.0}, {0, 0}, 0, 1},
      {"resting short of the edge", {9.6, 0.32}, {0, 0}, 11, 13},
      {"below the ground", {5.0, -0.7}, {0, 0}, 0, 1},
      {"rolling on and on", {1.0, 6.0}, {5, 0}, 199, 201},  // 10 s
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GamePrakLogic game(0);
    game.startDrag();
    game.updateDrag(-1, 0);
    game.launch();
    int frames = 0;
    const auto frame = [&] {
      game.ballBody().setTransform(c.at, 0);
      game.ballBody().setLinearVelocity(c.velocity);
      game.update(0.05);
      ++frames;
    };
    while (frames < c.stillFlyingAfter) frame();
    EXPECT_EQ(game.phase(), PrakPhase::launched) << frames;
    while (frames < c.settlingBy) frame();
    EXPECT_EQ(game.phase(), PrakPhase::settling) << frames;
    EXPECT_EQ(game.flightTime(), 0);
  }

  // The settling counts the step that began it and ends at 2 s (steps of 1/64 s add up exactly).
  GamePrakLogic game(0);
  fireAway(game);
  game.update(1.0 / 64);
  ASSERT_EQ(game.phase(), PrakPhase::settling);
  for (int i = 0; i < 126; ++i) game.update(1.0 / 64);
  EXPECT_EQ(game.phase(), PrakPhase::settling);
  game.update(1.0 / 64);
  EXPECT_EQ(game.phase(), PrakPhase::showResult);
  EXPECT_EQ(game.lastShotKnocked(), 0) << "a miss";
  EXPECT_EQ(game.standingBlocks(), 20);
}

TEST(PrakLogicTest, ABlockFallsWhenMovedOrTurnedBeyondItsLimitFromWhereItWasBuilt) {
  constexpr double kTurn = 2 * std::numbers::pi;
  // The beam on top of the right tower, put in the free air above it.
  const struct {
    QPointF offset;
    double angle;
    bool standing;
    double damage;
  } cases[] =
      {
          {{0, 0.69}, 0.69, true, 0.986},  // both just under: nearly broken
          {{0, 0.6}, 0.7, true, 0.914},    // exactly the limit stands
          {{0, 0.6}, 0.71, false, 0},        {{0, 0.6}, -0.71, false, 0},
          {{0, 0.71}, 0, false, 0},          {{0, 0.69}, 0, true, 0.591},
          {{0, 0.5}, kTurn + 0.1, false, 0},  // a whole roll over is no small turn
      };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset.y() << " m, " << c.angle << " rad");
    GamePrakLogic game(0);
    fireAway(game);
    settleAlmost(game);
    place(game, 19, c.offset, c.angle);
    const PrakBlockState before = game.blockStates()[19];
    if (c.standing) {
      EXPECT_NEAR(before.damage, c.damage, 0.001);
    }
    finishShot(game);
    ASSERT_EQ(game.phase(), PrakPhase::showResult);
    const PrakBlockState after = game.blockStates()[19];
    EXPECT_EQ(after.standing, c.standing);
    EXPECT_EQ(game.lastShotKnocked(), c.standing ? 0 : 1);
    EXPECT_EQ(game.standingBlocks(), c.standing ? 20 : 19);
    if (!c.standing) {
      // Drawn nowhere; it keeps its spawn and its size.
      EXPECT_EQ(after.position, QPointF(6.0, 1.6));
      EXPECT_EQ(after.angle, 0);
      EXPECT_EQ(after.damage, 0);
      EXPECT_EQ(after.halfWidth, 0.6);
      EXPECT_EQ(after.halfHeight, 0.1);
      EXPECT_TRUE(game.blockBody(19).isNull());
    }
  }
}

TEST(PrakLogicTest, ShiftsOfSeveralShotsAddUp) {
  GamePrakLogic game(0);
  fireAway(game);
  settleAlmost(game);
  place(game, 19, QPointF(0.5, 0), 0);
  finishShot(game);
  ASSERT_TRUE(game.blockStates()[19].standing) << "0.5 m stands";
  game.advanceFromResult();
  // Only 0.3 m further than where the last shot left it, 0.8 m from where it was built.
  fireAway(game);
  settleAlmost(game);
  place(game, 19, QPointF(0.8, 0), 0);
  finishShot(game);
  EXPECT_FALSE(game.blockStates()[19].standing);
  EXPECT_GE(game.totalKnocked(), 1);
}

TEST(PrakLogicTest, TheGameEndsClearedOrOutOfBallsWithItsScore) {
  const QList<int> all0 = standingIndices(GamePrakLogic(0));
  const QList<int> all1 = standingIndices(GamePrakLogic(1));
  const QList<int> eighteen = all0.mid(2);  // all but the two slabs under the left tower
  const struct {
    const char* name;
    int level;
    QList<QList<int>> shots;
    bool cleared;
    int knocked;
    int score;
  } cases[] = {
      {"level 1 cleared by the second ball", 1, {{}, all1}, true, 35, 400},
      {"level 0 out of balls, 18 down", 0, {{}, {}, {}, eighteen}, false, 18, 180},
      {"level 0 cleared by the third ball", 0, {{}, {}, all0}, true, 20, 225},
      {"level 0 cleared by the last ball", 0, {{}, {}, {}, all0}, true, 20, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GamePrakLogic game(c.level);
    for (qsizetype i = 0; i < c.shots.size(); ++i) {
      ASSERT_FALSE(game.isFinished()) << "shot " << i;
      // Blocks the world knocked down itself are gone already.
      QList<int> knock;
      for (int index : c.shots[i])
        if (!game.blockBody(index).isNull()) knock << index;
      shot(game, knock);
      if (i + 1 < c.shots.size()) {
        ASSERT_EQ(game.phase(), PrakPhase::showResult);
        game.advanceFromResult();
      }
    }
    EXPECT_EQ(game.isCleared(), c.cleared);
    EXPECT_EQ(game.isGameOver(), !c.cleared);
    EXPECT_EQ(game.totalKnocked(), c.knocked);
    EXPECT_EQ(game.score(), c.score);
    // Over: the phase stays, the ball is back on its rest and nothing moves any more.
    EXPECT_EQ(game.phase(), PrakPhase::settling);
    EXPECT_EQ(game.ballPosition(), QPointF(1.5f, 1.9f));
    const QList<PrakBlockState> states = game.blockStates();
    game.startDrag();
    game.update(kPrakFrame);
    EXPECT_EQ(game.phase(), PrakPhase::settling);
    EXPECT_EQ(game.blockStates()[0].position, states[0].position);
  }
  EXPECT_EQ(GamePrakLogic::scoreFor(18, 4, 6), 180) << "no bonus below zero";
}

TEST(PrakLogicTest, TheCameraKeepsAFlyingBall35PercentFromTheLeftWithinTheWorld) {
  const struct {
    double ballX;
    double width;
    double target;
  } cases[] = {{1.0, 5, 0}, {4.0, 5, 2.25}, {8.0, 5, 5}, {9.0, 12, 0}};
  for (const auto& c : cases) {
    GamePrakLogic game(0);
    EXPECT_EQ(game.cameraTargetX(c.width), 0) << "idle";
    game.startDrag();
    game.updateDrag(-1, -1);
    EXPECT_EQ(game.cameraTargetX(c.width), 0) << "aiming";
    game.launch();
    game.ballBody().setTransform(QPointF(c.ballX, 3), 0);
    EXPECT_NEAR(game.cameraTargetX(c.width), c.target, 1e-6) << c.ballX;
  }
}

TEST(PrakLogicTest, TheSavedStateKeepsTheLevelAndAResumeStartsItAfresh) {
  GamePrakLogic game(2);
  shot(game, {44, 43});
  game.advanceFromResult();
  EXPECT_EQ(game.toJson(), QStringLiteral(R"({"levelIndex":2,"ballsUsed":1,"totalKnocked":)") +
                               QString::number(game.totalKnocked()) + u'}');

  const struct {
    const char* text;
    int level;
  } good[] = {{R"({"levelIndex":2,"ballsUsed":3,"totalKnocked":30})", 2},
              {R"({"levelIndex":1.7})", 1},
              {R"({"levelIndex":0,"ballsUsed":"x"})", 0}};
  for (const auto& c : good) {
    SCOPED_TRACE(c.text);
    const std::unique_ptr<GamePrakLogic> resumed = GamePrakLogic::fromJson(c.text);
    EXPECT_EQ(resumed->levelIndex(), c.level);
    EXPECT_EQ(resumed->ballsUsed(), 0);
    EXPECT_EQ(resumed->totalKnocked(), 0);
    EXPECT_EQ(resumed->standingBlocks(), resumed->blockCount());
    EXPECT_EQ(resumed->phase(), PrakPhase::idle);
  }
  EXPECT_EQ(GamePrakLogic::fromJson(good[0].text)->maxBalls(), 5);
  EXPECT_EQ(GamePrakLogic::fromJson(good[0].text)->standingBlocks(), 53);

  for (const char* bad :
       {"", "not json", "[2]", "{}", R"({"levelIndex":"1"})", R"({"levelIndex":null})",
        R"({"levelIndex":3})", R"({"levelIndex":-1})", R"({"levelIndex":1e300})"}) {
    EXPECT_THROW(GamePrakLogic::fromJson(QString::fromUtf8(bad)), ArcadeRestoreError) << bad;
  }
}

TEST(PrakLogicTest, OneScriptPlayedTwiceGivesTheSameWorldToTheBit) {
  const auto play = [] {
    GamePrakLogic game(2);
    QList<std::uint64_t> trace;
    const auto record = [&] {
      for (const PrakBlockState& s : game.blockStates())
        trace << std::bit_cast<std::uint64_t>(s.position.x())
              << std::bit_cast<std::uint64_t>(s.position.y())
              << std::bit_cast<std::uint64_t>(s.angle);
      trace << std::bit_cast<std::uint64_t>(game.ballPosition().x())
            << std::bit_cast<std::uint64_t>(game.ballPosition().y());
    };
    const double steps[] = {0.016, 0.033, 0.05, 0.0, 0.021};
    for (const QPointF pull : {QPointF(-1.1, -0.6), QPointF(-1.3, -0.2)}) {
      game.startDrag();
      for (int i = 1; i <= 4; ++i) {
        game.updateDrag(pull.x() * i / 4, pull.y() * i / 4);
        game.update(0.016);
      }
      game.launch();
      for (int i = 0; i < 600 && game.phase() != PrakPhase::showResult && !game.isFinished(); ++i) {
        game.update(steps[i % 5]);
        record();
      }
      game.advanceFromResult();
    }
    trace << std::uint64_t(game.totalKnocked()) << std::uint64_t(game.ballsUsed());
    return trace;
  };
  const QList<std::uint64_t> first = play();
  EXPECT_EQ(first.size() > 1000, true);
  EXPECT_EQ(play(), first);
}

}  // namespace
