/*
 * Deals strips of rolling ground and reads them back by track position. Segments are laid end to
 * end, and each draws its kind first and then its profile from one TerrainDraws, so the order of
 * the draws decides the strip. Height and slope both go through sampleAt, which turns a position
 * into a pair of neighbouring samples.
 */
#include "game_logic/arcade/veda_vozeda/terrain_segment.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game_logic/arcade/game_random.h"

namespace vv_terrain {

struct Sample {
  double p;
  int i;
};

// Positions outside the segment are clamped to its ends, and i stops at 18 so that sample i + 1
// exists. With startX 10 and width 5, x = 12.5 gives p = 9.5 and i = 9; the right end gives p = 19
// and i = 18.
Sample sampleAt(const TerrainSegment& segment, double x) {
  const double t = std::clamp((x - segment.startX) / segment.width, 0.0, 1.0);
  const double p = (TerrainSegment::kSamples - 1) * t;
  const int i = int(std::clamp(p, 0.0, double(TerrainSegment::kSamples - 2)));
  return {p, i};
}

TerrainKind pickKind(int index, TerrainKind previous, const TerrainDraws& draws) {
  if (index == 0) return TerrainKind::asphalt;
  if (draws.unit() < TerrainGenerator::kRepeatChance) return previous;
  // Drawn again until it differs, so the other four kinds stay equally likely.
  for (;;) {
    const TerrainKind kind = kTerrainKinds[std::size_t(draws.below(int(kTerrainKinds.size())))];
    if (kind != previous) return kind;
  }
}

std::array<double, TerrainSegment::kSamples> profileOf(const TerrainDraws& draws) {
  const double phase = draws.unit() * 2 * std::numbers::pi;
  const double frequency = draws.unit() * 1.5 + 0.5;
  constexpr double a = TerrainGenerator::kAmplitude;
  std::array<double, TerrainSegment::kSamples> profile{};
  for (int j = 0; j < TerrainSegment::kSamples; ++j) {
    const double wave = std::sin(
        double(j) / (TerrainSegment::kSamples - 1) * 2 * std::numbers::pi * frequency + phase);
    // Wave and jitter together stay within 0.0324 + 0.00486 of 0.75, about 0.713 to 0.787, so the
    // clamp is only an outer bound.
    profile[std::size_t(j)] =
        std::clamp(wave * a + 0.75 + (draws.unit() - 0.5) * a * 0.3, 0.5, 0.92);
  }
  return profile;
}

}  // namespace vv_terrain

double TerrainSegment::heightAt(double x) const {
  const auto [p, i] = vv_terrain::sampleAt(*this, x);
  const double here = profile[std::size_t(i)];
  return here + (profile[std::size_t(i) + 1] - here) * (p - i);
}

double TerrainSegment::slopeAt(double x) const {
  const int i = vv_terrain::sampleAt(*this, x).i;
  // Samples lie 1/19 of the width apart, hence the factor of 19.
  return (profile[std::size_t(i) + 1] - profile[std::size_t(i)]) * (kSamples - 1);
}

TerrainDraws TerrainDraws::gameRandom() {
  return {[] { return GameRandom::forClass(u"veda-vozeda").nextDouble(); },
          [](int bound) { return GameRandom::forClass(u"veda-vozeda").nextInt(bound); }};
}

QList<TerrainSegment> TerrainGenerator::generate(int count, double width, double start) {
  return generate(count, width, start, TerrainDraws::gameRandom());
}

QList<TerrainSegment> TerrainGenerator::generate(int count, double width, double start,
                                                 const TerrainDraws& draws) {
  QList<TerrainSegment> segments;
  TerrainKind previous = TerrainKind::asphalt;
  double x = start;
  for (int i = 0; i < count; ++i) {
    TerrainSegment segment;
    segment.kind = vv_terrain::pickKind(i, previous, draws);
    segment.profile = vv_terrain::profileOf(draws);
    segment.startX = x;
    segment.width = width;
    segments << segment;
    x += width;
    previous = segment.kind;
  }
  return segments;
}
