// The hill climber's rules: the ground's height and growth, the ground carrying a vehicle (also
// across the joint of two ground pieces), fuel burnt and refilled, the two ends of a game and the
// order in which a step tests them, the score's rounding, the saved state and its refusals, and
// one script of controls played twice giving the same ride to the bit.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <bit>
#include <cmath>
#include <numbers>

#include "game_logic/arcade/arcade_restore_error.h"
#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/riruziru/riruziru_logic.h"

namespace {

constexpr double kFrame = 1.0 / 60;

class RiruziruLogicTest : public ::testing::Test {
 protected:
  void SetUp() override { GameRandom::fixSeed(56); }
  void TearDown() override { GameRandom::fixSeed(std::nullopt); }
};

std::unique_ptr<GameRiruziruLogic> resumed(double distance, double fuel = 1.0,
                                           const QString& vehicle = QStringLiteral("jeep")) {
  return GameRiruziruLogic::fromJson(
      QStringLiteral(
          R"({"vehicleId":"%1","fuel":%2,"distanceTraveled":%3,"gravity":20,"fuelMultiplier":1})")
          .arg(vehicle)
          .arg(fuel, 0, 'g', 17)
          .arg(distance, 0, 'g', 17));
}

// Puts the whole vehicle, turned by `angle` about the chassis centre, at rest at `position`, as
// if it had driven or rolled there.
void place(VehicleBodySet& set, QPointF position, double angle) {
  const double offset = 0.28 * set.config.chassisWidth;
  const double below = set.config.chassisHeight / 2;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const auto turned = [&](double x, double y) {
    return position + QPointF(c * x - s * y, s * x + c * y);
  };
  set.chassis.setTransform(position, angle);
  set.rearWheel.setTransform(turned(-offset, -below), angle);
  set.frontWheel.setTransform(turned(offset, -below), angle);
  for (PhysicsBody body : {set.chassis, set.rearWheel, set.frontWheel}) {
    body.setLinearVelocity(QPointF(0, 0));
    body.setAngularVelocity(0);
  }
}

// The ground line between its points at `x`.
double groundAt(const QList<QPointF>& points, double x) {
  for (qsizetype i = 1; i < points.size(); ++i) {
    if (points[i].x() >= x) {
      const double t = (x - points[i - 1].x()) / (points[i].x() - points[i - 1].x());
      return points[i - 1].y() + t * (points[i].y() - points[i - 1].y());
    }
  }
  return points.last().y();
}

TEST_F(RiruziruLogicTest, TheGroundIsFlatAtTheStartAndTheHillsFadeIn) {
  const struct {
    double x;
    double y;
  } cases[] = {{0, 0}, {5.99, 0}, {6, 0}, {10, 0.2322}, {20, 0.1855}, {-3, 0}};
  for (const auto& c : cases) EXPECT_NEAR(GameRiruziruLogic::terrainY(c.x), c.y, 5e-5) << c.x;
  // h(10) ≈ 0.8126 carried at 4/14 of its height.
  EXPECT_NEAR(GameRiruziruLogic::terrainY(10) * 14 / 4, 0.8126, 5e-5);
}

TEST_F(RiruziruLogicTest, ANewGameHasItsGroundAndThreeCansAndWaitsForTheStart) {
  GameRiruziruLogic logic(QStringLiteral("jeep"), 1.0, 20.0);
  EXPECT_EQ(logic.terrainPoints().size(), 240);
  EXPECT_NEAR(logic.terrainEndX(), 143.4, 1e-9);
  EXPECT_EQ(logic.terrainPoints().last().x(), logic.terrainEndX());
  ASSERT_EQ(logic.fuelPickups().size(), 3);
  EXPECT_EQ(logic.fuelPickups()[0].x, 35);
  for (qsizetype i = 0; i < 3; ++i) {
    const FuelPickup& can = logic.fuelPickups()[i];
    EXPECT_NEAR(can.y, GameRiruziruLogic::terrainY(can.x) + 1.2, 1e-12);
    EXPECT_FALSE(can.collected);
    if (i > 0) {
      EXPECT_GE(can.x - logic.fuelPickups()[i - 1].x, 33);
      EXPECT_LT(can.x - logic.fuelPickups()[i - 1].x, 37);
    }
  }
  EXPECT_TRUE(logic.isWaitingForStart());
  EXPECT_EQ(logic.fuel(), 1.0);
  EXPECT_EQ(logic.distanceMeters(), 0);

  // Nothing moves before the start, whatever is held.
  const QPointF before = logic.vehiclePosition();
  logic.gasPressed = true;
  for (int i = 0; i < 30; ++i) logic.update(kFrame);
  EXPECT_EQ(logic.vehiclePosition(), before);
  EXPECT_EQ(logic.rearWheelAngle(), 0);
  EXPECT_EQ(logic.fuel(), 1.0);
  EXPECT_NEAR(before.y(), 0.42 + 0.65 / 2 + 0.3, 1e-6);
}

TEST_F(RiruziruLogicTest, TheGroundCarriesTheJeepAndGasDrivesItRight) {
  GameRiruziruLogic logic(QStringLiteral("jeep"), 1.0, 20.0);
  logic.start();
  for (int i = 0; i < 120; ++i) logic.update(kFrame);
  // Dropped the 0.3 m and resting with both wheels on the flat start (the ground has a skin of
  // about a centimetre).
  EXPECT_NEAR(logic.rearWheelPosition().y(), 0.42, 0.02);
  EXPECT_NEAR(logic.frontWheelPosition().y(), 0.42, 0.02);
  EXPECT_NEAR(logic.vehiclePosition().y(), 1.045 - 0.3, 0.02);
  EXPECT_NEAR(logic.vehiclePosition().x(), 3, 0.05);
  EXPECT_NEAR(logic.vehicleAngle(), 0, 0.01);

  logic.gasPressed = true;
  for (int i = 0; i < 180; ++i) logic.update(kFrame);
  EXPECT_GT(logic.vehiclePosition().x(), 10);
  EXPECT_EQ(logic.distanceTraveled(),
            std::max(logic.distanceTraveled(), logic.vehiclePosition().x()));
  EXPECT_GT(logic.distanceMeters(), 10);
  for (QPointF wheel : {logic.rearWheelPosition(), logic.frontWheelPosition()})
    EXPECT_GT(wheel.y(), groundAt(logic.terrainPoints(), wheel.x()));
}

TEST_F(RiruziruLogicTest, ABodyRestingAcrossTheJointOfTwoGroundPiecesStaysOnIt) {
  // The first piece ends and the second starts at point 199, x = 119.4.
  const QList<QPointF> points = GameRiruziruLogic::generateTerrainPoints(240, 0);
  ASSERT_NEAR(points[199].x(), 119.4, 1e-9);
  PhysicsWorld world(QPointF(0, -20));
  GameRiruziruLogic::buildTerrainBody(world, points);
  const struct {
    double halfWidth;  // 0 for a ball
    double size;
  } bodies[] = {{0.8, 0.2}, {0, 0.15}};
  for (const auto& shape : bodies) {
    PhysicsBodyDef def;
    def.type = PhysicsBodyType::dynamicBody;
    def.position = QPointF(119.4, points[199].y() + shape.size + 0.05);
    PhysicsBody body = world.createBody(def);
    if (shape.halfWidth > 0)
      body.addBox(shape.halfWidth, shape.size, {1, 0.8, 0});
    else
      body.addCircle(shape.size, {1, 0.8, 0});
    for (int i = 0; i < 180; ++i) {
      world.step(kFrame);
      const QPointF at = body.position();
      ASSERT_GT(at.y(), groundAt(points, at.x())) << "step " << i << " size " << shape.size;
    }
    // It may slide down the slope, but it lies on the ground, not under it nor bouncing.
    EXPECT_LT(body.position().y() - groundAt(points, body.position().x()), shape.size + 0.3);
    world.destroyBody(body);
  }
}

TEST_F(RiruziruLogicTest, GasBurnsTheVariantsShareOfTheTankAndBrakeBurnsNothing) {
  const struct {
    bool gas;
    bool brake;
    double multiplier;
    double fuel;
  } cases[] = {{true, false, 1.0, 0.968},
               {true, true, 1.0, 0.968},  // both held: gas wins
               {true, false, 1.6, 1 - 0.032 * 1.6},
               {false, true, 1.0, 1.0},
               {false, false, 1.0, 1.0}};
  for (const auto& c : cases) {
    GameRiruziruLogic logic(QStringLiteral("jeep"), c.multiplier, 20.0);
    logic.start();
    logic.gasPressed = c.gas;
    logic.brakePressed = c.brake;
    for (int i = 0; i < 60; ++i) logic.update(kFrame);
    EXPECT_NEAR(logic.fuel(), c.fuel, 1e-9) << c.gas << c.brake << c.multiplier;
    if (c.gas) {
      EXPECT_GT(logic.vehiclePosition().x(), 3.5);
    }
  }
}

TEST_F(RiruziruLogicTest, ACanFillsTheTankOnlyToFullAndAnEmptyTankEndsFirst) {
  // A resume at 35 stands right at the first can.
  auto topped = resumed(35, 0.9);
  ASSERT_EQ(topped->fuelPickups()[0].x, 35);
  topped->update(kFrame);
  EXPECT_EQ(topped->fuel(), 1.0);
  EXPECT_TRUE(topped->fuelPickups()[0].collected);
  EXPECT_TRUE(topped->visibleFuelPickups(30).isEmpty() ||
              topped->visibleFuelPickups(30).first().x != 35);

  auto empty = resumed(35, 0.0001);
  empty->gasPressed = true;
  empty->update(kFrame);
  EXPECT_TRUE(empty->isGameOver());
  EXPECT_EQ(empty->reason(), QStringLiteral("fuel"));
  EXPECT_EQ(empty->fuel(), 0);
  EXPECT_FALSE(empty->fuelPickups()[0].collected);
  // Over is over: nothing moves any more.
  const QPointF at = empty->vehiclePosition();
  empty->update(kFrame);
  EXPECT_EQ(empty->vehiclePosition(), at);
}

TEST_F(RiruziruLogicTest, TheFlipTimerRestartsAfterAnUprightStepAndEndsTheGameAtOnePointTwo) {
  auto logic = resumed(3);
  VehicleBodySet& vehicle = logic->vehicle();
  const QPointF spot = logic->vehiclePosition();
  const auto flippedSteps = [&](int steps) {
    for (int i = 0; i < steps && !logic->isGameOver(); ++i) {
      place(vehicle, spot, std::numbers::pi);
      logic->update(kFrame);
    }
  };
  flippedSteps(71);  // 1.183 s
  EXPECT_TRUE(logic->isFlipping());
  EXPECT_NEAR(logic->flipTimer(), 71 * kFrame, 1e-9);
  EXPECT_FALSE(logic->isGameOver());
  place(vehicle, spot, 0);
  logic->update(kFrame);
  EXPECT_EQ(logic->flipTimer(), 0);
  EXPECT_EQ(logic->flipProgress(), 0);
  flippedSteps(71);
  EXPECT_FALSE(logic->isGameOver());  // it would be over had the timer gone on

  // The end comes in the very step in which the summed time reaches 1.2 s.
  place(vehicle, spot, 0);
  logic->update(kFrame);
  double summed = 0;
  int steps = 0;
  while (summed < 1.2) {
    summed += kFrame;
    ++steps;
  }
  flippedSteps(steps - 1);
  EXPECT_FALSE(logic->isGameOver());
  EXPECT_LT(logic->flipProgress(), 1);
  flippedSteps(1);
  EXPECT_TRUE(logic->isGameOver());
  EXPECT_EQ(logic->reason(), QStringLiteral("flipped"));
  EXPECT_EQ(logic->flipProgress(), 1);
}

TEST_F(RiruziruLogicTest, TheDistanceRoundsHalvesAwayFromZero) {
  EXPECT_EQ(resumed(152.5)->distanceMeters(), 153);
  EXPECT_EQ(resumed(152.49)->distanceMeters(), 152);
  GameRiruziruLogic standing(QStringLiteral("jeep"), 1.0, 20.0);
  standing.start();
  for (int i = 0; i < 30; ++i) standing.update(kFrame);
  EXPECT_EQ(standing.distanceMeters(), 3);  // counted from the world's origin
}

TEST_F(RiruziruLogicTest, TheGroundGrowsOnceAStepFromSixtyThreePointFour) {
  GameRiruziruLogic logic(QStringLiteral("jeep"), 1.0, 20.0);
  logic.start();
  const double y = GameRiruziruLogic::terrainY(63.2) + 2;
  place(logic.vehicle(), QPointF(63.2, y), 0);
  logic.update(kFrame);
  ASSERT_LT(logic.vehiclePosition().x(), 63.4);
  EXPECT_EQ(logic.terrainPoints().size(), 240);

  place(logic.vehicle(), QPointF(63.6, y), 0);
  logic.update(kFrame);
  EXPECT_EQ(logic.terrainPoints().size(), 360);
  EXPECT_NEAR(logic.terrainEndX(), 215.4, 1e-9);
  EXPECT_NEAR(logic.terrainPoints()[240].x(), 144.0, 1e-9);
  // The cans are laid anew along the longer ground.
  EXPECT_EQ(logic.fuelPickups()[0].x, 35);
  EXPECT_LT(logic.fuelPickups().last().x, 215.4 - 10);
  EXPECT_GT(logic.fuelPickups().last().x, 215.4 - 10 - 37);

  // Far ahead of its ground, the vehicle still gets one growth per step.
  place(logic.vehicle(), QPointF(600, 60), 0);
  logic.update(kFrame);
  EXPECT_EQ(logic.terrainPoints().size(), 480);
  logic.update(kFrame);
  EXPECT_EQ(logic.terrainPoints().size(), 600);
}

TEST_F(RiruziruLogicTest, TheViewGetsTheGroundAndCansAroundIt) {
  GameRiruziruLogic logic(QStringLiteral("jeep"), 1.0, 20.0);
  const QList<QPointF> ground = logic.visibleTerrainPoints(30);
  ASSERT_FALSE(ground.isEmpty());
  EXPECT_NEAR(ground.first().x(), 28.8, 1e-9);  // the first point from 28.6
  EXPECT_NEAR(ground.last().x(), 45.0, 1e-9);   // the last up to 45.4
  EXPECT_EQ(ground.size(), 28);
  EXPECT_EQ(logic.visibleFuelPickups(33).size(), 1);
  EXPECT_EQ(logic.visibleFuelPickups(19).size(), 1);  // 35 is 16 beyond
  EXPECT_TRUE(logic.visibleFuelPickups(18.9).isEmpty());
  EXPECT_TRUE(logic.visibleFuelPickups(37.1).isEmpty());
}

TEST_F(RiruziruLogicTest, TheSavedStateHoldsFiveKeysAndAResumeStandsAtItsDistance) {
  auto logic = resumed(900, 0.42, QStringLiteral("monster"));
  const QJsonObject saved = QJsonDocument::fromJson(logic->toJson().toUtf8()).object();
  EXPECT_EQ(saved.keys(),
            (QStringList{"distanceTraveled", "fuel", "fuelMultiplier", "gravity", "vehicleId"}));
  EXPECT_EQ(saved.value("vehicleId").toString(), QStringLiteral("monster"));
  EXPECT_EQ(saved.value("fuel").toDouble(), 0.42);
  EXPECT_EQ(saved.value("distanceTraveled").toDouble(), 900);
  EXPECT_EQ(saved.value("gravity").toDouble(), 20);
  EXPECT_EQ(saved.value("fuelMultiplier").toDouble(), 1);

  EXPECT_FALSE(logic->isWaitingForStart());
  EXPECT_EQ(logic->vehiclePosition().x(), 900);
  EXPECT_GE(logic->terrainEndX(), 980);
  EXPECT_LT(logic->terrainEndX(), 980 + 72);
  EXPECT_EQ(logic->fuel(), 0.42);
  EXPECT_EQ(logic->vehicleAngle(), 0);
  for (const FuelPickup& can : logic->fuelPickups()) EXPECT_FALSE(can.collected);
  // It plays on from there at once, with no start: the first step lets it drop.
  const double lifted = logic->vehiclePosition().y();
  logic->update(kFrame);
  EXPECT_LT(logic->vehiclePosition().y(), lifted);

  EXPECT_EQ(resumed(1)->vehiclePosition().x(), 3);
  EXPECT_EQ(resumed(1)->distanceTraveled(), 1);

  // A vehicle that is no longer in the catalogue drives as a jeep and keeps its id.
  auto unknown = resumed(50, 1.0, QStringLiteral("hovercraft"));
  EXPECT_EQ(unknown->vehicleId(), QStringLiteral("hovercraft"));
  EXPECT_EQ(unknown->vehicleConfig().id, QStringLiteral("jeep"));
  EXPECT_TRUE(unknown->toJson().contains(QStringLiteral("\"hovercraft\"")));
}

TEST_F(RiruziruLogicTest, AResumeOnASlopeStandsEveryVehicleOnItsWheels) {
  // Where the ground under a wheel lies higher than under the chassis centre: at 31.9 m the
  // formula's and the tank's front wheels would start with their centres below the ground line,
  // which holds only what comes from above.
  const struct {
    const char* vehicle;
    double x;
  } cases[] = {{"formule", 31.9}, {"tank", 31.8},   {"tank", 107.0},   {"formule", 140.8},
               {"jeep", 31.9},    {"monster", 900}, {"traktor", 450.5}};
  for (const auto& c : cases) {
    auto logic = resumed(c.x, 1.0, QString::fromLatin1(c.vehicle));
    for (int i = 0; i < 90; ++i) logic->update(kFrame);
    for (QPointF wheel : {logic->rearWheelPosition(), logic->frontWheelPosition()})
      EXPECT_GT(wheel.y(), groundAt(logic->terrainPoints(), wheel.x()))
          << c.vehicle << " at " << c.x;
  }
}

TEST_F(RiruziruLogicTest, ASavedStateThatCannotBePlayedIsRefused) {
  const QString good =
      R"({"vehicleId":"jeep","fuel":0.5,"distanceTraveled":10,"gravity":20,"fuelMultiplier":1})";
  ASSERT_NO_THROW(GameRiruziruLogic::fromJson(good));
  const QString bad[] = {
      QString(),
      QStringLiteral("[]"),
      QStringLiteral("{\"vehicleId\":\"jeep\"}"),
      QString(good).replace(QStringLiteral("\"jeep\""), QStringLiteral("7")),
      QString(good).replace(QStringLiteral("0.5"), QStringLiteral("\"0.5\"")),
      QString(good).replace(QStringLiteral("0.5"), QStringLiteral("1e999")),
      QString(good).replace(QStringLiteral(":10,"), QStringLiteral(":-1e999,")),
      QString(good).replace(QStringLiteral(":10,"), QStringLiteral(":1e999,")),
      // Growing the ground up to it would never end.
      QString(good).replace(QStringLiteral(":10,"), QStringLiteral(":100001,")),
      QString(good).replace(QStringLiteral(":10,"), QStringLiteral(":-1e300,")),
      QString(good).replace(QStringLiteral(":20,"), QStringLiteral(":null,")),
  };
  for (const QString& text : bad)
    EXPECT_THROW(GameRiruziruLogic::fromJson(text), ArcadeRestoreError) << text.toStdString();
  EXPECT_EQ(GameRiruziruLogic::fromJson(
                QString(good).replace(QStringLiteral(":10,"), QStringLiteral(":100000,")))
                ->distanceTraveled(),
            100000);
}

struct Pose {
  QPointF chassis, rear, front;
  double chassisAngle, rearAngle, frontAngle;
};

bool sameBits(double a, double b) { return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b); }

