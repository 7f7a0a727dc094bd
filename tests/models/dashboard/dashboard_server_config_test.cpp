// The server's dashboard policy read from "/data/me": only objects count, values become texts,
// and a missing quick-action map differs from a missing games map.

#include "models/dashboard/dashboard_server_config.h"

#include <gtest/gtest.h>

namespace {

using Policy = QMap<QString, QString>;

TEST(DashboardServerConfigTest, ObjectValuesBecomeTheirTexts) {
  const Json me = Json::parse(R"({"userId": 7,
      "quickActions": {"chat": "forced", "a": true, "b": 2, "c": null, "d": 2.5, "e": [1]},
      "games": {"chess": "hidden", "go": false}})");
  const DashboardServerConfig config = buildDashboardServerConfig(me);
  ASSERT_TRUE(config.quickActions);
  EXPECT_EQ(*config.quickActions, (Policy{{"chat", "forced"},
                                          {"a", "true"},
                                          {"b", "2"},
                                          {"c", "null"},
                                          {"d", "2.5"},
                                          {"e", "[1]"}}));
  EXPECT_EQ(config.games, (Policy{{"chess", "hidden"}, {"go", "false"}}));
}

TEST(DashboardServerConfigTest, AnythingButAnObjectIsNoPolicy) {
  // Absent, a list, a text, a number, null: no quick-action policy (the stored one stays) and an
  // empty games policy (every restriction lifted).
  const char* bodies[] = {
      R"({})",
      R"({"quickActions": ["chat"], "games": ["chess"]})",
      R"({"quickActions": "forced", "games": "hidden"})",
      R"({"quickActions": 1, "games": 1})",
      R"({"quickActions": null, "games": null})",
      R"({"data": {"quickActions": {"chat": "forced"}, "games": {"chess": "hidden"}}})",
  };
  for (const char* body : bodies) {
    const DashboardServerConfig config = buildDashboardServerConfig(Json::parse(body));
    EXPECT_FALSE(config.quickActions) << body;
    EXPECT_TRUE(config.games.isEmpty()) << body;
  }
  const DashboardServerConfig empty =
      buildDashboardServerConfig(Json::parse(R"({"quickActions": {}})"));
  ASSERT_TRUE(empty.quickActions);  // an empty object is a policy: it lifts every rule
  EXPECT_TRUE(empty.quickActions->isEmpty());
}

}  // namespace
