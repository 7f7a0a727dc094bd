/*
 * Builds a target pattern by testing each cell of an n by n grid against a geometric rule, then
 * scores a drawing by counting cells. The shapes share one grid walker and differ only in the rule
 * they hand to it; their sizes scale with n. The score blends two ratios into a similarity, which
 * a table of thresholds turns into a speed factor. Nothing is stored between calls, so a pattern
 * can be rebuilt whenever it is needed.
 */
#include "game_logic/arcade/veda_vozeda/wheel_shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vv_wheel {

int rounded(double value) { return int(std::lround(value)); }

template <class Inside>
WheelGrid gridWhere(int n, Inside inside) {
  WheelGrid grid = WheelShape::empty(n);
  for (int r = 0; r < n; ++r)
    for (int k = 0; k < n; ++k) grid[r][k] = inside(r, k);
  return grid;
}

// For an even n the centre falls between cells: n = 4 gives 1.5, n = 5 gives 2.0.
double centreOf(int n) { return (n - 1) / 2.0; }

double distanceFromCentre(int r, int k, double c) { return std::hypot(k - c, r - c); }

}  // namespace vv_wheel

WheelMatchResult WheelMatchResult::fromSimilarity(double s) {
  // The thresholds run from the top down, so each test needs only a lower bound. The top band
  // rises with the similarity: 0.95 gives 1.1 and 1.0 gives 1.2.
  if (s >= 0.9) return WheelMatchResult(s, 1 + (s - 0.9) * 2);
  if (s >= 0.7) return WheelMatchResult(s, 1.0);
  if (s >= 0.5) return WheelMatchResult(s, 0.65);
  if (s >= 0.3) return WheelMatchResult(s, 0.38);
  return WheelMatchResult(s, 0.18);
}

// Rounding is for display only: 0.697 reads as 70 percent, yet isCorrect compares the unrounded
// value and refuses it.
int WheelMatchResult::percent() const { return vv_wheel::rounded(_similarity * 100); }

WheelGrid WheelShape::empty(int n) {
  // A negative n is taken as 0, because a list cannot have a negative length.
  return WheelGrid(std::max(n, 0), QList<bool>(std::max(n, 0), false));
}

WheelGrid WheelShape::idealBitmap(TerrainKind kind, int n) {
  switch (kind) {
    case TerrainKind::asphalt:
      return circle(n);
    case TerrainKind::mud:
      return fatOval(n);
    case TerrainKind::stairs:
      return square(n);
    case TerrainKind::ice:
      return blade(n);
    case TerrainKind::spikes:
      return star(n);
  }
  return empty(n);
}

WheelGrid WheelShape::circle(int n) {
  const double c = vv_wheel::centreOf(n);
  const double outer = 0.82 * c;
  return vv_wheel::gridWhere(n, [&](int r, int k) {
    const double d = vv_wheel::distanceFromCentre(r, k, c);
    // With n = 11, c is 5 and the ring spans distances 1.435 to 4.1, so the middle row fills
    // columns 1–3 and 7–9.
    return 0.35 * outer <= d && d <= outer;
  });
}

WheelGrid WheelShape::fatOval(int n) {
  const double c = vv_wheel::centreOf(n);
  return vv_wheel::gridWhere(n, [&](int r, int k) {
    const double x = (k - c) / (0.88 * c);
    const double y = (r - c) / (0.55 * c);
    return std::sqrt(x * x + y * y) <= 1;
  });
}

WheelGrid WheelShape::square(int n) {
  // The margin is at least one cell, even on small grids. With n = 16 it is 2, so rows and columns
  // 2–13 are filled.
  const int m = std::max(vv_wheel::rounded(0.1 * n), 1);
  return vv_wheel::gridWhere(
      n, [&](int r, int k) { return m <= r && r <= n - m - 1 && m <= k && k <= n - m - 1; });
}

WheelGrid WheelShape::blade(int n) {
  // With n = 16 the bar covers rows 6–10 and columns 1–14. An even n has no middle row, so the
  // lower of the two central ones is used.
  const int mid = n / 2;
  const int a = std::max(vv_wheel::rounded(0.12 * n), 1);
  const int b = std::max(vv_wheel::rounded(0.08 * n), 1);
  return vv_wheel::gridWhere(
      n, [&](int r, int k) { return std::abs(r - mid) <= a && b <= k && k <= n - b - 1; });
}

WheelGrid WheelShape::star(int n) {
  const double c = vv_wheel::centreOf(n);
  const double outer = 0.88 * c;
  const double inner = 0.4 * outer;
  constexpr double kPoint = 2 * std::numbers::pi / 5;
  constexpr double kHalf = std::numbers::pi / 5;
  return vv_wheel::gridWhere(n, [&](int r, int k) {
    // Measured from straight up, so one point stands upright.
    double theta = std::fmod(std::atan2(r - c, k - c) + std::numbers::pi / 2, kPoint);
    // fmod keeps the sign of its first argument, so angles up and to the left come out negative;
    // one step brings them into 0..kPoint.
    if (theta < 0) theta += kPoint;
    double limit;
    // The edge runs linearly in the angle from outer at a point to inner at the notch halfway to
    // the next, then back out. With n = 11 that is 4.4 down to 1.76.
    if (theta <= kHalf) {
      const double t = theta / kHalf;
      limit = (1 - t) * outer + t * inner;
    } else {
      const double t = (theta - kHalf) / kHalf;
      limit = (1 - t) * inner + t * outer;
    }
    return vv_wheel::distanceFromCentre(r, k, c) <= limit;
  });
}

int WheelShape::cellCount(const WheelGrid& grid) {
  int count = 0;
  for (const QList<bool>& row : grid) count += int(std::count(row.cbegin(), row.cend(), true));
  return count;
}

WheelMatchResult WheelShape::evaluate(const WheelGrid& drawn, const WheelGrid& ideal) {
  // The drawing's row count sets the area compared; pattern cells beyond it are not counted.
  const qsizetype n = drawn.size();
  int both = 0;
  int idealCount = 0;
  int drawnCount = 0;
  for (qsizetype r = 0; r < n; ++r) {
    for (qsizetype k = 0; k < n; ++k) {
      // A pattern of another size counts as empty where it has no cell.
      const bool d = k < drawn[r].size() && drawn[r][k];
      const bool i = r < ideal.size() && k < ideal[r].size() && ideal[r][k];
      both += d && i;
      idealCount += i;
      drawnCount += d;
    }
  }
  // Must precede the division by idealCount below.
  if (idealCount == 0) return WheelMatchResult::emptyPattern();
  // Shared cells are in both counts, so they are taken off once. With 40 ideal, 40 drawn and 30
  // shared cells, the union is 50, the similarity 0.6 × 0.6 + 0.4 × 0.75 = 0.66, and the speed
  // factor 0.65.
  const int united = idealCount + drawnCount - both;
  const double iou = united == 0 ? 0.0 : double(both) / united;
  const double s = std::clamp(0.6 * iou + 0.4 * double(both) / idealCount, 0.0, 1.0);
  return WheelMatchResult::fromSimilarity(s);
}
