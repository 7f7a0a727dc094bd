// The notification endpoints against a scripted server: queries, accepted answers, and which
// failures pass on and which fold into a default.

#include <gtest/gtest.h>

#include "models/app_notification.h"
#include "services/api/endpoint_fixture.h"

namespace {

using namespace endpoint_test;

// Runs the notification calls of ApiService against scripted replies and compares each result as a
// short text. Small coroutines await one call and format what it returns, and the tables pair them
// with a reply and the expected text. None of the coroutines handles a failure, so the text
// "fails" has to be made outside them. Where the request itself matters, the test reads it back
// from the server's record after the call.
QCoro::Task<std::string> page(ApiService& api, bool unreadOnly) {
  const NotificationsPage result = co_await api.fetchNotifications(unreadOnly);
  std::string ids;
  // The comma follows every id, the last one too, so id 4 with count 3 reads "value: 4, unread 3"
  // and an empty list leaves two spaces before "unread".
  for (const AppNotification& n : result.notifications) ids += std::to_string(n.nId) + ",";
  co_return "value: " + ids + " unread " + std::to_string(result.unreadCount);
}

QCoro::Task<std::string> count(ApiService& api) {
  co_return "value: " + std::to_string(co_await api.fetchUnreadNotificationCount());
}

QCoro::Task<std::string> preferences(ApiService& api) {
  const QMap<QString, bool> prefs = co_await api.fetchNotificationPreferences();
  std::string text = "value:";
  // QMap walks its keys in ascending order, so the text reads email, inapp, push whatever the
  // order in the answer.
  for (auto it = prefs.cbegin(); it != prefs.cend(); ++it) {
    text += " " + it.key().toStdString() + "=" + (it.value() ? "1" : "0");
  }
  co_return text;
}

QCoro::Task<std::string> markAll(ApiService& api) {
  co_await api.markAllNotificationsRead();
  // The call returns nothing to print; reaching this line is the success.
  co_return "empty";
}

const QString kList = QStringLiteral("/data/notifications");
const Json kOne = Json{{"nId", 4}, {"sType", "test"}, {"sTitle", "T"}};

class NotificationEndpoints : public EndpointTest {};

TEST_F(NotificationEndpoints, ListQueryCarriesUnreadOnlyOnlyWhenAsked) {
  server.on("GET", kList, reply(200, Json{{"data", {{"notifications", Json::array()}}}}));
  // The outcome texts are dropped because only the requests count. The order of the two calls
  // matters: index 0 below is the plain query, index 1 the one for unread items.
  outcome([](ApiService& api) { return page(api, false); });
  outcome([](ApiService& api) { return page(api, true); });
  const auto requests = server.requestsTo("GET", kList);
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests[0].target, QStringLiteral("/data/notifications?limit=50&offset=0"));
  EXPECT_EQ(requests[1].target,
            QStringLiteral("/data/notifications?limit=50&offset=0&unreadOnly=1"));
}

TEST_F(NotificationEndpoints, ListAnswers) {
  // A null count, an empty body or a 203 without the expected data gives an empty page with count
  // 0. Under status 200 a wrong type still fails, and one bad entry fails the whole page.
  runTable(
      [](ApiService& api) { return page(api, false); },
      {
          {"page with count", "GET", kList,
           reply(200, Json{{"data", {{"notifications", {kOne}}, {"unreadCount", 3}}}}),
           "value: 4, unread 3"},
          {"null count", "GET", kList,
           reply(200, Json{{"data", {{"notifications", Json::array()}, {"unreadCount", nullptr}}}}),
           "value:  unread 0"},
          {"empty body", "GET", kList, empty(200), "value:  unread 0"},
          {"other success status", "GET", kList, reply(203, Json{{"x", 1}}), "value:  unread 0"},
          {"server error passes on", "GET", kList, reply(500, Json::object()), "fails"},
          {"data not an object", "GET", kList, reply(200, Json{{"data", 1}}), "fails"},
          {"list not a list", "GET", kList, reply(200, Json{{"data", {{"notifications", 1}}}}),
           "fails"},
          {"entry without a type", "GET", kList,
           reply(200, Json{{"data", {{"notifications", {Json{{"nId", 1}, {"sTitle", "T"}}}}}}}),
           "fails"},
          {"count as a text", "GET", kList,
           reply(200, Json{{"data", {{"notifications", Json::array()}, {"unreadCount", "3"}}}}),
           "fails"},
      });
}

