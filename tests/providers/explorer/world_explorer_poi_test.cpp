// The state holder's points of interest over the stand-in server's Overpass rows, the real
// settings and boxes and a fixed clock: the categories from the preference, the reload rule (30
// minutes, the grown area, the categories of the last load), switching the last category off,
// a failure of every service, and a load asked while another runs.

#include <gtest/gtest.h>

#include "config/map_tile_config.h"
#include "devserver/dev_server.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/explorer/world_explorer_provider.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/poi_stand_in.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "utils/clock.h"
#include "utils/spawn.h"

namespace world_explorer_poi_test_detail {

using namespace std::chrono_literals;
using testing_support::runTask;

// A view of the camp 0.02° wide and high: its grown area reaches 0.006° past each edge.
const GeoPoint kSouthWest{49.33, 17.98};
const GeoPoint kNorthEast{49.35, 18.00};

GeoPoint east(GeoPoint point, double degrees) { return {point.lat, point.lng + degrees}; }

class ExplorerPoiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SecureStore::install(&secure);
    Clock::install(&clock);
    PreferenceStore::setInstance(prefs);
    runTask(database.init());
    ASSERT_TRUE(server.start());
    map_tile_config::pointAllAt(server.url().toString());
  }
  void TearDown() override {
    server.releaseHeld();
    explorer.reset();
    testing_support::closeAllBoxes();
    map_tile_config::pointAllAt(QString());
    PreferenceStore::setInstance(nullptr);
    Clock::install(nullptr);
    SecureStore::install(nullptr);
  }

  WorldExplorerProvider& holder() {
    if (explorer) return *explorer;
    WorldExplorerProvider::Sources sources;
    sources.position = [](const QString&) -> std::unique_ptr<PositionSource> { return nullptr; };
    sources.preferences = [this] { return prefs; };
    sources.print = [this](const QString& line) { printed << line; };
    sources.isAdmin = [] { return false; };
    explorer = std::make_unique<WorldExplorerProvider>(
        nullptr, nullptr, &trails, std::make_unique<SettingsService>(), sources);
    runTask(explorer->init());
    return *explorer;
  }
  void store(QStringList names) {
    runTask(prefs->setStringList(QStringLiteral("explorer_poi_categories"), std::move(names)));
  }
  std::optional<QStringList> stored() {
    return runTask(prefs->getStringList(QStringLiteral("explorer_poi_categories")));
  }
  PoiLoadResult load(GeoPoint sw = kSouthWest, GeoPoint ne = kNorthEast, bool force = false) {
    return runTask(holder().loadPoi(sw, ne, force));
  }
  int overpassRequests() const { return int(testing_support::poiRequests(server).size()); }
  QList<qint64> markerIds() {
    QList<qint64> ids;
    for (const PoiMarker& marker : holder().poiMarkers()) ids << marker.id;
    return ids;
  }

  FakeSecureStore secure;
  FixedClock clock{QDateTime(QDate(2026, 7, 2), QTime(10, 0))};
  std::shared_ptr<PreferenceStore> prefs = std::make_shared<FakePreferenceStore>();
  DatabaseService database;
  ExplorerTrailService trails;
  devserver::DevServer server;
  QStringList printed;
  std::unique_ptr<WorldExplorerProvider> explorer;
};

}  // namespace world_explorer_poi_test_detail

using namespace world_explorer_poi_test_detail;

