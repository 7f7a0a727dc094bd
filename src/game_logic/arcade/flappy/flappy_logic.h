#pragma once
// Flappy: a bird at a fixed x falls under gravity and a flap throws it up; pipes with a gap scroll
// in from the right. Positions are fractions of the play area (x from the left, y from the top, y
// growing downwards), so both axes scale to any size; velocities are in those units per second.
//
// The bird crashes at the top or bottom edge of the area or on a pipe; every pipe it leaves
// behind scores one. A step scores before it tests the pipes, so a pipe passed in the step that
// also hits keeps its point. Nothing moves until the first flap.

#include <QList>
#include <QString>

struct FlappyVariantInfo {
  const char* id;
  double gapHeight;
  double pipeSpeed;
};
// "easy", "normal", "hard" in that order.
const QList<FlappyVariantInfo>& flappyVariants();
// The variant of `id`; "normal" for an id it does not know.
const FlappyVariantInfo& flappyVariant(const QString& id);

// A rectangle by its edges, in world units (y downwards). Two boxes collide only when they overlap
// with an area: boxes that touch along an edge do not.
struct FlappyBox {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool overlaps(const FlappyBox& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
  bool operator==(const FlappyBox&) const = default;
};

struct FlappyPipe {
  double x = 0;          // left edge of both pipes
  double gapTop = 0;     // lower end of the top pipe
  double gapBottom = 0;  // upper end of the bottom pipe
  bool passed = false;
  bool operator==(const FlappyPipe&) const = default;

  FlappyBox topBox() const;     // from the top edge down to the gap
  FlappyBox bottomBox() const;  // from the gap down to the bottom edge
};

struct FlappyGame {
  static constexpr double kBirdX = 0.22;
  static constexpr double kBirdWidth = 0.08;
  static constexpr double kBirdHeight = 0.055;
  static constexpr double kEdgeMargin = kBirdHeight / 2;
  static constexpr double kGravity = 1.8;
  static constexpr double kMaxFallSpeed = 1.5;
  static constexpr double kFlapVelocity = -0.65;
  static constexpr double kPipeWidth = 0.14;
  static constexpr double kStartY = 0.45;
  static constexpr double kFirstPipeX = 0.85;
  static constexpr double kLaterPipeX = 1.14;
  static constexpr double kSpawnBelowX = 0.45;
  // A saved gap larger than this leaves no room for a gap's top between its limits.
  static constexpr double kMaxGapHeight = 0.8;

  double gapHeight = 0.3;
  double pipeSpeed = 0.3;
  double birdY = kStartY;
  double birdVelocity = 0;
  bool waitingForStart = true;
  QList<FlappyPipe> pipes;  // spawn order, left-most first
  int score = 0;
  bool isGameOver = false;

  // A new game of the variant: the bird at rest at 0.45 and one pipe at 0.85.
  static FlappyGame create(const FlappyVariantInfo& variant);
  // A pipe at `x` whose gap is drawn from the class's generator: its centre is 0.25 + 0.45·r, its
  // top kept within [0.1, 0.9 − gapHeight].
  static FlappyPipe spawnPipe(double x, double gapHeight);

  // Advances the game by `dt` seconds (the caller keeps dt small; see FrameSteps).
  void update(double dt);
  // Sets the velocity to the flap's (whatever it was) and ends the wait; nothing once over.
  void flap();
  // The bird's hit box, 0.08 wide and 0.055 high around its centre.
  FlappyBox birdBox() const;

  // The eight keys in their order; integers are accepted for the reals.
  QString toJson() const;
  static FlappyGame fromJson(const QString& text);

  bool operator==(const FlappyGame&) const = default;
};
