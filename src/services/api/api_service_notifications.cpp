// In-app notification endpoints of ApiService: the list, the unread count the notification holder
// polls, marking read, and the user's three delivery preferences.

#include "config/api_config.h"
#include "models/app_notification.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"

using namespace api_endpoints;

namespace {

// fetchNotifications sends this as "limit" with a fixed offset of 0, so one call asks for the
// first 50 entries at the most; entry 51 and later need another offset, which the method has no
// parameter for.
constexpr int kNotificationsPageSize = 50;

// The keys the preferences are written in first, in this order.
constexpr const char* kPreferenceKeys[] = {"email", "push", "inapp"};

// Fallback of fetchNotificationPreferences. It builds a fresh map with the three keys set to true,
// so the caller gets the same keys as from a proper answer.
QMap<QString, bool> allPreferencesOn() {
  QMap<QString, bool> preferences;
  for (const char* key : kPreferenceKeys) preferences.insert(QString::fromLatin1(key), true);
  return preferences;
}

// Two kinds of bad answer are kept apart. Another status or no body gives a default page, while a
// 200 with a body must hold "data" as an object and "notifications" as a list, or a
// RecordTypeError leaves. The entries go through AppNotification::fromJson in the server's order.
NotificationsPage readNotificationsPage(const http::HttpResponse& response) {
  if (response.statusCode != 200 || !hasBody(response)) return {};
  const Json body = objectBody(response);
  const auto data = body.find("data");
  if (data == body.end() || !data->is_object()) {
    throw RecordTypeError("notifications: \"data\" must be an object.");
  }
  NotificationsPage page;
  const auto list = data->find("notifications");
  if (list == data->end() || !list->is_array()) {
    throw RecordTypeError("notifications: \"notifications\" must be a list.");
  }
  for (const Json& entry : *list) page.notifications << AppNotification::fromJson(entry);
  const auto count = data->find("unreadCount");
  // A missing or null count leaves the page's default in place. Any other non-integer fails the
  // whole page, lines included: 3 is taken, but 3.0 and "3" throw.
  if (count != data->end() && !count->is_null()) {
    if (!count->is_number_integer()) {
      throw RecordTypeError("notifications: \"unreadCount\" must be an integer.");
    }
    page.unreadCount = count->get<std::int64_t>();
  }
  return page;
}

}  // namespace

// The page is read inside the try block, so a malformed answer is logged just like a failed
// request before both go on to the caller.
QCoro::Task<NotificationsPage> ApiService::fetchNotifications(bool unreadOnly) {
  try {
    http::RequestOptions options = request("GET", QStringLiteral("/data/notifications"));
    options.query = {{QStringLiteral("limit"), QString::number(kNotificationsPageSize)},
                     {QStringLiteral("offset"), QStringLiteral("0")}};
    if (unreadOnly) options.query.append({QStringLiteral("unreadOnly"), QStringLiteral("1")});
    const http::HttpResponse response = co_await send(std::move(options));
    co_return readNotificationsPage(response);
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error fetching notifications: ") + currentFailureText());
    throw;
  }
}

// Unlike fetchNotifications this lets no failure out: a failed request, another status or an
// unexpected shape all come back as 0. A caller can't tell 0 unread from no answer.
QCoro::Task<qint64> ApiService::fetchUnreadNotificationCount() {
  try {
    const http::HttpResponse response =
        co_await send(request("GET", QStringLiteral("/data/notifications/count")));
    if (response.statusCode != 200 || !response.data.is_object()) co_return 0;
    const auto data = response.data.find("data");
    if (data == response.data.end() || !data->is_object()) co_return 0;
    const auto count = data->find("unreadCount");
    // Only a JSON integer counts: a text "3" is no count.
    if (count == data->end() || !count->is_number_integer()) co_return 0;
    co_return count->get<std::int64_t>();
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error fetching unread count: ") + currentFailureText());
    co_return 0;
  }
}

QCoro::Task<void> ApiService::markNotificationRead(qint64 id) {
  try {
    co_await send(request("PATCH", ApiConfig::notificationDetailEndpoint(id)));
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error marking notification read: ") + currentFailureText());
    throw;
  }
}

QCoro::Task<void> ApiService::markAllNotificationsRead() {
  try {
    co_await send(request("PATCH", QStringLiteral("/data/notifications/read-all")));
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error marking all notifications read: ") +
                    currentFailureText());
    throw;
  }
}

// The two defaults point in opposite directions. Without a usable "data" object, or after a
// failure, all three channels read as on; once "data" is there, a channel missing from it reads as
// off. So {"email": true} gives email on, push and inapp off, while an answer without "data" gives
// three times on.
QCoro::Task<QMap<QString, bool>> ApiService::fetchNotificationPreferences() {
  try {
    const http::HttpResponse response =
        co_await send(request("GET", QStringLiteral("/data/notification-preferences")));
    if (response.statusCode != 200 || !response.data.is_object()) co_return allPreferencesOn();
    const auto data = response.data.find("data");
    if (data == response.data.end() || !data->is_object()) co_return allPreferencesOn();
    QMap<QString, bool> preferences;
    for (const char* key : kPreferenceKeys) {
      const auto value = data->find(key);
      // Only the JSON value true switches a channel on; a text "true" does not.
      preferences.insert(QString::fromLatin1(key),
                         value != data->end() && value->is_boolean() && value->get<bool>());
    }
    co_return preferences;
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error fetching notification preferences: ") +
                    currentFailureText());
    co_return allPreferencesOn();
  }
}

QCoro::Task<void> ApiService::updateNotificationPreferences(QMap<QString, bool> preferences) {
  try {
    Json body = Json::object();
    for (const char* key : kPreferenceKeys) {
      // A known key the caller left out is not sent at all, rather than sent as false.
      const auto it = preferences.constFind(QString::fromLatin1(key));
      if (it != preferences.constEnd()) body[key] = *it;
    }
    // Keys outside the three known ones follow here in the map's sorted order; the contains check
    // skips those already written. For {"push": false, "zone": true} the first loop writes push
    // and this one adds zone.
    for (auto it = preferences.cbegin(); it != preferences.cend(); ++it) {
      if (!body.contains(json::str(it.key()))) body[json::str(it.key())] = it.value();
    }
    co_await send(
        jsonRequest("PUT", QStringLiteral("/data/notification-preferences"), std::move(body)));
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error updating notification preferences: ") +
                    currentFailureText());
    throw;
  }
}
