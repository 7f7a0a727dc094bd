// Measuring and the elevation profile of a measured line: the sphere's sums, which points are
// sent, the profile built from the answer (a missing elevation keeps later points at their true
// distance) and the service against the stand-in server's elevations.

#include "services/explorer/measure_elevation.h"

#include <gtest/gtest.h>

#include <QUrlQuery>
#include <cmath>

#include "config/map_tile_config.h"
#include "devserver/dev_server.h"
#include "support/run_task.h"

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

TEST(MeasureElevation, SamplingKeepsTheLastPointAndAtMostOneHundredAndOne) {
  const struct {
    int count;
    int sent;
    int secondIndex;
    int beforeLast;
  } cases[] = {
      {1, 1, -1, -1},    {2, 2, 1, 0},       {100, 100, 1, 98}, {101, 51, 2, 98},
      {150, 76, 2, 148}, {200, 101, 2, 198}, {201, 68, 3, 198}, {1000, 101, 10, 990},
  };
  for (const auto& c : cases) {
    const QList<int> indices = sampledIndices(c.count);
    ASSERT_EQ(indices.size(), c.sent) << c.count;
    EXPECT_EQ(indices.first(), 0);
    EXPECT_EQ(indices.last(), c.count - 1) << c.count;
    if (c.secondIndex >= 0) {
      EXPECT_EQ(indices[1], c.secondIndex) << c.count;
    }
    if (c.beforeLast >= 0) {
      EXPECT_EQ(indices[indices.size() - 2], c.beforeLast) << c.count;
    }
    EXPECT_LE(indices.size(), kMaxSampled);
  }
  EXPECT_TRUE(sampledIndices(0).isEmpty());
}

TEST(MeasureElevation, LocationsAreShortestDecimalsJoinedByBars) {
  EXPECT_EQ(locationsText({{49.5, 15}, {0.1, -17.25}, {0.1 + 0.2, 1.0 / 3}}),
            QStringLiteral("49.5,15|0.1,-17.25|0.30000000000000004,0.3333333333333333"));
  EXPECT_EQ(locationsText({}), QString());
  // Near the zero meridian and the equator: plain decimals, never an exponent.
  EXPECT_EQ(locationsText({{0.00001, -0.0000025}, {1e-9, 0}}),
            QStringLiteral("0.00001,-0.0000025|0.000000001,0"));
}

TEST(MeasureElevation, AMissingElevationDropsItsPairButNotItsDistance) {
  const QList<geo::LatLng> sampled = northward(4);
  const Json results = Json::parse(R"([{"elevation": 300}, {"elevation": null}, {},
                                       {"elevation": 312.5}])");
  const TrailProfile profile = profileFromResults(results, sampled);
  ASSERT_EQ(profile.size(), 2);
  EXPECT_EQ(profile[0], (ProfilePoint{0, 300}));
  // The last point stays 300 m from the start although the two before it have no elevation.
  EXPECT_NEAR(profile[1].x, 300, 1e-6);
  EXPECT_EQ(profile[1].y, 312.5);
  // A first point without elevation: the next one is still 100 m out.
  const TrailProfile late =
      profileFromResults(Json::parse(R"([{"elevation": null}, {"elevation": 5}])"), sampled);
  ASSERT_EQ(late.size(), 1);
  EXPECT_NEAR(late[0].x, 100, 1e-6);
  // Fewer results than points: the profile ends early; more is an error.
  EXPECT_EQ(profileFromResults(Json::array(), sampled).size(), 0);
  EXPECT_THROW(profileFromResults(Json::parse("[{},{},{},{},{}]"), sampled), std::runtime_error);
  EXPECT_THROW(profileFromResults(Json::object(), sampled), std::runtime_error);
}

class ElevationServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    map_tile_config::pointAllAt(server.url().toString());
  }
  void TearDown() override { map_tile_config::pointAllAt(QString()); }
  QList<QStringList> sentLocations() const {
    QList<QStringList> out;
    for (const auto& request : server.requests())
      if (request.path == u"/v1/srtm90m")
        out << QUrlQuery(request.query)
                   .queryItemValue(QStringLiteral("locations"), QUrl::FullyDecoded)
                   .split(u'|');
    return out;
  }
  devserver::DevServer server;
  ElevationService service;
};

TEST_F(ElevationServiceTest, SendsTheSampledPointsWithoutTheTokenAndBuildsTheProfile) {
  QList<geo::LatLng> points = northward(150);
  // The stand-in's point without data lies at an even index, so it is sent.
  points[10] = {49.75, 15.75};
  const std::optional<TrailProfile> profile =
      testing_support::runTask(service.fetchProfile(points));
  ASSERT_TRUE(profile);
  const QList<QStringList> sent = sentLocations();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].size(), 76);
  EXPECT_EQ(sent[0][5], QStringLiteral("49.75,15.75"));
  EXPECT_EQ(sent[0].last(), locationsText({points.last()}));
  EXPECT_TRUE(server.requests().last().header("Authorization").isEmpty());
  // One pair less than sent, and the last one at the whole sampled length.
  ASSERT_EQ(profile->size(), 75);
  QList<geo::LatLng> sampled;
  for (int i : sampledIndices(150)) sampled << points[i];
  EXPECT_NEAR(profile->last().x, measureTotalMetres(sampled), 1e-6);
  for (qsizetype i = 1; i < profile->size(); ++i) EXPECT_GT((*profile)[i].x, (*profile)[i - 1].x);
}

TEST_F(ElevationServiceTest, AnErrorStatusOrAStallThrows) {
  // An error status.
  map_tile_config::setBase(map_tile_config::OutsideService::elevation,
                           server.url().toString() + QStringLiteral("/nothing"));
  EXPECT_THROW(testing_support::runTask(service.fetchProfile(northward(3))), std::exception);
  // A stalled answer ends at the deadline.
  map_tile_config::pointAllAt(server.url().toString());
  server.holdAnswers(QStringLiteral("/v1/srtm90m"));
  service.setAnswerDeadline(std::chrono::milliseconds(300));
  EXPECT_THROW(testing_support::runTask(service.fetchProfile(northward(3))), std::exception);
}
