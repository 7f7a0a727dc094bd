// The ball maze's rules: a world without gravity where only the player's push moves the ball and
// its damping stops it, a start that holds time and ball still, the goal touched by the ball's
// edge (tested after the step that counts), the score against par, every maze passable by the
// ball, the saved state and its refusals, and one script of pushes played twice giving the same
// roll to the bit.

#include <gtest/gtest.h>

#include <QSet>
#include <cmath>
#include <numbers>
#include <queue>

#include "game_logic/arcade/arcade_restore_error.h"
#include "game_logic/arcade/bludiste/bludiste_logic.h"

namespace {

// Steps GameBludisteLogic by hand: a test builds a level, calls start(), sets tiltX and tiltY and
// passes update() the length of each step in seconds, so no real clock is involved. Where only the
// level and the time matter, resumedMaze writes the state text itself and reads it through
// fromJson; its 17 significant digits carry a double through text unchanged. The search in
// passable looks at the level data alone and runs no physics, while the tests of the win put the
// ball beside the goal instead of rolling it there.
std::unique_ptr<GameBludisteLogic> resumedMaze(int level, double elapsed) {
  return GameBludisteLogic::fromJson(QStringLiteral(R"({"levelIndex":%1,"elapsedSeconds":%2})")
                                         .arg(level)
                                         .arg(elapsed, 0, 'g', 17));
}

TEST(BludisteLogicTest, TheBallRestsUntilPushedAndThePushIsTwentyTwoNewtonsAlongTheTilt) {
  GameBludisteLogic still(1);
  still.start();
  for (int i = 0; i < 60; ++i) still.update(1.0 / 60);
  EXPECT_EQ(still.ballPosition(), QPointF(1, 11)) << "no gravity pulls it anywhere";

  // One step from rest: v = dt·F/m, damped by 1 / (1 + dt·5), then x += dt·v.
  const double dt = 0.02;
  // The area of a disc of radius 0.3, about 0.2827, serves as the mass, which holds for a density
  // of 1.
  const double mass = std::numbers::pi * 0.3 * 0.3;
  const struct { double tiltX, tiltY; } pushes[] = {{1, 0}, {0, 1}, {-0.5, -0.25}, {0.3, 0.7}};
  for (const auto& push : pushes) {
    GameBludisteLogic game(1);
    game.start();
    game.tiltX = push.tiltX;
    game.tiltY = push.tiltY;
    game.update(dt);
    // With dt = 0.02 this is 0.0004 / 0.2827 / 1.1, about 0.001286, so a full push of 22 moves the
    // ball some 0.0283 in the first step. Each axis scales with its own tilt, and a positive tiltY
    // lowers y. The tolerance of 3e-6 leaves room for single precision: near y = 11 neighbouring
    // floats lie about 1e-6 apart.
    const double gain = dt * dt / mass / (1 + dt * 5);
    const QPointF moved = game.ballPosition() - QPointF(1, 11);
    EXPECT_NEAR(moved.x(), 22 * push.tiltX * gain, 3e-6) << push.tiltX << "," << push.tiltY;
    EXPECT_NEAR(moved.y(), -22 * push.tiltY * gain, 3e-6) << push.tiltX << "," << push.tiltY;
  }
}

TEST(BludisteLogicTest, LetGoTheBallCoastsToRestUnderItsDamping) {
  GameBludisteLogic game(0);
  game.start();
  game.tiltX = 1;
  for (int i = 0; i < 10; ++i) game.update(0.02);
  ASSERT_GT(game.ball().linearVelocity().x(), 0.1);
  game.tiltX = 0;
  // At this step length the damping divides the speed by 1.1 each time, so 150 steps divide it by
  // about 1.6 million, far more than the limit of 1e-3 needs.
  for (int i = 0; i < 150; ++i) game.update(0.02);
  const QPointF rest = game.ballPosition();
  EXPECT_LT(std::hypot(game.ball().linearVelocity().x(), game.ball().linearVelocity().y()), 1e-3);
  game.update(0.02);
  EXPECT_NEAR(game.ballPosition().x(), rest.x(), 1e-4);
  EXPECT_GT(rest.x(), 1.2) << "it rolled on after the push ended";
}

TEST(BludisteLogicTest, WaitingForTheStartNeitherMovesTheBallNorCountsTime) {
  GameBludisteLogic game(2);
  ASSERT_TRUE(game.waitingForStart());
  game.tiltX = 1;
  game.tiltY = 1;
  // One second of full tilt on both axes, which would roll the ball well away if the game were
  // running.
  for (int i = 0; i < 20; ++i) game.update(0.05);
  EXPECT_EQ(game.ballPosition(), QPointF(1, 11));
  EXPECT_EQ(game.elapsedSeconds(), 0);
  game.start();
  game.update(0.05);
  // Exactly one step: the twenty before start() must leave no time behind to be added later.
  EXPECT_EQ(game.elapsedSeconds(), 0.05);
  EXPECT_NE(game.ballPosition(), QPointF(1, 11));
}

// The comparison is strict. At (6, 1.2) the distance is exactly 1 and nothing is won, while the
// next float towards the goal is enough.
TEST(BludisteLogicTest, TheGoalIsWonOnlyCloserThanItsRadiusPlusTheBall) {
  // "Lehké": the goal at (7, 1.2), 0.7 + 0.3 = 1 from the ball's centre.
  const struct {
    QPointF ball;
    bool won;
  } cases[] = {{QPointF(6, 1.2), false},
               {QPointF(7, 2.2), false},
               {QPointF(std::nextafter(6.0f, 7.0f), 1.2), true},
               {QPointF(7, std::nextafter(2.2f, 0.0f)), true},
               {QPointF(5.9, 1.2), false}};
  for (const auto& c : cases) {
    GameBludisteLogic game(0);
    game.start();
    // The ball is set down at rest and no tilt is given, so the step leaves it in place; the step
    // is still needed, because update() is what tests the goal.
    game.ball().setTransform(c.ball, 0);
    game.update(0.01);
    EXPECT_EQ(game.won(), c.won) << c.ball.x() << "," << c.ball.y();
  }
}

TEST(BludisteLogicTest, TheWinningStepCountsAndNothingMovesAfterIt) {
  GameBludisteLogic game(0);
  game.start();
  game.update(0.03);
  // Half a unit from the goal's centre, well inside the winning distance of 1, so the next step
  // ends the game even though the tilt moves the ball a little.
  game.ball().setTransform(QPointF(6.5, 1.2), 0);
  game.tiltX = 1;
  game.update(0.04);
  ASSERT_TRUE(game.won());
  // 0.03 + 0.04: the step that wins adds its own time. The tilt stays on for the later
  // update(0.05), which must change neither time nor place.
  EXPECT_DOUBLE_EQ(game.elapsedSeconds(), 0.07);
  EXPECT_EQ(game.elapsedMs(), 70);
  const QPointF at = game.ballPosition();
  game.update(0.05);
  EXPECT_DOUBLE_EQ(game.elapsedSeconds(), 0.07);
  EXPECT_EQ(game.ballPosition(), at);
}

TEST(BludisteLogicTest, EveryStartedSecondUnderParGainsTenAndTheFloorIsAHundred) {
  // A started second counts in full: 12.3 is taken as 13, which leaves 17 of the 30 and gives 1000
  // + 170 = 1170, and 30.01 is taken as 31 and costs ten. 120.5 would come to 90 and is raised to
  // 100. 1e300 fits no integer type and must still end at the floor.
  const struct {
    int level;
    double elapsed;
    qint64 score;
  } cases[] = {{0, 12.3, 1170}, {0, 30.0, 1000}, {0, 30.01, 990}, {0, 120.5, 100}, {0, 119, 110},
               {2, 45, 1750},   {0, 25, 1050},   {1, 0, 1600},    {0, 1e300, 100}};
  for (const auto& c : cases) {
    EXPECT_EQ(resumedMaze(c.level, c.elapsed)->score(), c.score) << c.level << " at " << c.elapsed;
    EXPECT_EQ(GameBludisteLogic::scoreFor(bludisteLevels()[c.level].parSeconds, c.elapsed),
              c.score);
  }
}

// The ball's centre on a grid of 0.05, kept 0.3 clear of every wall: the goal is reachable.
bool passable(const BludisteMazeLevel& level) {
  constexpr double kCell = 0.05;
  // Distance from a point to an upright box: on each axis only the part beyond the half size
  // counts, and it is zero alongside the wall. A centre 0.25 straight above a wall is blocked, one
  // 0.3 and 0.4 off its corner is 0.5 away and free.
  const auto clear = [&level](double x, double y) {
    for (const BludisteWall& wall : level.walls) {
      const double dx = std::max(std::abs(x - wall.x) - wall.halfWidth, 0.0);
      const double dy = std::max(std::abs(y - wall.y) - wall.halfHeight, 0.0);
      if (std::hypot(dx, dy) < GameBludisteLogic::kBallRadius) return false;
    }
    return true;
  };
  // 160 columns and 240 rows of steps, both ends included, so a row holds 161 points. That is why
  // the key in `seen` multiplies by columns + 1: with 160, the last point of a row would share its
  // key with the first of the next.
  const int columns = int(8 / kCell);
  const int rows = int(12 / kCell);
  std::queue<std::pair<int, int>> open;
  QSet<int> seen;
  const auto visit = [&](int c, int r) {
    if (c < 0 || r < 0 || c > columns || r > rows || seen.contains(r * (columns + 1) + c)) return;
    if (!clear(c * kCell, r * kCell)) return;
    seen.insert(r * (columns + 1) + c);
    open.push({c, r});
  };
  // Rounded to the nearest point, since a quotient just under a whole number would otherwise be
  // cut down; a start at (1, 11) becomes (20, 220). A start too close to a wall is never queued
  // and the answer is false.
  visit(int(std::lround(level.startPosition.x() / kCell)),
        int(std::lround(level.startPosition.y() / kCell)));
  while (!open.empty()) {
    const auto [c, r] = open.front();
    open.pop();
    if (std::hypot(c * kCell - level.goal.x(), r * kCell - level.goal.y()) <
        level.goalRadius + GameBludisteLogic::kBallRadius)
      return true;
    // A wall blocks a band at least 0.6 wide for the centre, so steps of 0.05 cannot jump it. A
    // corridor with less than 0.05 to spare may fall between the grid points and count as closed.
    visit(c + 1, r);
    visit(c - 1, r);
    visit(c, r + 1);
    visit(c, r - 1);
  }
  return false;
}

TEST(BludisteLogicTest, EachMazeIsBorderedAndPassableFromTheStartToTheGoal) {
  const QList<BludisteMazeLevel>& levels = bludisteLevels();
  ASSERT_EQ(levels.size(), 3);
  const QStringList names = {"Lehké", "Normální", "Těžké"};
  const int inner[] = {3, 5, 9};
  const int par[] = {30, 60, 120};
  for (qsizetype i = 0; i < levels.size(); ++i) {
    const BludisteMazeLevel& level = levels[i];
    EXPECT_EQ(level.name, names[i]);
    EXPECT_EQ(level.parSeconds, par[i]);
    // The four borders come first in the list and the inner walls follow, which gives 7, 9 and 13
    // walls.
    ASSERT_EQ(level.walls.size(), 4 + inner[i]);
    EXPECT_EQ(level.walls[0].y, 0.2) << "the bottom border first";
    EXPECT_EQ(level.walls[3].x, 7.8) << "the right border last of the four";
    EXPECT_TRUE(passable(level)) << level.name.toStdString();
  }
  // A bump a little taller closes its corridor to the ball: the check sees walls, not only room.
  BludisteMazeLevel blocked = levels[2];
  // Index 9 is the sixth inner wall, so reordering this level's walls would change what is blocked
  // here. The ball is 0.6 across and cannot pass a gap of 0.56.
  blocked.walls[9].halfHeight = 0.6;  // its top 0.56 below the bar above
  EXPECT_FALSE(passable(blocked));
}

TEST(BludisteLogicTest, TheSavedStateIsTheLevelAndTheTimeAndResumesAtTheStart) {
  GameBludisteLogic fresh(1);
  EXPECT_EQ(fresh.toJson(), QStringLiteral(R"({"levelIndex":1,"elapsedSeconds":0})"));

  GameBludisteLogic played(2);
  played.start();
  played.tiltX = 1;
  for (int i = 0; i < 40; ++i) played.update(0.05);
  const QString text = played.toJson();
  EXPECT_TRUE(text.startsWith(QStringLiteral(R"({"levelIndex":2,"elapsedSeconds":)")) &&
              text.endsWith(u'}'))
      << text.toStdString();
  const auto back = GameBludisteLogic::fromJson(text);
  EXPECT_EQ(back->levelIndex(), 2);
  // Compared exactly: a sum of forty steps of 0.05 need not be a round number, so the text has to
  // carry every digit that matters.
  EXPECT_EQ(back->elapsedSeconds(), played.elapsedSeconds());
  EXPECT_FALSE(back->waitingForStart()) << "a resumed game runs at once";
  EXPECT_FALSE(back->won());
  EXPECT_EQ(back->ballPosition(), QPointF(1, 11)) << "the ball is not saved";
  EXPECT_EQ(GameBludisteLogic::fromJson(QStringLiteral(R"({"levelIndex":0,"elapsedSeconds":12.3})"))
                ->toJson(),
            QStringLiteral(R"({"levelIndex":0,"elapsedSeconds":12.3})"));
  // A level written with a fraction is read as the whole level.
  EXPECT_EQ(GameBludisteLogic::fromJson(QStringLiteral(R"({"levelIndex":2.0,"elapsedSeconds":3})"))
                ->levelIndex(),
            2);
}

TEST(BludisteLogicTest, ASavedStateItCannotReadIsRefused) {
  // In turn: no JSON object, a missing key, a value of the wrong type, a level outside 0 to 2
  // (1e300 fits no int) and a time that is text or negative.
  const char* const texts[] = {
      "",
      "[0, 1]",
      R"({"elapsedSeconds":1})",
      R"({"levelIndex":0})",
      R"({"levelIndex":"0","elapsedSeconds":1})",
      R"({"levelIndex":null,"elapsedSeconds":1})",
      R"({"levelIndex":3,"elapsedSeconds":1})",
      R"({"levelIndex":-1,"elapsedSeconds":1})",
      R"({"levelIndex":1e300,"elapsedSeconds":1})",
      R"({"levelIndex":0,"elapsedSeconds":"12"})",
      R"({"levelIndex":0,"elapsedSeconds":-1})",
  };
  for (const char* text : texts)
    EXPECT_THROW(GameBludisteLogic::fromJson(QString::fromUtf8(text)), ArcadeRestoreError) << text;
}

TEST(BludisteLogicTest, OneScriptOfPushesPlayedTwiceRollsTheSameToTheBit) {
  // Each call builds its own game, so the second run can inherit nothing from the first.
  const auto play = [] {
    GameBludisteLogic game(2);
    game.start();
    QList<QPointF> positions;
    QList<double> angles;
    for (int i = 0; i < 900; ++i) {
      // The script is uneven on purpose of coverage: tiltX swings between -0.6 and 1.2, and the
      // steps below run from 0.004 to 0.043 seconds in a cycle of seven.
      game.tiltX = std::sin(i * 0.013) * 0.9 + 0.3;
      game.tiltY = std::cos(i * 0.021);
      game.update(0.004 + (i % 7) * 0.0065);
      positions << game.ballPosition();
      angles << game.ballAngle();
    }
    return std::pair(positions, angles);
  };
  const auto [firstPositions, firstAngles] = play();
  const auto [secondPositions, secondAngles] = play();
  ASSERT_EQ(firstPositions.size(), secondPositions.size());
  for (qsizetype i = 0; i < firstPositions.size(); ++i) {
    // Plain doubles: QPointF's own comparison forgives small differences.
    ASSERT_EQ(firstPositions[i].x(), secondPositions[i].x()) << "step " << i;
    ASSERT_EQ(firstPositions[i].y(), secondPositions[i].y()) << "step " << i;
    ASSERT_EQ(firstAngles[i], secondAngles[i]) << "step " << i;
  }
  // An angle still at zero would mean that the comparison had covered free rolling only and no
  // contact with a wall.
  EXPECT_NE(firstAngles.last(), 0) << "the walls turned the ball on its way";
}

}  // namespace
