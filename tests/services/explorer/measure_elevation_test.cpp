// Measuring: the sphere's sums.

#include "services/explorer/measure_elevation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace measure_elevation_test_detail {

using namespace measure_elevation;

// `n` points 100 m apart going north from (49.5, 15.5).
QList<geo::LatLng> northward(int n) {
  QList<geo::LatLng> points;
  const double step = 100 / kEarthRadiusMetres * 180 / M_PI;
  for (int i = 0; i < n; ++i) points << geo::LatLng{49.5 + i * step, 15.5};
  return points;
}

}  // namespace measure_elevation_test_detail

using namespace measure_elevation_test_detail;

TEST(MeasureElevation, TotalsAreHaversineSumsOnTheSixThousandKilometreSphere) {
  // A degree of latitude on a sphere of 6 371 km.
  EXPECT_NEAR(haversineMetres({49, 15}, {50, 15}), 6'371'000 * M_PI / 180, 1e-6);
  EXPECT_NEAR(haversineMetres({0, 0}, {0, 90}), 6'371'000 * M_PI / 2, 1e-6);
  EXPECT_EQ(measureTotalMetres({}), 0);
  EXPECT_EQ(measureTotalMetres({{49, 15}}), 0);
  EXPECT_NEAR(measureTotalMetres(northward(11)), 1000, 1e-6);
  // There and back counts both ways.
  EXPECT_NEAR(measureTotalMetres({{49, 15}, {49, 15.01}, {49, 15}}),
              2 * haversineMetres({49, 15}, {49, 15.01}), 1e-9);
}
