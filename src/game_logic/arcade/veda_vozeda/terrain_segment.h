#pragma once
// The wheel morph's strip of terrain: segments of five kinds laid end to end, each with a gently
// rolling ground profile. The kinds differ only in the wheel the player has to draw for them and in
// their look; every kind drives the same.
//
// Ground heights are fractions of the view's height from its top edge (0 top, 1 bottom), so a
// larger value is lower ground. Positions and widths are track units.
//
// Every batch the generator deals starts on asphalt; each later segment of the batch repeats the
// kind before it with probability 0.4 and takes each of the four other kinds with 0.15. The draws
// come from the game's "veda-vozeda" GameRandom unless a caller (a test) scripts them.

#include <QList>
#include <array>
#include <functional>
#include <optional>

enum class TerrainKind { asphalt, mud, stairs, ice, spikes };

inline constexpr std::array<TerrainKind, 5> kTerrainKinds = {TerrainKind::asphalt, TerrainKind::mud,
                                                             TerrainKind::stairs, TerrainKind::ice,
                                                             TerrainKind::spikes};

struct TerrainSegment {
  static constexpr int kSamples = 20;

  double startX = 0;
  double width = 0;
  TerrainKind kind = TerrainKind::asphalt;
  // Heights at 20 evenly spaced points, the first at the left end, the last at the right end.
  std::array<double, kSamples> profile{};

  double endX() const { return startX + width; }
  bool contains(double x) const { return startX <= x && x < startX + width; }
  // Linear between neighbouring samples; exactly the last sample at the right end.
  double heightAt(double x) const;
  // The change of height per whole segment width (not per track unit).
  double slopeAt(double x) const;
};

// Where the generator's random numbers come from: a value in [0, 1) and an integer in [0, bound).
struct TerrainDraws {
  std::function<double()> unit;
  std::function<int(int bound)> below;
  // The game's own generator, kept for the life of the program.
  static TerrainDraws gameRandom();
};

class TerrainGenerator {
 public:
  static constexpr double kAmplitude = 0.0324;
  static constexpr double kRepeatChance = 0.4;

  // `count` segments of `width` laid from `start`, the first always asphalt.
  static QList<TerrainSegment> generate(int count, double width, double start);
  static QList<TerrainSegment> generate(int count, double width, double start,
                                        const TerrainDraws& draws);
};