TEST_F(ExplorerPoiTest, AFirstStartLoadsItsFourCategoriesAndSmallPansReuseThem) {
  EXPECT_EQ(holder().poiCategories(), defaultPoiCategories());
  EXPECT_FALSE(stored());
  EXPECT_TRUE(holder().poiNeedsLoad(kSouthWest, kNorthEast));
  EXPECT_EQ(load(), PoiLoadResult::loaded);
  ASSERT_EQ(overpassRequests(), 1);
  const QString sent = testing_support::poiQueryOf(server.requests().last());
  EXPECT_EQ(sent, poi_overpass::buildQuery(defaultPoiCategories(),
                                           poi_overpass::enlargedBox(kSouthWest, kNorthEast)));
  EXPECT_EQ(sent.count(QStringLiteral("](")), 14);
  // Water, shelter, medical and rescue of the camp; its peak, viewpoints, ruins and fuel are not
  // asked for, and the shelter that is also a viewpoint is a viewpoint.
  EXPECT_EQ(markerIds(), (QList<qint64>{9101, 9102, 9107, 9108, 9110, 9111, 9112}));
  EXPECT_FALSE(holder().poiLoading());

  // 10 % of the width within 30 minutes: nothing; 40 %: a load.
  clock.advanceMs(29 * 60 * 1000);
  EXPECT_EQ(load(east(kSouthWest, 0.002), east(kNorthEast, 0.002)), PoiLoadResult::skipped);
  EXPECT_EQ(overpassRequests(), 1);
  EXPECT_EQ(load(east(kSouthWest, 0.008), east(kNorthEast, 0.008)), PoiLoadResult::loaded);
  EXPECT_EQ(overpassRequests(), 2);
  // The same view after 30 minutes is loaded again; a forced load does not wait for that.
  clock.advanceMs(30 * 60 * 1000);
  EXPECT_TRUE(holder().poiNeedsLoad(east(kSouthWest, 0.008), east(kNorthEast, 0.008)));
  EXPECT_EQ(load(east(kSouthWest, 0.008), east(kNorthEast, 0.008), true), PoiLoadResult::loaded);
  EXPECT_EQ(load(east(kSouthWest, 0.008), east(kNorthEast, 0.008), true), PoiLoadResult::loaded);
  EXPECT_EQ(overpassRequests(), 4);
}

TEST_F(ExplorerPoiTest, StoredCategoriesKeepTheirOrderAndDropUnknownNames) {
  const struct {
    QStringList stored;
    QList<PoiCategory> enabled;
  } cases[] = {
      {{"fuel", "bogus", "peak", "fuel"}, {PoiCategory::fuel, PoiCategory::peak}},
      {{}, {}},
      {{"Water"}, {}},
  };
  for (const auto& c : cases) {
    explorer.reset();
    store(c.stored);
    EXPECT_EQ(holder().poiCategories(), c.enabled) << c.stored.join(u',').toStdString();
  }
  // Everything off: nothing is asked for.
  EXPECT_FALSE(holder().poiNeedsLoad(kSouthWest, kNorthEast));
  EXPECT_EQ(load(kSouthWest, kNorthEast, true), PoiLoadResult::disabled);
  EXPECT_EQ(overpassRequests(), 0);
}

TEST_F(ExplorerPoiTest, OffForTheLastCategoryClearsTheMarkersAndOnAgainLoadsAnew) {
  store({"peak", "water"});
  EXPECT_EQ(load(), PoiLoadResult::loaded);
  EXPECT_EQ(markerIds(), (QList<qint64>{9101, 9102, 9104}));
  // A category off: its markers are only hidden by the map, no load is needed for it.
  runTask(holder().setPoiCategoryEnabled(PoiCategory::peak, false));
  EXPECT_EQ(stored(), QStringList{"water"});
  EXPECT_EQ(holder().poiMarkers().size(), 3);
  EXPECT_FALSE(holder().poiNeedsLoad(kSouthWest, kNorthEast));
  // Switching on what is on changes nothing.
  runTask(holder().setPoiCategoryEnabled(PoiCategory::water, true));
  EXPECT_EQ(stored(), QStringList{"water"});

  runTask(holder().setPoiCategoryEnabled(PoiCategory::water, false));
  EXPECT_EQ(stored(), QStringList());
  EXPECT_TRUE(holder().poiMarkers().isEmpty());
  EXPECT_EQ(load(), PoiLoadResult::disabled);
  EXPECT_EQ(overpassRequests(), 1);

  // On again, inside the old area: loaded anew, the new category last in the set.
  runTask(holder().setPoiCategoryEnabled(PoiCategory::fuel, true));
  runTask(holder().setPoiCategoryEnabled(PoiCategory::water, true));
  EXPECT_EQ(holder().poiCategories(), (QList<PoiCategory>{PoiCategory::fuel, PoiCategory::water}));
  EXPECT_TRUE(holder().poiNeedsLoad(kSouthWest, kNorthEast));
  EXPECT_EQ(load(), PoiLoadResult::loaded);
  EXPECT_EQ(markerIds(), (QList<qint64>{9101, 9102, 9113}));
  // Nothing of the chosen kinds in the view: an empty answer, an empty list.
  EXPECT_EQ(load({10, 10}, {10.01, 10.01}), PoiLoadResult::empty);
  EXPECT_TRUE(holder().poiMarkers().isEmpty());
}