TEST_F(NotificationEndpoints, UnreadCountNeverFails) {
  const QString path = QStringLiteral("/data/notifications/count");
  // The text "3" that fails the list call gives 0 here, as do broken JSON and a 500.
  runTable(count,
           {
               {"count", "GET", path, reply(200, Json{{"data", {{"unreadCount", 7}}}}), "value: 7"},
               {"count as a text", "GET", path, reply(200, Json{{"data", {{"unreadCount", "3"}}}}),
                "value: 0"},
               {"no count", "GET", path, reply(200, Json{{"data", Json::object()}}), "value: 0"},
               {"not JSON", "GET", path, ScriptedReply::text(200, "oops"), "value: 0"},
               {"server error", "GET", path, reply(500, Json::object()), "value: 0"},
           });
}

TEST_F(NotificationEndpoints, PreferencesCountOnlyTheJsonValueTrue) {
  const QString path = QStringLiteral("/data/notification-preferences");
  // The two defaults are opposite. In an answer that arrives, the text "true" and the missing
  // inapp both read as 0; when the request fails, all three read as 1.
  runTable(
      preferences,
      {
          {"mixed", "GET", path, reply(200, Json{{"data", {{"email", false}, {"push", "true"}}}}),
           "value: email=0 inapp=0 push=0"},
          {"all on", "GET", path,
           reply(200, Json{{"data", {{"email", true}, {"push", true}, {"inapp", true}}}}),
           "value: email=1 inapp=1 push=1"},
          {"server error", "GET", path, reply(500, Json::object()),
           "value: email=1 inapp=1 push=1"},
          {"dropped connection", "GET", path, ScriptedReply::dropped(),
           "value: email=1 inapp=1 push=1"},
      });
}

TEST_F(NotificationEndpoints, WritesSendWhatTheyShouldAndPassFailuresOn) {
  runTable(markAll, {
                        {"no content", "PATCH", QStringLiteral("/data/notifications/read-all"),
                         empty(204), "empty"},
                        {"server error", "PATCH", QStringLiteral("/data/notifications/read-all"),
                         reply(500, Json::object()), "fails"},
                    });

  server.on("PATCH", QStringLiteral("/data/notifications/31"), empty(200));
  outcome([](ApiService& api) -> QCoro::Task<std::string> {
    co_await api.markNotificationRead(31);
    co_return "empty";
  });
  // Stops the test here if the request is missing, since the next check takes element 0.
  ASSERT_EQ(server.count("PATCH", QStringLiteral("/data/notifications/31")), 1);
  EXPECT_TRUE(
      server.requestsTo("PATCH", QStringLiteral("/data/notifications/31"))[0].body.isEmpty());

  const QString prefs = QStringLiteral("/data/notification-preferences");
  server.on("PUT", prefs, reply(400, Json::object()));
  const std::string got = outcome([](ApiService& api) -> QCoro::Task<std::string> {
    // The map holds its keys as email, inapp, push, but the body is expected as email, push,
    // inapp, so the sent order does not come from walking the map.
    QMap<QString, bool> pushOff;
    pushOff.insert(QStringLiteral("inapp"), true);
    pushOff.insert(QStringLiteral("email"), true);
    pushOff.insert(QStringLiteral("push"), false);
    co_await api.updateNotificationPreferences(pushOff);
    co_return "empty";
  });
  EXPECT_TRUE(matches(got, "fails")) << got;
  EXPECT_EQ(json::dump(server.requestsTo("PUT", prefs).value(0).json()),
            QByteArray(R"({"email":true,"push":false,"inapp":true})"));
}

}  // namespace
