#pragma once
// The wheels of the wheel morph: each terrain kind's target pattern on the player's square grid (a
// ring for asphalt, a wide filled oval for mud, a filled square for stairs, a thick horizontal bar
// for ice, a five-pointed star for spikes) and how well a drawing matches it, which sets the
// vehicle's speed factor.
//
// A grid is n rows of n cells, row 0 at the top and column 0 at the left; cell (r, k) has its
// centre at (k, r) in cell units. Roundings are to the nearest integer, halves away from zero.

#include <QList>

#include "game_logic/arcade/veda_vozeda/terrain_segment.h"

using WheelGrid = QList<QList<bool>>;

class WheelMatchResult {
 public:
  // The speed factor of a similarity: 1.0–1.2 from 0.9, 1.0 from 0.7, 0.65 from 0.5, 0.38 from 0.3,
  // else 0.18 (a wheel so poor that it ends the game unless replaced).
  static WheelMatchResult fromSimilarity(double similarity);
  // What any drawing scores against a pattern with no cells.
  static WheelMatchResult emptyPattern() { return WheelMatchResult(1.0, 1.0); }

  double similarity() const { return _similarity; }
  double speedFactor() const { return _speedFactor; }
  // The similarity in whole percent.
  int percent() const;
  // A similarity of 0.7 or more makes a correct wheel.
  bool isCorrect() const { return _similarity >= 0.7; }

 private:
  WheelMatchResult(double similarity, double speedFactor)
      : _similarity(similarity), _speedFactor(speedFactor) {}
  double _similarity;
  double _speedFactor;
};

class WheelShape {
 public:
  static WheelGrid empty(int n);
  static WheelGrid idealBitmap(TerrainKind kind, int n);
  // The drawing against a pattern of the same size: 0.6 × the overlap share (intersection over
  // union) + 0.4 × the share of the pattern covered.
  static WheelMatchResult evaluate(const WheelGrid& drawn, const WheelGrid& ideal);
  static int cellCount(const WheelGrid& grid);

 private:
  static WheelGrid circle(int n);
  static WheelGrid fatOval(int n);
  static WheelGrid square(int n);
  static WheelGrid blade(int n);
  static WheelGrid star(int n);
};
