// KarmaProvider against a scripted server: how each load folds the server's answers into its state,
// the per person and year caches, overlapping loads (the latest request wins) and the clearing at
// sign-out.

#include "providers/karma_provider.h"

#include <gtest/gtest.h>

#include "services/api/endpoint_fixture.h"
#include "support/wait_until.h"

namespace {

using endpoint_test::empty;
using endpoint_test::reply;
using testing_support::RecordedRequest;
using testing_support::ScriptedReply;

// Runs a KarmaProvider against the base fixture's scripted server. A test scripts the answer for a
// method and path, runs a load to its end, or holds its answer back with readyWhen, and then reads
// the provider's state. Scripting the same path again replaces the earlier answer, so one test can
// walk through several server moods. The tests that count notifications set the shared counter to
// zero right before the step they measure.
class KarmaProviderTest : public endpoint_test::EndpointTest {
 protected:
  // The base set-up goes first because the provider is built on the raw pointer taken from api.
  void SetUp() override {
    EndpointTest::SetUp();
    karma = std::make_unique<KarmaProvider>(api.get());
    QObject::connect(karma.get(), &ChangeNotifier::changed, [this] { ++notified; });
  }
  void TearDown() override {
    // The provider holds a raw pointer to api, so it has to go before the base fixture is torn
    // down.
    karma.reset();
    EndpointTest::TearDown();
  }

  // Builds a leaderboard body: {{3, 10}, {1, 10}} becomes {"data": [{"nId": 3, "fKarma": 10.0},
  // {"nId": 1, "fKarma": 10.0}]}. Starting from Json::array() makes an empty list come out as []
  // and not as null.
  static Json rows(std::initializer_list<std::pair<int, double>> people) {
    Json list = Json::array();
    for (const auto& [id, value] : people) list.push_back({{"nId", id}, {"fKarma", value}});
    return {{"data", list}};
  }
  // Keeps the order of the leaderboard, so comparing the result checks the order as well as the
  // members.
  QList<qint64> ids() const {
    QList<qint64> found;
    for (const KarmaLeaderboardEntry& entry : karma->leaderboard()) found << entry.nId;
    return found;
  }

