// The hill climber's frame: one step of the game with gas held plus painting the 1280 × 720 scene
// into an image, against the yardstick of a bare physics world holding the same ground pieces and
// the same vehicle, stepped alone with its rear motor driving, measured in the same run. Taken at
// the start and at 1,000 m (where the ground has grown to some 1,900 points), and the frame in
// which the ground grows there (the body rebuilt over all points, the cans laid anew).
//
// The game's step is also timed alone, without the painting: its ratio near 1 says the game adds
// little to the world step; one far above it would show work done per step over the whole ground
// (every point, every can) instead of the part around the vehicle.

#include <box2d/box2d.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "game_logic/arcade/riruziru/riruziru_logic.h"
#include "screens/games/action/riruziru_painter.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kFrames = 240;
constexpr int kRounds = 5;
constexpr int kGrowthRounds = 20;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The yardstick: the engine alone with the game's ground and a jeep, as the game builds them.
struct BareWorld {
  explicit BareWorld(double atX) : world(b2Vec2(0, -20)) {
    QList<QPointF> points = GameRiruziruLogic::generateTerrainPoints(240, 0);
    while (points.last().x() < atX + 80)
      points << GameRiruziruLogic::generateTerrainPoints(120, points.last().x() + 0.6);
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    const qsizetype n = points.size();
    for (qsizetype first = 0; first < n - 1; first += 199) {
      const qsizetype last = std::min<qsizetype>(first + 199, n - 1);
      std::vector<b2Vec2> vertices;
      for (qsizetype i = last; i >= first; --i)
        vertices.emplace_back(float(points[i].x()), float(points[i].y()));
      const QPointF before = first > 0 ? points[first - 1] : 2 * points[0] - points[1];
      const QPointF after = last < n - 1 ? points[last + 1] : 2 * points[last] - points[last - 1];
      b2ChainShape chain;
      chain.CreateChain(vertices.data(), int32(vertices.size()),
                        b2Vec2(float(after.x()), float(after.y())),
                        b2Vec2(float(before.x()), float(before.y())));
      b2FixtureDef fixture;
      fixture.shape = &chain;
      fixture.friction = 0.8f;
      fixture.restitution = 0.05f;
      fixture.density = 1;
      ground->CreateFixture(&fixture);
    }
    const float y = float(GameRiruziruLogic::terrainY(atX) + 0.42 + 0.325 + 0.3);
    b2BodyDef chassisDef;
    chassisDef.type = b2_dynamicBody;
    chassisDef.position.Set(float(atX), y);
    chassisDef.linearDamping = 0.1f;
    chassisDef.angularDamping = 1.0f;
    chassis = world.CreateBody(&chassisDef);
    b2PolygonShape box;
    box.SetAsBox(1.1f, 0.325f);
    b2FixtureDef boxFixture;
    boxFixture.shape = &box;
    boxFixture.density = 2;
    boxFixture.friction = 0.3f;
    boxFixture.restitution = 0.05f;
    boxFixture.filter.groupIndex = -1;
    chassis->CreateFixture(&boxFixture);
    for (float side : {-1.0f, 1.0f}) {
      b2BodyDef wheelDef;
      wheelDef.type = b2_dynamicBody;
      wheelDef.position.Set(float(atX) + side * 0.616f, y - 0.325f);
      wheelDef.angularDamping = 1.5f;
      b2Body* wheel = world.CreateBody(&wheelDef);
      b2CircleShape circle;
      circle.m_radius = 0.42f;
      b2FixtureDef wheelFixture;
      wheelFixture.shape = &circle;
      wheelFixture.density = 2.5f;
      wheelFixture.friction = 0.9f;
      wheelFixture.restitution = 0.1f;
      wheelFixture.filter.groupIndex = -1;
      wheel->CreateFixture(&wheelFixture);
      b2RevoluteJointDef joint;
      joint.Initialize(chassis, wheel, wheel->GetPosition());
      joint.enableMotor = side < 0;
      joint.motorSpeed = -14;
      joint.maxMotorTorque = side < 0 ? 150 : 0;
      world.CreateJoint(&joint);
    }
  }

