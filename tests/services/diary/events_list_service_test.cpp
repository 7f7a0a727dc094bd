/*
 * Checks the paged event list and the reaction counts against a scripted server. The two differ on
 * failure: fetching events passes the error on to the caller, while fetching counts turns it into
 * an empty result. Request targets are compared as whole strings, so an extra, missing or
 * reordered query parameter fails the test.
 */
#include "services/diary/events_list_service.h"

#include <gtest/gtest.h>

#include "services/api/endpoint_fixture.h"

using namespace endpoint_test;
using testing_support::runTask;

namespace {

class EventsListServiceTest : public EndpointTest {
 protected:
  std::unique_ptr<EventsListService> service() {
    return std::make_unique<EventsListService>(api.get(), &auth);
  }
};

// The last of two pages: 51 events at 50 a page leave a single one here.
const Json kPage = {{"data",
                     {{"events", Json::array({{{"nId", 7}, {"fPoints", 2}}})},
                      {"pagination",
                       {{"page", 2},
                        {"limit", 50},
                        {"total", 51},
                        {"totalPages", 2},
                        {"hasNext", false},
                        {"hasPrevious", true}}}}}};

TEST_F(EventsListServiceTest, AsksForThePageOfTheYearWithoutAModificationDate) {
  server.on("GET", "/api/v2/event", reply(200, kPage));
  auto events = service();
  const PaginatedEvents page = runTask(events->fetchEvents(2, 2025));
  ASSERT_EQ(page.events.size(), 1);
  EXPECT_EQ(page.events.first()->nId, 7);
  // Without a year the nYear parameter is left out of the address altogether.
  runTask(events->fetchEvents(1));
  ASSERT_EQ(server.requests().size(), 2);
  EXPECT_EQ(server.requests()[0].target,
            "/api/v2/event?page=2&limit=50&includeDetails=true&nYear=2025");
  EXPECT_EQ(server.requests()[1].target, "/api/v2/event?page=1&limit=50&includeDetails=true");

  // A request that fails reaches the caller.
  server.on("GET", "/api/v2/event", reply(500, Json{{"error", "down"}}));
  EXPECT_ANY_THROW(runTask(events->fetchEvents(1)));
}

TEST_F(EventsListServiceTest, ReactionCountsOrNothingAndTheStoredToken) {
  auto events = service();
  server.on(
      "GET", "/api/v2/reactions/7",
      reply(200, Json{{"data", {{"counts", {{"like", 3}, {"haha", 1}}}, {"myType", "like"}}}}));
  const auto counts = runTask(events->fetchReactionCounts(7));
  ASSERT_TRUE(counts);
  // In the server's order, not sorted by type.
  EXPECT_EQ(*counts, (ReactionCounts{{QStringLiteral("like"), 3}, {QStringLiteral("haha"), 1}}));

  server.on("GET", "/api/v2/reactions/8", reply(500, Json{{"error", "down"}}));
  // The screen can do without counts, so a server error gives nullopt here and does not throw.
  EXPECT_EQ(runTask(events->fetchReactionCounts(8)), std::nullopt);

  EXPECT_EQ(runTask(events->getAccessToken()), QStringLiteral("token"));
}

}  // namespace