struct Ride {
  QList<Pose> poses;
  qsizetype groundPoints = 0;
};

// A new game from the start, or one resumed at `from`.
Ride ride(const QString& vehicle, double from) {
  GameRandom::fixSeed(5656);
  std::unique_ptr<GameRiruziruLogic> game =
      from > 0 ? resumed(from, 1.0, vehicle)
               : std::make_unique<GameRiruziruLogic>(vehicle, 1.0, 20.0);
  GameRiruziruLogic& logic = *game;
  logic.start();
  QList<Pose> poses;
  for (int i = 0; i < 1500 && !logic.isGameOver(); ++i) {
    // Frame times and controls as a player's: uneven frames, gas, a brake, a pause in neutral.
    const double dt = (i % 7 == 3) ? 0.05 : (i % 5 == 0 ? 0.012 : kFrame);
    logic.gasPressed = i % 400 < 300;
    logic.brakePressed = i % 400 >= 340;
    logic.update(dt);
    poses << Pose{logic.vehiclePosition(), logic.rearWheelPosition(), logic.frontWheelPosition(),
                  logic.vehicleAngle(),    logic.rearWheelAngle(),    logic.frontWheelAngle()};
  }
  return {poses, logic.terrainPoints().size()};
}

TEST_F(RiruziruLogicTest, OneScriptOfControlsGivesTheSameRideToTheBit) {
  const struct {
    const char* vehicle;
    double from;
  } rides[] = {{"jeep", 0}, {"raketa", 0}, {"monster", 50}};
  for (const auto& r : rides) {
    const QString vehicle = QString::fromLatin1(r.vehicle);
    const Ride one = ride(vehicle, r.from);
    const Ride two = ride(vehicle, r.from);
    const QList<Pose>& first = one.poses;
    const QList<Pose>& second = two.poses;
    ASSERT_EQ(first.size(), second.size());
    ASSERT_GT(first.size(), 100);
    if (r.from > 0) {
      EXPECT_GT(one.groundPoints, 240) << "the resumed ride should see the ground grow";
    }
    for (qsizetype i = 0; i < first.size(); ++i) {
      const Pose& a = first[i];
      const Pose& b = second[i];
      const bool same = sameBits(a.chassis.x(), b.chassis.x()) &&
                        sameBits(a.chassis.y(), b.chassis.y()) &&
                        sameBits(a.rear.x(), b.rear.x()) && sameBits(a.rear.y(), b.rear.y()) &&
                        sameBits(a.front.x(), b.front.x()) && sameBits(a.front.y(), b.front.y()) &&
                        sameBits(a.chassisAngle, b.chassisAngle) &&
                        sameBits(a.rearAngle, b.rearAngle) && sameBits(a.frontAngle, b.frontAngle);
      ASSERT_TRUE(same) << vehicle.toStdString() << " differs at step " << i;
    }
  }
}

}  // namespace