  b2World world;
  b2Body* chassis = nullptr;
};

double bareStepMs(double atX) {
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    BareWorld bare(atX);
    const auto start = Clock::now();
    for (int i = 0; i < kFrames; ++i) bare.world.Step(float(kFrame), 10, 10);
    best = std::min(best, msSince(start) / kFrames);
  }
  return best;
}

std::unique_ptr<GameRiruziruLogic> resumedAt(double x) {
  return GameRiruziruLogic::fromJson(
      QStringLiteral(R"({"vehicleId":"jeep","fuel":1,"distanceTraveled":%1,"gravity":20,)"
                     R"("fuelMultiplier":1})")
          .arg(x, 0, 'g', 17));
}

// A frame of the game; without an image, its step alone.
void frame(GameRiruziruLogic& logic, QImage* image) {
  logic.update(kFrame);
  if (!image) return;
  QPainter painter(image);
  paintRiruziru(painter, logic, image->size());
}

// The frames of a ride with gas held, without the ones in which the ground grew.
double frameMs(double atX, QImage* image) {
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    std::unique_ptr<GameRiruziruLogic> logic =
        atX <= 3 ? std::make_unique<GameRiruziruLogic>(QStringLiteral("jeep"), 1.0, 20.0)
                 : resumedAt(atX);
    logic->start();
    logic->gasPressed = true;
    double total = 0;
    int counted = 0;
    for (int i = 0; i < kFrames; ++i) {
      const qsizetype points = logic->terrainPoints().size();
      const auto start = Clock::now();
      frame(*logic, image);
      const double ms = msSince(start);
      if (logic->terrainPoints().size() == points) {
        total += ms;
        ++counted;
      }
    }
    if (counted > 0) best = std::min(best, total / counted);
  }
  return best;
}

// The frame in which the ground grows: a resume just short of a growth, then the vehicle moved
// past the point.
double growthMs(double atX, QImage* image) {
  // Resumed at x the ground ends at the first 143.4 + 72·k ≥ x + 80; a growth follows once the
  // chassis passes that end less 80.
  double end = 143.4;
  while (end < atX + 80) end += 72;
  const double trigger = end - 80;
  double best = 1e9;
  for (int round = 0; round < kGrowthRounds; ++round) {
    std::unique_ptr<GameRiruziruLogic> logic = resumedAt(trigger - 0.5);
    logic->gasPressed = true;
    VehicleBodySet& vehicle = logic->vehicle();
    const QPointF shift(1.0, 0);
    for (PhysicsBody body : {vehicle.chassis, vehicle.rearWheel, vehicle.frontWheel})
      body.setTransform(body.position() + shift, body.angle());
    const qsizetype points = logic->terrainPoints().size();
    const auto start = Clock::now();
    frame(*logic, image);
    const double ms = msSince(start);
    if (logic->terrainPoints().size() != points) best = std::min(best, ms);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
  frameMs(3, &image);  // warm: fonts, caches

  const struct {
    const char* where;
    double x;
  } places[] = {{"start", 3}, {"1000 m", 1000}};
  double bareAtDistance = 0;
  for (const auto& place : places) {
    const double bare = bareStepMs(place.x);
    const double game = frameMs(place.x, &image);
    const double step = frameMs(place.x, nullptr);
    std::printf("%-7s frame (step + 1280x720 painting) %.3f ms, bare world step %.3f ms: x%.1f\n",
                place.where, game, bare, game / bare);
    std::printf("%-7s the game's step alone %.4f ms: x%.1f of the bare step\n", place.where, step,
                step / bare);
    bareAtDistance = bare;
  }
  const double growth = growthMs(1000, &image);
  std::printf("1000 m  frame in which the ground grows %.3f ms: x%.1f of the bare step\n", growth,
              growth / bareAtDistance);
  return 0;
}