  std::unique_ptr<KarmaProvider> karma;
  int notified = 0;
};

// Each case first loads [1, 2] successfully, so a list that was kept can be told from one that was
// emptied, and no error is left over from the case before.
TEST_F(KarmaProviderTest, LeaderboardLoadFoldsEachAnswer) {
  const QString path = QStringLiteral("/api/v2/karma");
  struct Case {
    const char* label;
    ScriptedReply answer;
    QList<qint64> list;  // starting from the list [1, 2]
    bool error;
  };
  // The first case gives both people the same karma and puts id 3 before id 1, so sorting by id
  // would show. The last three answer 200 with a body that can't be read, which has to count as an
  // error like the 500 and not as an empty list.
  const Case cases[] = {
      {"rows in server order", reply(200, rows({{3, 10}, {1, 10}})), {3, 1}, false},
      {"404 is no data", reply(404, Json::object()), {}, false},
      {"an empty body", empty(200), {}, false},
      {"500 keeps the list", reply(500, {{"error", "boom"}}), {1, 2}, true},
      {"karma as the text 12.5",
       reply(200, {{"data", {{{"nId", 1}, {"fKarma", "12.5"}}}}}),
       {1, 2},
       true},
      {"an id beyond 64 bits", reply(200, {{"data", {{{"nId", 1e30}}}}}), {1, 2}, true},
      {"no data member", reply(200, {{"ok", true}}), {1, 2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    server.on("GET", path, reply(200, rows({{1, 5}, {2, 4}})));
    testing_support::runTask(karma->fetchLeaderboard(2025));
    server.on("GET", path, c.answer);
    // Reset after the preparing load, so that only the load under test is counted.
    notified = 0;
    testing_support::runTask(karma->fetchLeaderboard(2025));
    EXPECT_EQ(ids(), c.list);
    EXPECT_EQ(karma->error().has_value(), c.error);
    EXPECT_FALSE(karma->isLoading());
    EXPECT_EQ(notified, 2);  // loading, then done
  }
  // The year travels as the nYear query parameter; without a year the query is left out
  // altogether.
  EXPECT_EQ(server.requests().constLast().target, QStringLiteral("/api/v2/karma?nYear=2025"));
  testing_support::runTask(karma->fetchLeaderboard(std::nullopt));
  EXPECT_EQ(server.requests().constLast().target, QStringLiteral("/api/v2/karma"));
}

TEST_F(KarmaProviderTest, ALoadStartsLoadingAndClearsAnEarlierError) {
  server.on("GET", QStringLiteral("/api/v2/karma"), reply(500, Json::object()));
  testing_support::runTask(karma->fetchLeaderboard(2025));
  ASSERT_TRUE(karma->error());
  bool loadingSeen = false;
  QObject::connect(karma.get(), &ChangeNotifier::changed, [&] {
    // Judged at the moment of the notification: the old error must already be gone while the load
    // is still running. Checking only after the load would not show when it was cleared.
    if (karma->isLoading()) loadingSeen = !karma->error();
  });
  server.on("GET", QStringLiteral("/api/v2/karma"), reply(200, rows({{1, 1}})));
  testing_support::runTask(karma->fetchLeaderboard(2025));
  EXPECT_TRUE(loadingSeen);
  EXPECT_FALSE(karma->error());
}

TEST_F(KarmaProviderTest, TheLatestLeaderboardRequestWinsAndLoadingLastsUntilItEnds) {
  bool releaseOld = false;
  server.on("GET", QStringLiteral("/api/v2/karma"), [&](const RecordedRequest& request) {
    if (request.target.contains(QStringLiteral("2024"))) {
      ScriptedReply late = reply(200, rows({{24, 1}}));
      // The answer is held until the flag is set. The flag is captured by reference, so it has to
      // outlive the load.
      late.readyWhen = [&] { return releaseOld; };
      return late;
    }
    return reply(200, rows({{25, 1}}));
  });
  QCoro::Task<void> older = karma->fetchLeaderboard(2024);
  // Waiting until the server has seen the 2024 request fixes the order: it is the older of the
  // two.
  ASSERT_TRUE(testing_support::waitUntil([&] { return server.requests().size() == 1; }));
  testing_support::runTask(karma->fetchLeaderboard(2025));
  EXPECT_EQ(ids(), QList<qint64>{25});
  releaseOld = true;
  testing_support::runTask(std::move(older));
  // The 2024 answer with id 24 arrives last but belongs to the older request, so the list stays at
  // 25.
  EXPECT_EQ(ids(), QList<qint64>{25});
  EXPECT_FALSE(karma->isLoading());

  // The other way round: the first to end is not the latest, so loading goes on.
  releaseOld = false;
  QCoro::Task<void> newer = karma->fetchLeaderboard(2024);
  // Two requests came before, so the third is this one. Its answer is held, which keeps isLoading
  // true; once released, its row 24 is taken because no later request has replaced it.
  ASSERT_TRUE(testing_support::waitUntil([&] { return server.requests().size() == 3; }));
  EXPECT_TRUE(karma->isLoading());
  releaseOld = true;
  testing_support::runTask(std::move(newer));
  EXPECT_EQ(ids(), QList<qint64>{24});
  EXPECT_FALSE(karma->isLoading());
}

TEST_F(KarmaProviderTest, DashboardLoadReplacesTheDataOrKeepsItForAnUnreadableAnswer) {
  const QString path = QStringLiteral("/api/v2/karma/dashboard");
  const Json live = {{"data", {{"rocket", {{"sName", "Eva"}}}}}};
  server.on("GET", path, reply(200, live));
  testing_support::runTask(karma->fetchDashboard(2025));
  ASSERT_TRUE(karma->dashboardData());
  EXPECT_EQ(karma->dashboardData()->rocket->sName, QStringLiteral("Eva"));

  // The quote is a text here, and the dashboard must still be there after this 200.
  server.on("GET", path, reply(200, {{"data", {{"quote", "x"}}}}));
  testing_support::runTask(karma->fetchDashboard(2025));
  EXPECT_TRUE(karma->dashboardData());
  EXPECT_FALSE(karma->isDashboardLoading());

  // A failed load keeps the day shown; only the server's own "none" takes it away.
  server.on("GET", path, reply(500, Json::object()));
  testing_support::runTask(karma->fetchDashboard(2025));
  EXPECT_TRUE(karma->dashboardData());
  EXPECT_FALSE(karma->isDashboardLoading());

  server.on("GET", path, reply(404, Json::object()));
  testing_support::runTask(karma->fetchDashboard(2025));
  EXPECT_FALSE(karma->dashboardData());
  EXPECT_FALSE(karma->isDashboardLoading());
  // The dashboard has a loading flag of its own, so both are checked.
  EXPECT_FALSE(karma->isLoading());
}

TEST_F(KarmaProviderTest, TheLatestDashboardRequestWins) {
  bool releaseOld = false;
  server.on("GET", QStringLiteral("/api/v2/karma/dashboard"), [&](const RecordedRequest& request) {
    if (request.target.contains(QStringLiteral("2024"))) {
      ScriptedReply late = reply(200, {{"data", {{"rocket", {{"sName", "old"}}}}}});
      late.readyWhen = [&] { return releaseOld; };
      return late;
    }
    return reply(200, {{"data", {{"rocket", {{"sName", "new"}}}}}});
  });
  QCoro::Task<void> older = karma->fetchDashboard(2024);
  ASSERT_TRUE(testing_support::waitUntil([&] { return server.requests().size() == 1; }));
  testing_support::runTask(karma->fetchDashboard(2025));
  releaseOld = true;
  testing_support::runTask(std::move(older));
  // The answer "old" ends after "new"; taking answers in order of arrival would leave "old" here.
  EXPECT_EQ(karma->dashboardData()->rocket->sName, QStringLiteral("new"));
  EXPECT_FALSE(karma->isDashboardLoading());
}

TEST_F(KarmaProviderTest, PersonLoadsCacheByPersonAndYearAndKeepAnOlderEntry) {
  server.on("GET", QStringLiteral("/api/v2/karma/12"), [](const RecordedRequest& request) {
    // The value tells which request filled an entry: 25 with a year, 99 without one.
    const double value = request.target.contains(QStringLiteral("nYear")) ? 25 : 99;
    return reply(200, {{"data", {{"fKarma", value}}}});
  });
  EXPECT_TRUE(testing_support::runTask(karma->fetchPersonDetail(12, 2025)));
  EXPECT_TRUE(testing_support::runTask(karma->fetchPersonDetail(12, std::nullopt)));
  EXPECT_EQ(KarmaProvider::cacheKey(12, 2025), QStringLiteral("12_2025"));
  // A missing year is written as 0 in the key, which keeps that entry apart from 12_2025.
  EXPECT_EQ(KarmaProvider::cacheKey(12, std::nullopt), QStringLiteral("12_0"));
  EXPECT_EQ(karma->getCachedDetail(12, 2025)->fKarma, 25.0);
  EXPECT_EQ(karma->getCachedDetail(12, std::nullopt)->fKarma, 99.0);
  EXPECT_FALSE(karma->getCachedDetail(12, 2024));

  // None after a good answer: the older entry stays and nobody hears of it.
  for (const ScriptedReply& answer : {reply(404, Json::object()), reply(500, Json::object()),
                                      reply(200, {{"data", {{"fKarma", "1"}}}})}) {
    server.on("GET", QStringLiteral("/api/v2/karma/12"), answer);
    notified = 0;
    // The load itself returns nothing even though the cache still holds 25; a failure is not
    // answered from the cache.
    EXPECT_FALSE(testing_support::runTask(karma->fetchPersonDetail(12, 2025)));
    EXPECT_EQ(karma->getCachedDetail(12, 2025)->fKarma, 25.0);
    EXPECT_EQ(notified, 0);
  }

  server.on("GET", QStringLiteral("/api/v2/karma/history/12"),
            reply(200, {{"data", {{"history", {{{"karma", 1}}, {{"karma", 2}}}}}}}));
  server.on("GET", QStringLiteral("/api/v2/karma/given/12"),
            reply(200, {{"data", {{"fReward", 3}}}}));
  testing_support::runTask(karma->fetchHistory(12, 2025));
  testing_support::runTask(karma->fetchGiven(12, 2025));
  EXPECT_EQ(karma->getCachedHistory(12, 2025)->history.size(), 2);
  EXPECT_EQ(karma->getCachedGiven(12, 2025)->fReward, 3.0);
  EXPECT_FALSE(karma->isLoading());
}

TEST_F(KarmaProviderTest, ClearForgetsEverythingAlsoAnswersStillOnTheirWay) {
  server.on("GET", QStringLiteral("/api/v2/karma"), reply(200, rows({{1, 1}})));
  server.on("GET", QStringLiteral("/api/v2/karma/dashboard"),
            reply(200, {{"data", Json::object()}}));
  testing_support::runTask(karma->fetchLeaderboard(2025));
  testing_support::runTask(karma->fetchDashboard(2025));
  bool release = false;
  server.on("GET", QStringLiteral("/api/v2/karma/12"), [&](const RecordedRequest&) {
    ScriptedReply late = reply(200, {{"data", {{"fKarma", 5}}}});
    late.readyWhen = [&] { return release; };
    return late;
  });
  QCoro::Task<std::optional<KarmaPersonDetail>> pending = karma->fetchPersonDetail(12, 2025);
  // The leaderboard and the dashboard were the first two requests, so the third shows that the
  // person load is under way before clear() runs.
  ASSERT_TRUE(testing_support::waitUntil([&] { return server.requests().size() == 3; }));

  notified = 0;
  karma->clear();
  // One notification covers the whole clearing.
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(karma->leaderboard().isEmpty());
  EXPECT_FALSE(karma->dashboardData());
  release = true;
  // The server does answer 200 with karma 5, but the request began before clear(), so the caller
  // gets nothing and the cache stays empty. Otherwise data of the signed-out user would come back
  // after sign-out.
  EXPECT_FALSE(testing_support::runTask(std::move(pending)));
  EXPECT_FALSE(karma->getCachedDetail(12, 2025));
}

}  // namespace