TEST_F(ExplorerPoiTest, EveryServiceFailingKeepsTheMarkersAndLogsTheError) {
  EXPECT_EQ(load(), PoiLoadResult::loaded);
  const QList<qint64> before = markerIds();
  testing_support::failEveryPoiService(server);
  printed.clear();
  EXPECT_EQ(load({49.0, 17.0}, {49.02, 17.02}), PoiLoadResult::error);
  EXPECT_EQ(markerIds(), before);
  EXPECT_FALSE(holder().poiLoading());
  EXPECT_EQ(printed.filter(QStringLiteral("[POI] mirror selhal (")).size(), 4);
  ASSERT_FALSE(holder().syncLog().isEmpty());
  EXPECT_TRUE(holder().syncLog().last().contains(QStringLiteral("POI chyba: ")))
      << holder().syncLog().last().toStdString();
  // The area loaded before still counts as loaded.
  EXPECT_FALSE(holder().poiNeedsLoad(kSouthWest, kNorthEast));
  // An element that does not read is left out alone; the others are the new markers.
  server.scriptNext(devserver::Method::Get, QStringLiteral("/overpass-1/api/interpreter"),
                    {200, R"({"elements":[{"id":1,"lat":49.34,"tags":{"amenity":"shelter"}},
                      {"id":2,"lat":49.01,"lon":17.01,"tags":{"amenity":"shelter"}}]})"});
  EXPECT_EQ(load({49.0, 17.0}, {49.02, 17.02}), PoiLoadResult::loaded);
  EXPECT_EQ(markerIds(), (QList<qint64>{2}));
}

TEST_F(ExplorerPoiTest, ALoadAskedDuringAnotherIsSkipped) {
  server.holdAnswers(QStringLiteral("/overpass-1/"));
  std::optional<PoiLoadResult> first;
  auto run = [this, &first]() -> QCoro::Task<void> {
    first = co_await holder().loadPoi(kSouthWest, kNorthEast, true);
  };
  holder();
  spawn(run(), QStringLiteral("first load"));
  ASSERT_TRUE(testing_support::waitFor([&] { return server.heldCount() == 1; }));
  EXPECT_TRUE(holder().poiLoading());
  EXPECT_EQ(load(kSouthWest, kNorthEast, true), PoiLoadResult::skipped);
  server.releaseHeld();
  ASSERT_TRUE(testing_support::waitFor([&] { return first.has_value(); }));
  EXPECT_EQ(*first, PoiLoadResult::loaded);
  EXPECT_EQ(overpassRequests(), 1);
}

TEST_F(ExplorerPoiTest, AnAnswerAfterTheHolderWentTouchesNothing) {
  server.holdAnswers(QStringLiteral("/overpass-1/"));
  std::optional<PoiLoadResult> result;
  auto run = [&result](WorldExplorerProvider* holder) -> QCoro::Task<void> {
    result = co_await holder->loadPoi(kSouthWest, kNorthEast, true);
  };
  spawn(run(&holder()), QStringLiteral("load"));
  ASSERT_TRUE(testing_support::waitFor([&] { return server.heldCount() == 1; }));
  explorer.reset();
  server.releaseHeld();
  ASSERT_TRUE(testing_support::waitFor([&] { return result.has_value(); }));
  EXPECT_EQ(*result, PoiLoadResult::error);
  EXPECT_TRUE(printed.filter(QStringLiteral("[POI]")).isEmpty());
}
