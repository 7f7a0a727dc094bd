// The balance ride's rules: the course of each level (and of an id that is none), the wait before
// the start and the drop onto the run-up, the controls (gas over brake, leans that cancel and wake
// a resting bike), the fall and its timer, checkpoints, the finish and its medals and scores, the
// saved state and its refusals, and one script of controls played twice giving the same ride to
// the bit.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <bit>
#include <cmath>
#include <numbers>

#include "game_logic/arcade/arcade_restore_error.h"
#include "game_logic/arcade/rovnovaha/rovnovaha_logic.h"

namespace {

// Exercises GameRovnovahaLogic through its public interface: a ride is built, stepped with
// update(), and its position, timers, medal, score and saved text are read back. A ride made from
// a level id alone stands still until start() is called, while one made by riding() or fromJson()
// moves from its first update(). Situations that would take long to ride to are set up with
// placeBike() just before a step, so the step judges a known pose. heldRide() and
// scriptedBalanceRide() instead play held or scripted controls and return poses for comparison. No
// ride is shared between tests.
constexpr double kBalanceFrame = 1.0 / 60;

// Puts the whole motorbike, turned by `angle` about the chassis centre, at rest at `position`.
void placeBike(VehicleBodySet& set, QPointF position, double angle) {
  // The wheels sit 0.28 of the chassis width to either side of the centre and half its height
  // below. All three bodies have to move together, or the parts would start the next step out of
  // place relative to each other.
  const double offset = 0.28 * set.config.chassisWidth;
  const double below = set.config.chassisHeight / 2;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  // Rotates a wheel's offset about the chassis centre. At an angle of pi the cosine is -1 and the
  // sine about 0, so the rear wheel's (-offset, -below) becomes (offset, below) and the wheels
  // point up.
  const auto turned = [&](double x, double y) {
    return position + QPointF(c * x - s * y, s * x + c * y);
  };
  set.chassis.setTransform(position, angle);
  set.rearWheel.setTransform(turned(-offset, -below), angle);
  set.frontWheel.setTransform(turned(offset, -below), angle);
  for (PhysicsBody body : {set.chassis, set.rearWheel, set.frontWheel}) {
    // Speed gathered in earlier steps would otherwise carry on from the new position, and a pose
    // set several times in a row would drift further in each step.
    body.setLinearVelocity(QPointF(0, 0));
    body.setAngularVelocity(0);
  }
}

// A ride that is already running, with `elapsed` seconds on its clock and `reached` checkpoints
// counted, and not yet complete. No start() is needed.
std::unique_ptr<GameRovnovahaLogic> riding(const QString& level, double elapsed = 0,
                                           int reached = 0) {
  return std::make_unique<GameRovnovahaLogic>(level, elapsed, reached, false, false);
}

TEST(RovnovahaLogicTest, EachLevelLaysItsCourseAndAnUnknownIdRidesNormalOverTheHardCurve) {
  // The points lie 0.4 m apart from x = 0, so 148 of them end at 147 * 0.4 = 58.8, which is 2.8 m
  // beyond the 56 m length. The "canyon" row repeats the sizes and times of "normal".
  const struct {
    const char* id;
    qsizetype points;
    double lastX;
    double length;
    qsizetype checkpoints;
    const char* gold;
    const char* bronze;
  } cases[] = {{"easy", 148, 58.8, 56, 3, "50s", "140s"},
               {"normal", 168, 66.8, 64, 4, "55s", "165s"},
               {"hard", 193, 76.8, 74, 5, "65s", "210s"},
               {"canyon", 168, 66.8, 64, 4, "55s", "165s"}};
  for (const auto& c : cases) {
    const QString id = QString::fromLatin1(c.id);
    GameRovnovahaLogic logic(id);
    const QList<QPointF>& points = logic.terrainPoints();
    EXPECT_EQ(points.size(), c.points) << c.id;
    EXPECT_NEAR(points.last().x(), c.lastX, 1e-9) << c.id;
    EXPECT_EQ(logic.levelLength(), c.length) << c.id;
    EXPECT_EQ(logic.goldTime(), QString::fromLatin1(c.gold)) << c.id;
    EXPECT_EQ(logic.bronzeTime(), QString::fromLatin1(c.bronze)) << c.id;
    ASSERT_EQ(logic.checkpoints().size(), c.checkpoints) << c.id;
    for (const RovnovahaCheckpoint& checkpoint : logic.checkpoints()) {
      // Exact equality holds only if the course takes a checkpoint's height from the same
      // terrainY() with the same id; the same goes for the ground points below.
      EXPECT_EQ(checkpoint.y, GameRovnovahaLogic::terrainY(id, checkpoint.x) + 1.8);
      EXPECT_FALSE(checkpoint.reached);
    }
    for (const QPointF& point : points)
      EXPECT_EQ(point.y(), GameRovnovahaLogic::terrainY(id, point.x())) << c.id;
  }
  // Flat run-up, hills fading in up to the ramp end, then the full curve.
  EXPECT_EQ(GameRovnovahaLogic::terrainY(QStringLiteral("easy"), 4.99), 0);
  // From x = 14 the curve counts in full: 1.4 * sin(2.1) + 0.55 * sin(5.2) is about 0.723.
  const double h14 = 1.4 * std::sin(0.15 * 14) + 0.55 * std::sin(0.3 * 14 + 1.0);
  EXPECT_DOUBLE_EQ(GameRovnovahaLogic::terrainY(QStringLiteral("easy"), 14), h14);
  const double h9 = 1.4 * std::sin(0.15 * 9) + 0.55 * std::sin(0.3 * 9 + 1.0);
  // The ramp runs from 5 to 14, so at 9 the hills have (9 - 5) / (14 - 5) = 4/9 of their height:
  // about 1.075 becomes 0.478.
  EXPECT_DOUBLE_EQ(GameRovnovahaLogic::terrainY(QStringLiteral("easy"), 9), h9 * 4 / 9);
  // One x on the ramp and two beyond it, so both parts of the curve are compared. The unknown id
  // takes its heights from "hard" although its length is that of "normal".
  for (double x : {7.0, 20.0, 41.3})
    EXPECT_EQ(GameRovnovahaLogic::terrainY(QStringLiteral("canyon"), x),
              GameRovnovahaLogic::terrainY(QStringLiteral("hard"), x));
}

TEST(RovnovahaLogicTest, ANewRideWaitsInTheAirAndDropsOntoTheRunUpAfterTheStart) {
  GameRovnovahaLogic logic(QStringLiteral("normal"));
  EXPECT_TRUE(logic.isWaitingForStart());
  EXPECT_EQ(logic.computeScore(), 0);
  EXPECT_EQ(logic.medal(), QString());
  EXPECT_EQ(logic.flipProgress(), 0);
  EXPECT_EQ(logic.vehicleConfig().id, QStringLiteral("motorka"));
  const QPointF hung = logic.vehiclePosition();
  EXPECT_NEAR(hung.x(), 2, 1e-6);
  EXPECT_NEAR(hung.y(), 1.13, 1e-6);

  // Controls held during the wait must neither move the bike nor run the clock.
  logic.gasPressed = true;
  logic.leanBackPressed = true;
  for (int i = 0; i < 30; ++i) logic.update(kBalanceFrame);
  EXPECT_EQ(logic.vehiclePosition(), hung);
  EXPECT_EQ(logic.vehicleAngle(), 0);
  EXPECT_EQ(logic.elapsedTime(), 0);

  // Released before the start, so that the two seconds show a plain drop with no drive or lean in
  // it.
  logic.gasPressed = false;
  logic.leanBackPressed = false;
  logic.start();
  for (int i = 0; i < 120; ++i) logic.update(kBalanceFrame);
  EXPECT_NEAR(logic.elapsedTime(), 2, 1e-9);
  // The hanging height of 1.13 is made of 0.38 for the wheel centres, 0.25 from there up to the
  // chassis centre and a drop of 0.5. At rest that leaves the chassis at 0.63 and the wheels at
  // 0.38, give or take 0.02.
  EXPECT_NEAR(logic.vehiclePosition().y(), 1.13 - 0.5, 0.02);
  EXPECT_NEAR(logic.vehiclePosition().x(), 2, 0.05);
  EXPECT_NEAR(logic.rearWheelPosition().y(), 0.38, 0.02);
  EXPECT_NEAR(logic.frontWheelPosition().y(), 0.38, 0.02);
  EXPECT_NEAR(logic.vehicleAngle(), 0, 0.01);
}

// What two rides are compared by after a step. The wheels' own rotation is not part of it.
struct BalancePose {
  QPointF chassis, rear, front;
  double angle;
};

// Compares bit patterns because QPointF's == is approximate and would let a tiny drift pass, and
// because == on doubles takes 0.0 and -0.0 for equal.
bool sameBalanceBits(const BalancePose& a, const BalancePose& b) {
  const auto same = [](double x, double y) {
    return std::bit_cast<quint64>(x) == std::bit_cast<quint64>(y);
  };
  return same(a.chassis.x(), b.chassis.x()) && same(a.chassis.y(), b.chassis.y()) &&
         same(a.rear.x(), b.rear.x()) && same(a.rear.y(), b.rear.y()) &&
         same(a.front.x(), b.front.x()) && same(a.front.y(), b.front.y()) && same(a.angle, b.angle);
}

// Two seconds of one set of held controls from the start of "easy".
BalancePose heldRide(bool gas, bool brake, bool forward, bool back) {
  // Each call builds a fresh ride and sets the controls before the first step, so two calls can
  // differ only through their arguments.
  GameRovnovahaLogic logic(QStringLiteral("easy"));
  logic.start();
  logic.gasPressed = gas;
  logic.brakePressed = brake;
  logic.leanForwardPressed = forward;
  logic.leanBackPressed = back;
  for (int i = 0; i < 120; ++i) logic.update(kBalanceFrame);
  return {logic.vehiclePosition(), logic.rearWheelPosition(), logic.frontWheelPosition(),
          logic.vehicleAngle()};
}

TEST(RovnovahaLogicTest, GasWinsOverBrakeAndBothLeansCancel) {
  // The ride with gas alone is the yardstick. The combinations below must match it to the bit, not
  // just closely, since a control that loses or cancels may leave no trace. The single leans are
  // measured against its angle, not against zero, as driving may tilt the bike too.
  const BalancePose gas = heldRide(true, false, false, false);
  EXPECT_GT(gas.chassis.x(), 4);
  EXPECT_TRUE(sameBalanceBits(heldRide(true, true, false, false), gas));
  EXPECT_TRUE(sameBalanceBits(heldRide(true, false, true, true), gas));
  EXPECT_TRUE(sameBalanceBits(heldRide(true, true, true, true), gas));
  // Each lean alone turns the bike its own way: back lifts the nose (counter-clockwise).
  EXPECT_GT(heldRide(true, false, false, true).angle, gas.angle + 0.05);
  EXPECT_LT(heldRide(true, false, true, false).angle, gas.angle - 0.05);
}

TEST(RovnovahaLogicTest, ALeanWakesABikeThatCameToRest) {
  const struct {
    bool back;
    bool forward;
    // The sign also picks the check below: positive expects a turn to the left, negative one to
    // the right, and zero no turn at all.
    double turn;  // the least turn from rest at some frame, signed
  } cases[] = {{true, false, 1e-4}, {false, true, -1e-4}, {false, false, 0}};
  for (const auto& c : cases) {
    GameRovnovahaLogic logic(QStringLiteral("easy"));
    logic.start();
    // Three seconds standing in neutral: long enough for the engine to put the bike to sleep.
    // Standing on both wheels, a lean only rocks it a little (it cannot lift the other wheel);
    // a lean that did not wake it would not move it at all.
    for (int i = 0; i < 180; ++i) logic.update(kBalanceFrame);
    const double resting = logic.vehicleAngle();
    logic.leanBackPressed = c.back;
    logic.leanForwardPressed = c.forward;
    // Keeps the turn of the greatest size with its sign. The bike rocks back again, so looking
    // only at the last of the 20 frames could miss the movement.
    double most = 0;
    for (int i = 0; i < 20; ++i) {
      logic.update(kBalanceFrame);
      const double turn = logic.vehicleAngle() - resting;
      if (std::abs(turn) > std::abs(most)) most = turn;
    }
    if (c.turn > 0)
      EXPECT_GT(most, c.turn);
    else if (c.turn < 0)
      EXPECT_LT(most, c.turn);
    else
      EXPECT_EQ(most, 0) << "asleep, it does not stir by itself";
  }
}

TEST(RovnovahaLogicTest, OnlyPointEightSecondsOnItsBackInOneStretchIsAFall) {
  auto logic = riding(QStringLiteral("easy"), 12, 3);
  VehicleBodySet& bike = logic->vehicle();
  // High in the air, so nothing but gravity acts between the placements.
  const QPointF spot(20, 30);
  // The pose is set anew before every step because the step itself moves the bike. The whole dt
  // goes onto the flip timer, so 0.4 and 0.39 make 0.79, just below the limit of 0.8.
  const auto flipped = [&](double dt) {
    placeBike(bike, spot, std::numbers::pi);
    logic->update(dt);
  };
  flipped(0.4);
  flipped(0.39);
  EXPECT_TRUE(logic->isFlipping());
  EXPECT_NEAR(logic->flipProgress(), 0.79 / 0.8, 1e-9);
  EXPECT_FALSE(logic->isFallen());
  // One upright step is enough to clear the timer. Had the 0.79 s been kept, the next 0.4 s would
  // already end the ride.
  placeBike(bike, spot, 0);
  logic->update(0.01);
  EXPECT_EQ(logic->flipTimer(), 0);

  flipped(0.4);
  EXPECT_FALSE(logic->isFallen());
  // 0.4 + 0.4 is exactly 0.8 in doubles, so the limit itself already counts as a fall.
  flipped(0.4);
  EXPECT_TRUE(logic->isFallen());
  EXPECT_EQ(logic->flipProgress(), 1);
  EXPECT_FALSE(logic->isComplete());
  EXPECT_EQ(logic->medal(), QString());
  EXPECT_EQ(logic->computeScore(), 300) << "100 a checkpoint, whatever the time";
  // Fallen is final.
  const QPointF at = logic->vehiclePosition();
  // Read after the fall, so the further update() has to leave both position and clock as they are.
  const double time = logic->elapsedTime();
  logic->update(kBalanceFrame);
  EXPECT_EQ(logic->vehiclePosition(), at);
  EXPECT_EQ(logic->elapsedTime(), time);
}

TEST(RovnovahaLogicTest, AStepThatEndsInAFallNeverAlsoFinishesNorReachesACheckpoint) {
  // The fall's step on its back past the finish line, or right at a checkpoint: still only a fall.
  const RovnovahaCheckpoint last = riding(QStringLiteral("easy"))->checkpoints().last();
  // The finish line of "easy" lies at 56 - 1.5 = 54.5, so 55 is past it. The second end is the
  // last checkpoint's own position.
  const QPointF ends[] = {QPointF(55, 30), QPointF(last.x, last.y)};
  for (const QPointF end : ends) {
    auto logic = riding(QStringLiteral("easy"));
    placeBike(logic->vehicle(), QPointF(20, 30), std::numbers::pi);
    // Half of the fall time is spent at x = 20, short of the line. The second step then brings the
    // timer to 0.8 at the chosen end, where a fall has to be tested before checkpoints and finish.
    logic->update(0.4);
    placeBike(logic->vehicle(), end, std::numbers::pi);
    logic->update(0.4);
    EXPECT_TRUE(logic->isFallen()) << end.x();
    EXPECT_FALSE(logic->isComplete()) << end.x();
    EXPECT_EQ(logic->checkpointsReached(), 0) << end.x();
  }
}

TEST(RovnovahaLogicTest, AFullLoopCountsAsFlippedFromThenOn) {
  auto logic = riding(QStringLiteral("normal"));
  // A turn of two pi looks the same as standing upright, but the angle is not wrapped back to
  // zero, so the bike counts as flipped.
  placeBike(logic->vehicle(), QPointF(20, 30), 2 * std::numbers::pi);
  logic->update(kBalanceFrame);
  EXPECT_TRUE(logic->isFlipping());
  EXPECT_GT(logic->flipTimer(), 0);
}

TEST(RovnovahaLogicTest, CheckpointsCountWithinTheirReachInAnyOrder) {
  auto logic = riding(QStringLiteral("easy"));
  // A copy that serves for the coordinates only. Its `reached` flags do not follow the ride, so
  // the checks ask the logic again.
  const QList<RovnovahaCheckpoint> checkpoints = logic->checkpoints();
  placeBike(logic->vehicle(), QPointF(checkpoints[2].x, checkpoints[2].y - 0.5), 0);
  logic->update(kBalanceFrame);
  EXPECT_EQ(logic->checkpointsReached(), 1);
  EXPECT_TRUE(logic->checkpoints()[2].reached);
  // Passing a checkpoint farther than its reach leaves it unreached.
  placeBike(logic->vehicle(), QPointF(checkpoints[0].x, checkpoints[0].y + 2.5), 0);
  logic->update(kBalanceFrame);
  EXPECT_FALSE(logic->checkpoints()[0].reached);
  // The same checkpoint is now met at its centre: having been passed too far off does not use it
  // up.
  placeBike(logic->vehicle(), QPointF(checkpoints[0].x, checkpoints[0].y), 0);
  logic->update(kBalanceFrame);
  EXPECT_EQ(logic->checkpointsReached(), 2);
  EXPECT_FALSE(logic->checkpoints()[1].reached);
  EXPECT_FALSE(logic->isComplete());
}

TEST(RovnovahaLogicTest, TheFinishGivesInclusiveMedalsAndItsScore) {
  // The scores fit 30 points per second of the level's bronze time less 20 per second ridden, cut
  // to a whole number and never below 0. For "normal" at 95.01 s that is 4950 - 1900.2 = 3049.8,
  // giving 3049, and at 247.5 s exactly 0. A time equal to a limit still earns that medal.
  const struct {
    const char* level;
    double elapsed;
    const char* medal;
    int score;
  } cases[] = {{"easy", 50, "gold", 3200},       {"easy", 80, "silver", 2600},
               {"easy", 140, "bronze", 1400},    {"easy", 150, "finish", 1200},
               {"hard", 200, "bronze", 2300},    {"hard", 65, "gold", 5000},
               {"normal", 247.5, "finish", 0},   {"normal", 300, "finish", 0},
               {"normal", 95.01, "bronze", 3049}};
  for (const auto& c : cases) {
    GameRovnovahaLogic logic(QString::fromLatin1(c.level), c.elapsed, 0, true, false);
    EXPECT_EQ(logic.medal(), QString::fromLatin1(c.medal)) << c.level << " " << c.elapsed;
    EXPECT_EQ(logic.computeScore(), c.score) << c.level << " " << c.elapsed;
  }

  // Reaching the line in a step: a step of no time at exactly the gold time is gold, a frame
  // more is silver; 1.5 m short of the end is the line, a little less is not.
  const struct {
    double x;
    double dt;
    bool complete;
    const char* medal;
  } steps[] = {
      {54.6, 0, true, "gold"}, {54.6, kBalanceFrame, true, "silver"}, {54.3, 0, false, ""}};
  for (const auto& s : steps) {
    auto logic = riding(QStringLiteral("easy"), 50);
    placeBike(logic->vehicle(),
              QPointF(s.x, GameRovnovahaLogic::terrainY(QStringLiteral("easy"), s.x) + 1), 0);
    // Even a step of no time has to test the line. It leaves the clock at 50, the gold limit,
    // while a frame makes it about 50.017.
    logic->update(s.dt);
    EXPECT_EQ(logic->isComplete(), s.complete) << s.x << " " << s.dt;
    EXPECT_EQ(logic->medal(), QString::fromLatin1(s.medal)) << s.x << " " << s.dt;
    if (s.complete) {
      // Complete is final.
      const double time = logic->elapsedTime();
      logic->update(kBalanceFrame);
      EXPECT_EQ(logic->elapsedTime(), time);
    }
  }
}

TEST(RovnovahaLogicTest, AResumeRidesAtOnceFromTheStartWithTheFirstCheckpointsMarked) {
  auto logic = riding(QStringLiteral("hard"), 41.25);
  const QList<RovnovahaCheckpoint> checkpoints = logic->checkpoints();
  // Takes the first and the third checkpoint and leaves out the second, so that the count of two
  // does not match the first two flags.
  for (int index : {0, 2}) {
    placeBike(logic->vehicle(), QPointF(checkpoints[index].x, checkpoints[index].y), 0);
    logic->update(kBalanceFrame);
  }
  ASSERT_EQ(logic->checkpointsReached(), 2);
  ASSERT_TRUE(logic->checkpoints()[2].reached);
  const QString saved = logic->toJson();
  const QJsonObject object = QJsonDocument::fromJson(saved.toUtf8()).object();
  // QJsonObject returns its keys sorted, so the expected list is alphabetical.
  EXPECT_EQ(object.keys(),
            (QStringList{"checkpointsReached", "elapsedTime", "isComplete", "variantId"}));
  EXPECT_EQ(object.value("variantId").toString(), QStringLiteral("hard"));
  EXPECT_EQ(object.value("elapsedTime").toDouble(), logic->elapsedTime());
  EXPECT_EQ(object.value("checkpointsReached").toInt(), 2);
  // The default of true makes a missing key, or one that is not a boolean, fail the check.
  EXPECT_EQ(object.value("isComplete").toBool(true), false);

  auto resumed = GameRovnovahaLogic::fromJson(saved);
  EXPECT_EQ(resumed->variantId(), QStringLiteral("hard"));
  EXPECT_EQ(resumed->elapsedTime(), logic->elapsedTime());
  EXPECT_EQ(resumed->checkpointsReached(), 2);
  EXPECT_FALSE(resumed->isWaitingForStart());
  EXPECT_FALSE(resumed->isComplete());
  EXPECT_EQ(resumed->computeScore(), 200);
  // Only the number of checkpoints is saved, not which ones. The ride had 0 and 2, but the resumed
  // one marks 0 and 1 and starts again from the beginning of the course with its time kept.
  const QList<bool> marked = {true, true, false, false, false};
  for (qsizetype i = 0; i < marked.size(); ++i)
    EXPECT_EQ(resumed->checkpoints()[i].reached, marked[i]) << i;
  EXPECT_NEAR(resumed->vehiclePosition().x(), 2, 1e-6);
  EXPECT_NEAR(resumed->vehiclePosition().y(), 1.13, 1e-6);
  const double hung = resumed->vehiclePosition().y();
  resumed->update(kBalanceFrame);
  EXPECT_LT(resumed->vehiclePosition().y(), hung) << "no start needed";
}

TEST(RovnovahaLogicTest, TheSavedStateReadsItsOptionalKeysAndRefusesWhatCannotBeRidden) {
  // For the two optional keys null counts as absent, giving 0 and false, and a fraction is cut
  // off, so 2.7 becomes 2.
  const struct {
    const char* text;
    int reached;
    bool complete;
  } accepted[] = {
      {R"({"variantId":"easy","elapsedTime":12.5})", 0, false},
      {R"({"variantId":"easy","elapsedTime":3,"checkpointsReached":null,"isComplete":null})", 0,
       false},
      {R"({"variantId":"easy","elapsedTime":3,"checkpointsReached":2.7,"isComplete":false})", 2,
       false},
      {R"({"variantId":"easy","elapsedTime":60,"checkpointsReached":3,"isComplete":true})", 3,
       true},
      // An id that is not a level plays "normal", with its four checkpoints.
      {R"({"variantId":"canyon","elapsedTime":0,"checkpointsReached":4})", 4, false},
  };
  for (const auto& c : accepted) {
    // Declared outside the macro, because ASSERT_NO_THROW runs its statement in a block of its own
    // and the checks after it need the ride.
    std::unique_ptr<GameRovnovahaLogic> logic;
    ASSERT_NO_THROW(logic = GameRovnovahaLogic::fromJson(QString::fromUtf8(c.text))) << c.text;
    EXPECT_EQ(logic->checkpointsReached(), c.reached) << c.text;
    EXPECT_EQ(logic->isComplete(), c.complete) << c.text;
  }

  // A null that is fine for an optional key is refused for elapsedTime. The count is limited by
  // the level: 4 is too many for the three checkpoints of "easy". The value 1e30 does not fit an
  // int, so its range has to be tested while it is still a double.
  const char* refused[] = {
      "",
      "[]",
      "not json",
      R"({"elapsedTime":3})",
      R"({"variantId":7,"elapsedTime":3})",
      R"({"variantId":"easy"})",
      R"({"variantId":"easy","elapsedTime":"3"})",
      R"({"variantId":"easy","elapsedTime":null})",
      R"({"variantId":"easy","elapsedTime":-1})",
      R"({"variantId":"easy","elapsedTime":1e999})",
      R"({"variantId":"easy","elapsedTime":3,"checkpointsReached":"2"})",
      R"({"variantId":"easy","elapsedTime":3,"checkpointsReached":4})",
      R"({"variantId":"easy","elapsedTime":3,"checkpointsReached":-1})",
      R"({"variantId":"easy","elapsedTime":3,"checkpointsReached":1e30})",
      R"({"variantId":"easy","elapsedTime":3,"isComplete":"yes"})",
  };
  for (const char* text : refused)
    EXPECT_THROW(GameRovnovahaLogic::fromJson(QString::fromUtf8(text)), ArcadeRestoreError) << text;
}

QList<BalancePose> scriptedBalanceRide() {
  GameRovnovahaLogic logic(QStringLiteral("easy"));
  logic.start();
  QList<BalancePose> poses;
  // Stops early at a fall or the finish; the pose of that last step is still recorded.
  for (int i = 0; i < 900 && !logic.isFallen() && !logic.isComplete(); ++i) {
    // Uneven frames and a player's hands: gas, a brake, leans both ways, a moment of both.
    const double dt = (i % 7 == 3) ? 0.05 : (i % 5 == 0 ? 0.012 : kBalanceFrame);
    // In every 120 frames there are 50 of gas, 50 in neutral and 20 of brake.
    logic.gasPressed = i % 120 < 50;
    logic.brakePressed = i % 120 >= 100;
    logic.leanBackPressed = i % 60 < 3;
    // Overlaps the backward lean at frame 2 of every 60, where both are held and cancel.
    logic.leanForwardPressed = i % 60 >= 2 && i % 60 < 25;
    logic.update(dt);
    poses << BalancePose{logic.vehiclePosition(), logic.rearWheelPosition(),
                         logic.frontWheelPosition(), logic.vehicleAngle()};
  }
  return poses;
}

TEST(RovnovahaLogicTest, OneScriptRiddenTwiceGivesTheSameRideToTheBit) {
  const QList<BalancePose> first = scriptedBalanceRide();
  const QList<BalancePose> second = scriptedBalanceRide();
  // A script that ended in an early fall would compare too little. The equal sizes checked next
  // also keep second[i] within its list.
  ASSERT_GT(first.size(), 300);
  ASSERT_EQ(first.size(), second.size());
  for (qsizetype i = 0; i < first.size(); ++i)
    ASSERT_TRUE(sameBalanceBits(first[i], second[i])) << "frame " << i;
  EXPECT_GT(first.last().chassis.x(), 10) << "the script rides over the hills";
}

}  // namespace
